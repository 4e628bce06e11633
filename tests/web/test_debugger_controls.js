// The playground debugger's controls: each button and each of VS Code's keys (F5, F6, F10, F11,
// Shift+F11) while the editor or the pane has the focus, and no key while the device has it;
// pause while running and inside `while true do end`; the stop on a script error with its
// message and variables; Run pressed while stopped (a fresh run); an edit while stopped (the
// mark follows its line, and the next Run stops afresh).
"use strict";
const lib = require("./lib");
const pg = require("./playground_lib");
const dbg = require("./debugger_lib");

const SCRIPT = [
  "local frames = 0",
  "local function bump(n)",
  "  local doubled = n * 2",
  "  return doubled + 1",
  "end",
  "function update(e)",
  "  return true",
  "end",
  "function draw()",
  "  frames = frames + 1",
  "  local value = bump(frames)",
  "  renderer.clear()",
  '  renderer.text(10, 10, "V" .. value, true)',
  "end",
  "",
].join("\n");
const CALL = dbg.lineOf(SCRIPT, "local value = bump");
const INSIDE = dbg.lineOf(SCRIPT, "local doubled");
const CLEAR = dbg.lineOf(SCRIPT, "renderer.clear");
const COUNT = dbg.lineOf(SCRIPT, "frames = frames + 1");
const UPDATE = dbg.lineOf(SCRIPT, "return true");

const ENDLESS = [
  "local spins = 0",
  "function draw()",
  "  spins = spins + 1",
  "  while spins >= 3 do end",
  "end",
  "",
].join("\n");

const FAILING = [
  "local frames = 0",
  "function draw()",
  "  frames = frames + 1",
  "  local left = 3 - frames",
  "  if left == 0 then error(\"out of frames\") end",
  "  renderer.clear()",
  "end",
  "",
].join("\n");

function expect(state, wanted, what) {
  for (const [key, value] of Object.entries(wanted)) {
    const ok = Array.isArray(value) ? value.includes(state[key]) : state[key] === value;
    lib.check(ok, `${what}: ${key} is ${JSON.stringify(state[key])}, not ${JSON.stringify(value)} (${JSON.stringify(state)})`);
  }
}

async function press(page, key, shift = false) {
  if (shift) await page.keyboard.down("Shift");
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up("Shift");
}

