// The playground's editor and device: a plain load opens the first example, the example list
// opens every shipped script; a script typed with real key events runs on Ctrl-Enter (the text
// unchanged) and its frames equal kelvo_run's for the same input; keys go to the device only
// after a press on its screen and to the editor only after a click into it; a syntax error and
// a runtime error show kelvo_run's own line and mark the line it names, a fixed script clears
// them; a script stuck in draw is replaced by Run; the last text comes back on reload.
"use strict";
const fs = require("fs");
const path = require("path");
const lib = require("./lib");
const pg = require("./playground_lib");

// Typed key by key: each line complete, so the editor's indentation adds nothing. Every event
// counts and shows its type and place, so an event too many or too few shows.
const TYPED = [
  "-- NAME: Typed",
  'local n, s = 0, "NONE"',
  'function update(e) n = n + 1 s = e.type .. " " .. tostring(e.x) .. " " .. tostring(e.y) end',
  'function draw() renderer.clear() renderer.text(10, 10, n .. " " .. s, true) ' +
    "renderer.rect(10 + 12 * n, 40, 10, 10, true, true) end",
].join("\n");
// The press that gives the device the keyboard is its first touch.
const TYPED_EVENTS = [{ touch: [50, 60] }, { key: "Space" }, { key: "Enter" }, { touch: [399, 299] }];

const SYNTAX_ERROR = [
  "-- NAME: Broken",
  "function draw()",
  '  renderer.text(10, 10, "A", true',
  "end",
  "",
].join("\n");
const RUNTIME_ERROR = [
  "-- NAME: Fails",
  "local count = 0",
  "function draw()",
  "  count = count + 1",
  '  renderer.text(10, 10, "COUNT " .. missing.field, true)',
  "end",
  "",
].join("\n");
const FIXED = [
  "-- NAME: Fixed",
  "function draw()",
  "  renderer.clear()",
  '  renderer.text(10, 10, "FIXED", true)',
  "  renderer.circle(200, 150, 40, true, true)",
  "end",
  "",
].join("\n");

// Ready until the screen is pressed; from the next frame on, draw never returns (the budget
// ends each call after a second, and the next frame's call loops again).
const STUCK = [
  "-- NAME: Stuck",
  "local stuck = false",
  "function update(e)",
  "  if e.type == INPUT.TOUCH_DOWN then stuck = true end",
  "end",
  "function draw()",
  "  while stuck do end",
  "  renderer.clear()",
  '  renderer.text(10, 10, "READY TO HANG", true)',
  "end",
  "",
].join("\n");
const AFTER_STUCK = FIXED.replace('"FIXED"', '"RUN ANSWERED"');

// The hooks the issue names for tests and page scripts, and the player page's link here.
async function checkHooks(page) {
  const buttons = await page.evaluate(() => ["run", "share", "record"].map((id) => {
    const element = document.getElementById(id);
    return element ? `${element.tagName} ${element.textContent.trim()}` : `no #${id}`;
  }));
  lib.check(JSON.stringify(buttons) === JSON.stringify(["BUTTON Run", "BUTTON Share", "BUTTON Record GIF"]),
            `the buttons are ${buttons.join(", ")}`);
  const list = await page.evaluate(() => (document.getElementById("examples") || {}).tagName);
  lib.check(list === "SELECT", `#examples is ${list}`);
  const player = fs.readFileSync(path.join(lib.pageDir(pg.FOLDER), "index.html"), "utf8");
  lib.check(/<a [^>]*href="playground\.html"/.test(player), "the player page has no link to playground.html");
}

