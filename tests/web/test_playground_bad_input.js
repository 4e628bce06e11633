// Bad scripts given to the playground's Run: one byte over the 64 KiB limit (and one exactly at
// it, which runs), an empty one, binary junk pasted, one allocating past the memory budget, one
// in an endless loop at its top level and one in draw. Each shows kelvo_run's own line for the
// same text under the screen, marks the line it names (none when it names none), keeps the
// editor's text, and leaves the page alive: a good script runs after it and clears the message.
"use strict";
const lib = require("./lib");
const pg = require("./playground_lib");

// Every character from U+0000 to U+00FF but CR (which the editor turns into a line break),
// shuffled, after a control character the Lua lexer stops at.
function junk() {
  const codes = [];
  for (let code = 0; code < 256; ++code) if (code !== 13) codes.push(code);
  let state = 99;
  for (let i = codes.length - 1; i > 0; --i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    const j = (state >>> 8) % (i + 1);
    [codes[i], codes[j]] = [codes[j], codes[i]];
  }
  return `\u0001${String.fromCharCode(...codes, ...codes)}`;
}

// Another picture after each case, so that only a run of it can show it.
const good = (after) => [
  "-- NAME: Good",
  "function draw()",
  "  renderer.clear()",
  `  renderer.text(10, 10, "STILL ALIVE AFTER CASE ${after}", true)`,
  `  renderer.triangle(100, 250, 200, 100, ${100 + 40 * after}, 250, true, true)`,
  "end",
  "",
].join("\n");

const CASES = [
  { what: "a script one byte over 64 KiB", text: pg.scriptOfSize(pg.SCRIPT_LIMIT + 1, "Over") },
  { what: "an empty script", text: "" },
  { what: "binary junk pasted", text: junk(), line: 1 },
  {
    what: "a script allocating past the memory budget",
    text: [
      "local kept = {}",
      "function draw()",
      // One piece larger than the whole budget: refused before anything is written, so the
      // memory error never races the one-second budget however busy the machine.
      '  kept[#kept + 1] = string.rep("m", 80 << 20)',
      "end",
      "",
    ].join("\n"),
  },
  {
    what: "a script in an endless loop",
    text: "-- NAME: Loop\nlocal turns = 0\nwhile true do turns = turns + 1 end\n",
    line: 3,
  },
  {
    what: "draw in an endless loop",
    text: "-- NAME: Draw Loop\nfunction draw()\n  renderer.clear()\n  while true do end\nend\n",
    line: 4,
  },
];

pg.runPlayground(async ({ browser, url, artifacts }) => {
  const log = [];
  const page = await pg.openPlayground(browser, url, { log });

  // The page's script name, from the message of a script that does not load.
  await pg.pasteScript(page, "this is not Lua\n");
  await page.click("#run");
  const first = await pg.waitForError(page, (text) => text !== "", "a script that does not load gave no message");
  const name = pg.scriptPathIn(first);
  lib.check(name && !name.startsWith("/") && !name.includes(".."), `the message names no usable script path: ${first}`);

  // At the limit a script runs.
  await pg.pasteScript(page, pg.scriptOfSize(pg.SCRIPT_LIMIT, "At Limit"));
  await page.click("#run");
  await pg.waitForError(page, "", "a script of exactly 64 KiB ran");
  const atLimit = pg.kelvoRun(pg.scriptOfSize(pg.SCRIPT_LIMIT, "At Limit"), { name });
  await pg.waitForScreen(page, atLimit.pictures[0], "a script of exactly 64 KiB", artifacts);

  for (const [index, { what, text, line = null }] of CASES.entries()) {
    const run = pg.kelvoRun(text, { name, frames: 2 });
    lib.check(run.errors.length > 0, `${what}: kelvo_run printed no error`);
    if (text === "") await pg.clearEditor(page);
    else await pg.pasteScript(page, text);
    await page.click("#run");
    const shown = await pg.waitForError(page, (message) => message !== "", `${what} gave no message`);
    lib.check(run.errors.includes(shown), `${what}: the page shows ${JSON.stringify(shown)}; ` +
              `kelvo_run printed:\n${run.errors.join("\n")}`);
    lib.check(pg.lineNumberIn(shown) === line, `${what}: the message names line ${pg.lineNumberIn(shown)}, not ${line}`);
    const want = JSON.stringify(line === null ? [] : [line]);
    let marked = [];
    await pg.waitFor(async () => {
      marked = await pg.markedLines(page);
      return JSON.stringify(marked) === want ? true : undefined;
    }, () => `${what}: the marked lines are [${marked}], not ${want}`);
    const kept = await pg.editorText(page);
    lib.check(kept === text, `${what}: the editor's text changed (${kept.length} characters, not ${text.length})`);
    await pg.checkAlive(page, log, what);

    const goodText = good(index + 1);
    const goodRun = pg.kelvoRun(goodText);
    await pg.pasteScript(page, goodText);
    await page.click("#run");
    await pg.waitForScreen(page, goodRun.pictures[0], `a good script after ${what}`, artifacts);
    await pg.waitForError(page, "", `a good script after ${what} cleared the message`);
  }
});