pg.runPlayground(async ({ browser, url }) => {
  const log = [];
  const page = await dbg.openDebugger(browser, url, log);
  let stop = await dbg.runScript(page, SCRIPT, { breakpoints: [{ line: CALL }], stops: true });
  expect(stop, { reason: "breakpoint", line: CALL, frame: 1 }, "the first stop");

  // The buttons, one by one.
  const button = (id) => () => page.click(`#${id}`);
  stop = await dbg.stopAfter(page, button("debug-step-in"), "step in");
  expect(stop, { reason: "step", line: INSIDE, frame: 1 }, "step in");
  stop = await dbg.stopAfter(page, button("debug-step-out"), "step out");
  expect(stop, { reason: "step", line: [CALL, CLEAR], frame: 1 }, "step out");
  if (stop.line === CALL) stop = await dbg.stopAfter(page, button("debug-next"), "step over");
  else stop = await dbg.stopAfter(page, button("debug-next"), "step over");
  expect(stop, { reason: "step", line: [CLEAR, CLEAR + 1], frame: 1 }, "step over");
  const overAt = stop.line;
  stop = await dbg.stopAfter(page, button("debug-step-back"), "step back");
  expect(stop, { line: overAt - 1, frame: 1 }, "step back");
  stop = await dbg.stopAfter(page, button("debug-continue"), "continue");
  expect(stop, { reason: "breakpoint", line: CALL, frame: 2 }, "continue");
  // From one breakpoint stop to the one before (reverse continue to a breakpoint set after the
  // fact is the timeline test's).
  stop = await dbg.stopAfter(page, button("debug-continue"), "continue");
  expect(stop, { reason: "breakpoint", line: CALL, frame: 3 }, "a second continue");
  stop = await dbg.stopAfter(page, button("debug-reverse-continue"), "reverse continue");
  expect(stop, { reason: "breakpoint", line: CALL, frame: 2 }, "reverse continue");

  // The keys, with the editor focused.
  await pg.focusEditor(page);
  stop = await dbg.stopAfter(page, () => press(page, "F5"), "F5");
  expect(stop, { line: CALL, frame: 3 }, "F5 (continue)");
  stop = await dbg.stopAfter(page, () => press(page, "F11"), "F11");
  expect(stop, { line: INSIDE, frame: 3 }, "F11 (step in)");
  stop = await dbg.stopAfter(page, () => press(page, "F11", true), "Shift+F11");
  expect(stop, { line: [CALL, CLEAR], frame: 3 }, "Shift+F11 (step out)");
  const outAt = stop.line;
  stop = await dbg.stopAfter(page, () => press(page, "F10"), "F10");
  lib.check(stop.line > outAt && stop.frame === 3, `F10 (step over) from line ${outAt}: ${JSON.stringify(stop)}`);

  // No key while the device has the keyboard: the stop stays as it is.
  const held = await dbg.debugState(page);
  await pg.pressScreen(page, 200, 150);
  await press(page, "F10");
  await press(page, "F5");
  await pg.sleep(300);
  expect(await dbg.debugState(page), held, "F10 and F5 with the device focused");

  // From the pane's own controls too: F5 with the focus in the console's input.
  await page.evaluate(() => window.kelvoPlayground.debug.setBreakpoints([]));
  await page.focus("#debug-console");
  await press(page, "F5");
  await pg.waitFor(async () => ((await dbg.debugState(page)).running ? true : undefined), () => "F5 in the pane did not continue");
  stop = await dbg.stopAfter(page, () => press(page, "F6"), "F6");
  // At the next line of script code, in update or in draw.
  expect(stop, { reason: "pause", line: [UPDATE, COUNT, CALL, CLEAR, CLEAR + 1, INSIDE, INSIDE + 1] }, "F6 (pause)");
  lib.check(stop.frame > 3, `paused in frame ${stop.frame}`);
  await page.click("#debug-continue");
  stop = await dbg.stopAfter(page, button("debug-pause"), "the pause button");
  expect(stop, { reason: "pause" }, "the pause button");

  // Pause inside an endless loop: continue and pause sent together from the stop before it,
  // so that the pause waits in the mailbox when the loop begins, however busy the machine.
  stop = await dbg.runScript(page, ENDLESS, { breakpoints: [{ line: 3, condition: "spins == 2" }], stops: true });
  expect(stop, { line: 3, frame: 3 }, "the stop before the loop");
  stop = await dbg.stopAfter(page, () => page.evaluate(() => {
    document.getElementById("debug-continue").click();
    document.getElementById("debug-pause").click();
  }), "pause in the loop");
  expect(stop, { reason: "pause", line: 4, frame: 3 }, "pause inside while true do end");
  lib.check((await dbg.evaluate(page, "spins")) === "3", "the loop's variable is not readable");
  // The page answers while the loop holds the device: the editor takes text.
  await pg.focusEditor(page);
  await page.keyboard.type("-- typed");
  lib.check((await pg.editorText(page)).endsWith("-- typed"), "the editor did not take text while paused in the loop");

  // An error stops on its line, with its message and the variables at hand.
  stop = await dbg.runScript(page, FAILING, { stops: true });
  expect(stop, { reason: "exception", line: 5, frame: 3 }, "the error stop");
  await pg.waitForError(page, (text) => text.includes("out of frames") && text.includes('[string "game.lua"]:5:'),
                        "the error's message under the screen");
  const locals = await page.evaluate(() => window.kelvoPlayground.debug.variables("Locals"));
  lib.check(locals.left === "0", `the error stop's locals: ${JSON.stringify(locals)}`);
  lib.check((await page.$eval("#debug-status", (e) => e.textContent)).includes("out of frames"), "the status lacks the error");

  // Run while stopped: a fresh run, stopped afresh at its first frame.
  stop = await dbg.stopAfter(page, () => page.click("#run"), "Run while stopped");
  expect(stop, { reason: "exception", frame: 3 }, "Run while stopped");

  // An edit while stopped: the mark stays on the code it marked; Run stops where the
  // breakpoint went with its line.
  stop = await dbg.runScript(page, SCRIPT, { breakpoints: [{ line: CALL }], stops: true });
  await pg.focusEditor(page);
  await page.keyboard.down("Control");
  await page.keyboard.press("Home");
  await page.keyboard.up("Control");
  await page.keyboard.type("-- one\n-- two\n");
  lib.check(JSON.stringify(await dbg.linesWithClass(page, "kelvo-stopped-line")) === JSON.stringify([CALL + 2]),
            `after the edit the stop is marked on ${JSON.stringify(await dbg.linesWithClass(page, "kelvo-stopped-line"))}`);
  stop = await dbg.stopAfter(page, () => page.click("#run"), "Run after the edit");
  expect(stop, { line: CALL + 2, frame: 1 }, "Run after the edit");
  lib.check(JSON.stringify(await dbg.linesWithClass(page, "kelvo-stopped-line")) === JSON.stringify([CALL + 2]),
            "a stale mark after the edit's Run");
  await pg.checkAlive(page, log, "after the controls");
});