async function checkExamples(page) {
  const options = await page.$$eval("#examples option", (list) =>
    list.map((option) => ({ value: option.value, label: option.textContent, disabled: option.disabled })));
  const shipped = new Map(fs.readdirSync(pg.SHIPPED).filter((name) => name.endsWith(".lua"))
    .map((name) => [fs.readFileSync(path.join(pg.SHIPPED, name), "utf8"), name]));
  const choices = options.filter((option) => option.value !== "" && !option.disabled);
  lib.check(choices.length === shipped.size,
            `the example list offers ${choices.length} scripts (${choices.map((o) => o.label)}); ${shipped.size} are shipped`);
  // A plain load, with nothing in local storage, opens the first example and runs it.
  const first = await pg.editorText(page);
  await pg.waitFor(async () => ((await pg.screen(page)).bits.includes("1") ? true : undefined),
                   () => "the first example drew nothing");
  await pg.waitForError(page, "", "the first example runs without an error");
  const opened = [];
  for (const choice of choices) {
    await page.select("#examples", choice.value);
    const text = await pg.waitFor(async () => {
      const now = await pg.editorText(page);
      return shipped.has(now) && !opened.includes(shipped.get(now)) ? now : undefined;
    }, () => `choosing "${choice.label}" did not open a shipped script not opened before`);
    opened.push(shipped.get(text));
    if (choice === choices[0]) {
      lib.check(text === first, `a plain load opened ${JSON.stringify(first.slice(0, 60))}, ` +
                `not the first example, ${shipped.get(text)}`);
    }
  }
}

// Types the script, runs it with Ctrl-Enter and plays TYPED_EVENTS; keys pressed while the
// editor has the keyboard must not reach the device, nor those pressed on the device the editor.
async function checkTypedRun(page, artifacts) {
  const expected = pg.kelvoRun(TYPED, { events: TYPED_EVENTS, keep: artifacts });
  lib.check(expected.status === 0, `kelvo_run failed on the typed script:\n${expected.stderr}`);
  const distinct = new Set(expected.pictures.map((picture) => picture.bits));
  lib.check(distinct.size === TYPED_EVENTS.length + 1, "kelvo_run's pictures do not tell the events apart");

  await pg.typeScript(page, TYPED);
  await pg.withControl(page, "Enter");
  lib.check((await pg.editorText(page)) === TYPED, "Ctrl-Enter changed the text");
  await pg.waitForScreen(page, expected.pictures[0], "the typed script's first frame", artifacts);

  // Still in the editor: these type into it and must not reach the device.
  const typedMore = `${TYPED}\n-- x y`;
  await page.keyboard.press("Enter");
  await page.keyboard.type("-- x y");
  await page.keyboard.press("Escape");
  let text = await pg.editorText(page);
  lib.check(text === typedMore, `Enter, "-- x y" and Escape in the editor made ${JSON.stringify(text.slice(TYPED.length))}`);

  // The press gives the device the keyboard; it got none of the keys before it.
  await pg.perform(page, TYPED_EVENTS[0]);
  await pg.waitForScreen(page, expected.pictures[1], "the frame after the press on the screen", artifacts);
  for (const i of [1, 2]) {
    await pg.perform(page, TYPED_EVENTS[i]);
    await pg.waitForScreen(page, expected.pictures[i + 1], `the frame after ${TYPED_EVENTS[i].key}`, artifacts);
  }
  text = await pg.editorText(page);
  lib.check(text === typedMore, `Space and Enter on the device typed ${JSON.stringify(text.slice(TYPED.length))}`);

  // A click into the editor gives it the keyboard back.
  await pg.focusEditor(page);
  await page.keyboard.press("Space");
  await page.keyboard.press("Enter");
  await page.keyboard.type("-- z");
  const typedLast = `${typedMore} \n-- z`;
  text = await pg.editorText(page);
  lib.check(text === typedLast, `Space, Enter and "-- z" in the editor made ${JSON.stringify(text.slice(TYPED.length))}`);
  await pg.perform(page, TYPED_EVENTS[3]);
  await pg.waitForScreen(page, expected.pictures[4], "the frame after the second press (no editor key between)", artifacts);

  // Run starts the script again with a fresh state.
  await page.click("#run");
  await pg.waitForScreen(page, expected.pictures[0], "the typed script's first frame, run again", artifacts);
  await pg.perform(page, TYPED_EVENTS[0]);
  await pg.waitForScreen(page, expected.pictures[1], "the frame after the press, run again", artifacts);

  // Escape on the device ends the game and types nothing.
  await page.keyboard.press("Escape");
  await pg.waitForChange(page, expected.pictures[1].bits, "Escape after a press on the screen did not end the game");
  lib.check((await pg.editorText(page)) === typedLast, "Escape on the device changed the text");
}

