// The playground debugger through time: a run stopped, given input at its stops and continued
// past each shows kelvo_run's frames for the same script, seed and input; the timeline goes to
// the start of a frame backwards and forwards, by replay, the screen showing that frame; reverse
// continue runs back to a breakpoint set after the fact; a data breakpoint set from a variable's
// row stops where the value changes; a log point set while stopped prints the past first.
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const lib = require("./lib");
const pg = require("./playground_lib");
const dbg = require("./debugger_lib");

const SEED = 7;
const SCRIPT = [
  "local frames, x, y, presses, score = 0, 10, 20, 0, 10",
  "function update(e)",
  "  if e.type == INPUT.TOUCH_DOWN then x, y = e.x, e.y end",
  "  if e.type == INPUT.BUTTON_0 or e.type == INPUT.BUTTON_1 then presses = presses + 1 end",
  "  return true",
  "end",
  "local function mark() return frames end",
  "function draw()",
  "  frames = frames + 1",
  "  if frames == 37 then mark() end",
  "  if frames == 39 then score = score + 20 end",
  "  renderer.clear()",
  "  renderer.rect(x, y, 30, 20, true, true)",
  "  renderer.rect(math.random(0, 380), math.random(0, 280), 12, 12, true, presses % 2 == 0)",
  '  renderer.text(5, 280, "F" .. frames .. " P" .. presses .. " S" .. score, true)',
  "end",
  "",
].join("\n");
const COUNT = dbg.lineOf(SCRIPT, "frames = frames + 1");
const MARK = dbg.lineOf(SCRIPT, "local function mark");
const CLEAR = dbg.lineOf(SCRIPT, "renderer.clear()");
// The input, given at the stops of frames 10 and 20: it reaches the frame after each.
const INPUT = ["11 touch 100 50", "21 touch 300 250", "21 key0"];
const SHOTS = [9, 14, 19, 24, 29];

// kelvo_run's pictures of frames SHOTS for the script, seed and input.
function kelvoRunShots(keep) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-debugger-time-"));
  try {
    fs.writeFileSync(path.join(dir, "game.lua"), SCRIPT);
    const lines = INPUT.concat(SHOTS.map((frame) => `${frame} shot shot_${frame}.png`));
    lines.sort((a, b) => parseInt(a, 10) - parseInt(b, 10));
    fs.writeFileSync(path.join(dir, "input.txt"), lines.join("\n") + "\n");
    const result = spawnSync(process.env.KELVO_RUN, ["--quiet", "--seed", String(SEED), "--input", "input.txt",
                                                     "--frames", String(Math.max(...SHOTS)), "game.lua"],
                             { cwd: dir, encoding: "utf8" });
    lib.check(result.status === 0, `kelvo_run failed (${result.status}, ${result.error}): ${result.stderr}`);
    const shots = {};
    for (const frame of SHOTS) {
      const file = path.join(dir, `shot_${frame}.png`);
      const kept = path.join(keep, `kelvo_run_${frame}.png`);
      fs.copyFileSync(file, kept);
      shots[frame] = { bits: pg.pictureOfPng(file), file: kept };
    }
    return shots;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function setBreakpoints(page, list) {
  return page.evaluate((wanted) => window.kelvoPlayground.debug.setBreakpoints(wanted), list);
}

function expect(state, wanted, what) {
  for (const [key, value] of Object.entries(wanted)) {
    lib.check(state[key] === value, `${what}: ${key} is ${JSON.stringify(state[key])}, not ${JSON.stringify(value)} (${JSON.stringify(state)})`);
  }
}

pg.runPlayground(async ({ browser, url, artifacts }) => {
  const log = [];
  const shots = kelvoRunShots(artifacts);
  const page = await dbg.openDebugger(browser, `${url}?seed=${SEED}`, log);
  const every10 = { line: CLEAR, condition: "frames % 10 == 0" };

  // Stops at frames 10, 20 and 30, input given at the first two; the screen at a stop shows the
  // frame before it, as kelvo_run drew it.
  let stop = await dbg.runScript(page, SCRIPT, { breakpoints: [every10], stops: true });
  expect(stop, { line: CLEAR, frame: 10 }, "the first stop");
  await pg.waitForScreen(page, shots[9], "frame 9 at the stop of frame 10", artifacts);
  await pg.pressScreen(page, 100, 50);
  stop = await dbg.stopAfter(page, () => page.click("#debug-continue"), "continue to frame 20");
  expect(stop, { frame: 20 }, "the second stop");
  await pg.waitForScreen(page, shots[19], "frame 19 at the stop of frame 20", artifacts);
  await pg.pressScreen(page, 300, 250);
  await page.keyboard.press("Space");
  stop = await dbg.stopAfter(page, () => page.click("#debug-continue"), "continue to frame 30");
  expect(stop, { frame: 30 }, "the third stop");
  lib.check((await dbg.evaluate(page, "frames")) === "30", "the script's own count is not the frame's");

  // The timeline: back to frame 15, forward to 25, the screen showing the frame before each
  // start; its value the frame, its end the frames run.
  stop = await dbg.stopAfter(page, () => page.evaluate(() => {
    const timeline = document.getElementById("debug-timeline");
    timeline.value = "15";
    timeline.dispatchEvent(new Event("change"));
  }), "the timeline back to frame 15");
  expect(stop, { frame: 15, line: COUNT }, "the timeline's stop at the frame's first line (no event: draw's)");
  lib.check((await dbg.evaluate(page, "frames")) === "14", "frame 15's start is not before its draw");
  await pg.waitForScreen(page, shots[14], "frame 14 at the start of frame 15", artifacts);
  const timeline = await page.$eval("#debug-timeline", (input) => ({ value: input.value, max: input.max, type: input.type }));
  lib.check(timeline.type === "range" && timeline.value === "15" && timeline.max === "30",
            `the timeline is ${JSON.stringify(timeline)}`);
  stop = await page.evaluate(() => window.kelvoPlayground.debug.goToFrame(25));
  expect(stop, { frame: 25 }, "goToFrame(25)");
  await pg.waitForScreen(page, shots[24], "frame 24 at the start of frame 25", artifacts);
  stop = await page.evaluate(() => window.kelvoPlayground.debug.goToFrame(30));
  expect(stop, { frame: 30 }, "goToFrame(30)");
  await pg.waitForScreen(page, shots[29], "frame 29 at the start of frame 30", artifacts);

  // Past every stop: the run goes on as kelvo_run's did.
  await setBreakpoints(page, [{ line: MARK }]);
  stop = await dbg.stopAfter(page, () => page.click("#debug-continue"), "continue to frame 37");
  expect(stop, { frame: 37, line: MARK }, "the stop in frame 37");

  // Reverse continue to a breakpoint set after the fact: frames = frames + 1 last ran in this
  // very frame, before the stop.
  await setBreakpoints(page, [{ line: MARK }, { line: COUNT }]);
  stop = await dbg.stopAfter(page, () => page.click("#debug-reverse-continue"), "reverse continue");
  expect(stop, { reason: "breakpoint", line: COUNT, frame: 37 }, "reverse continue to a breakpoint set after the fact");
  await setBreakpoints(page, [{ line: COUNT, condition: "frames == 20" }]);
  stop = await dbg.stopAfter(page, () => page.click("#debug-reverse-continue"), "reverse continue with a condition");
  expect(stop, { reason: "breakpoint", line: COUNT, frame: 21 }, "reverse continue to frames == 20");

  // A log point set while stopped prints the past at once: frames 1 to 21 here, as the stop
  // is on the log point's own line, whose event in frame 21 has come (going on runs the line
  // without another).
  await setBreakpoints(page, [{ line: COUNT, logMessage: "frames was {frames}" }]);
  await dbg.waitForConsole(page, /^\[frame 21\] frames was 20$/, "the log point's past");
  const past = (await dbg.consoleText(page)).split("\n").filter((line) => / frames was /.test(line));
  lib.check(past[0] === "[frame 1] frames was 0" && past.length === 21,
            `the log point printed the past as:\n${past.slice(0, 5).join("\n")}\n... (${past.length} lines)`);

  // A data breakpoint from a row: score changes in frame 39.
  await setBreakpoints(page, []);
  await page.click('#debug-variables [data-scope="Upvalues"] .debug-variable[data-name="score"] [data-action="break-on-change"]');
  await dbg.waitForConsole(page, /^watching /, "the data breakpoint");
  stop = await dbg.stopAfter(page, () => page.click("#debug-continue"), "continue to the change");
  expect(stop, { reason: "data breakpoint", frame: 39 }, "the data breakpoint");
  lib.check((await dbg.evaluate(page, "score")) === "30", "stopped before score changed");
  lib.check(!log.some((line) => line.startsWith("page error")), `the page failed:\n${log.join("\n")}`);
});