// A script that fails: the message is one of kelvo_run's error lines for the same text, and
// the line it names is the one marked.
async function checkScriptError(page, script, wantLine, what) {
  await pg.pasteScript(page, script);
  const before = await pg.errorText(page);
  await page.click("#run");
  const shown = await pg.waitForError(page, (text) => text !== "" && text !== before, `${what} gave no new message`);
  const name = pg.scriptPathIn(shown);
  lib.check(name && !path.isAbsolute(name) && !name.includes(".."),
            `${what}: the message names no script path kelvo_run can be given: ${JSON.stringify(shown)}`);
  const run = pg.kelvoRun(script, { name, frames: 2 });
  lib.check(run.errors.includes(shown), `${what}: the page shows ${JSON.stringify(shown)}; ` +
            `kelvo_run printed:\n${run.errors.join("\n")}`);
  lib.check(pg.lineNumberIn(shown) === wantLine, `${what}: the message names line ${pg.lineNumberIn(shown)}, not ${wantLine}`);
  let marked = [];
  await pg.waitFor(async () => {
    marked = await pg.markedLines(page);
    return JSON.stringify(marked) === JSON.stringify([wantLine]) ? marked : undefined;
  }, () => `${what}: the marked lines are [${marked}], not [${wantLine}]`);
  lib.check((await pg.editorText(page)) === script, `${what}: the editor's text changed`);
  return name;
}

async function checkErrors(page, artifacts) {
  await checkScriptError(page, SYNTAX_ERROR, 4, "a syntax error");
  await checkScriptError(page, RUNTIME_ERROR, 5, "a runtime error in draw");
  const fixed = pg.kelvoRun(FIXED, { keep: artifacts });
  await pg.pasteScript(page, FIXED);
  await page.click("#run");
  await pg.waitForError(page, "", "the fixed script ran");
  await pg.waitForScreen(page, fixed.pictures[0], "the fixed script's frame", artifacts);
  const marked = await pg.markedLines(page);
  lib.check(marked.length === 0, `the fixed script still has line ${marked} marked`);
}

// With draw in an endless loop, the editor, Share and Run answer, and Run replaces the script.
async function checkStuck(page, artifacts) {
  const ready = pg.kelvoRun(STUCK, { frames: 1 });
  const answered = pg.kelvoRun(AFTER_STUCK, { keep: artifacts });
  await pg.pasteScript(page, STUCK);
  await page.click("#run");
  await pg.waitForScreen(page, ready.pictures[0], "the stuck script's frame before it hangs", artifacts);
  await pg.pressScreen(page, 200, 150);  // from the next frame on, draw loops
  await pg.sleep(300);  // (only so that the loop has begun; a later start tests less, never fails)

  const started = Date.now();
  await pg.pasteScript(page, AFTER_STUCK);
  const edited = Date.now();
  const hashBefore = await page.evaluate(() => location.hash);
  await page.click("#share");
  await pg.waitFor(async () => {
    const hash = await page.evaluate(() => location.hash);
    return hash !== hashBefore && hash.length > 1 ? hash : undefined;
  }, () => "Share did not answer while draw loops");
  const shared = Date.now();
  await page.click("#run");
  await pg.waitForScreen(page, answered.pictures[0], "the new script's frame after Run replaced the stuck one", artifacts);
  const ran = Date.now();
  await pg.waitForError(page, "", "the replaced script's message cleared");
  fs.writeFileSync(path.join(artifacts, "stuck.txt"),
                   `while draw looped: edit ${edited - started} ms, Share ${shared - edited} ms, ` +
                   `Run to the new frame ${ran - shared} ms\n`);
}

pg.runPlayground(async ({ browser, url, artifacts }) => {
  const log = [];
  const page = await pg.openPlayground(browser, url, { log });
  await checkHooks(page);
  await checkExamples(page);
  await checkTypedRun(page, artifacts);
  await checkErrors(page, artifacts);
  await checkStuck(page, artifacts);
  await pg.checkAlive(page, log, "after the stuck script");

  // The last edited text comes back on a plain load (no fragment), and runs.
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector(".cm-content");
  const back = await pg.editorText(page);
  lib.check(back === AFTER_STUCK, `after a reload the editor holds ${JSON.stringify(back.slice(0, 80))}`);
  const answered = pg.kelvoRun(AFTER_STUCK);
  await pg.waitForScreen(page, answered.pictures[0], "the reloaded script's frame", artifacts);
  fs.writeFileSync(path.join(artifacts, "console.log"), log.join("\n") + "\n");
  await pg.checkAlive(page, log, "at the end");
});
