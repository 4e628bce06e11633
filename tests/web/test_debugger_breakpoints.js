// The playground debugger's breakpoints: a click in the line-number gutter sets one and a second
// clears it; one on a line without code moves to the next line with code; Run stops on it with
// its line marked and the reason and frame shown; a condition, a hit count and a log message
// through the right-click form; kept with the text in local storage across a reload, never in a
// Share link; a line beyond the last refused with a message.
"use strict";
const zlib = require("zlib");
const lib = require("./lib");
const pg = require("./playground_lib");
const dbg = require("./debugger_lib");

const SCRIPT = [
  "-- NAME: Counter",
  "local frames, total = 0, 0",
  "function update(e)",
  "  return true",
  "end",
  "function draw()",
  "  frames = frames + 1",
  "",
  "  total = total + frames",
  "  renderer.clear()",
  '  renderer.text(10, 10, "F" .. frames, true)',
  "end",
  "",
].join("\n");
const FRAMES_LINE = dbg.lineOf(SCRIPT, "frames = frames + 1");
const TOTAL_LINE = dbg.lineOf(SCRIPT, "total = total + frames");
const BLANK_LINE = FRAMES_LINE + 1;

async function breakpoints(page) {
  return page.evaluate(() => window.kelvoPlayground.debug.breakpoints());
}

// Sets the form's fields for the breakpoint on `line` (a right-click on its number) and saves.
async function fillForm(page, line, fields) {
  await dbg.clickGutter(page, line, { button: "right" });
  await page.waitForSelector("#breakpoint-form:not([hidden])");
  for (const [id, value] of Object.entries(fields)) {
    await page.$eval(`#${id}`, (input) => { input.value = ""; });
    if (value) await page.type(`#${id}`, value);
  }
  await page.click("#breakpoint-save");
}

pg.runPlayground(async ({ browser, url }) => {
  const log = [];
  const page = await dbg.openDebugger(browser, url, log);
  await dbg.runScript(page, SCRIPT);

  // A click sets, a second clears; the marks are where the breakpoints are.
  const marksAre = (lines, what) => pg.waitFor(async () => {
    const marks = await dbg.breakpointMarks(page);
    const list = (await breakpoints(page)).map((breakpoint) => breakpoint.line);
    return JSON.stringify(marks) === JSON.stringify(lines) && JSON.stringify(list) === JSON.stringify(lines)
      ? true : undefined;
  }, () => `${what}: the marks and breakpoints are not on ${JSON.stringify(lines)}`);
  await dbg.clickGutter(page, FRAMES_LINE);
  await marksAre([FRAMES_LINE], "a click in the gutter");
  await dbg.clickGutter(page, FRAMES_LINE);
  await marksAre([], "a second click");

  // A blank line's breakpoint moves to the next line with code.
  await dbg.clickGutter(page, BLANK_LINE);
  await marksAre([TOTAL_LINE], `a click on blank line ${BLANK_LINE}`);

  // Run stops there, the line marked, the reason and frame said.
  let stop = await dbg.stopAfter(page, () => page.click("#run"), "Run with a breakpoint");
  lib.check(stop.reason === "breakpoint" && stop.line === TOTAL_LINE && stop.frame === 1,
            `Run stopped as ${JSON.stringify(stop)}`);
  lib.check(JSON.stringify(await dbg.linesWithClass(page, "kelvo-stopped-line")) === JSON.stringify([TOTAL_LINE]),
            `the stopped line marks are on ${JSON.stringify(await dbg.linesWithClass(page, "kelvo-stopped-line"))}`);
  const status = await page.$eval("#debug-status", (element) => element.textContent);
  lib.check(/breakpoint/.test(status) && /frame 1\b/.test(status) && status.includes(`line ${TOTAL_LINE}`),
            `the status says ${JSON.stringify(status)}`);

  // Kept with the text across a reload; the page stops there again at its first run.
  await page.reload({ waitUntil: "load" });
  await page.waitForSelector(".cm-content");
  await page.evaluate(() => window.kelvoPlayground.started);
  lib.check(JSON.stringify(await breakpoints(page)) === JSON.stringify([{ line: TOTAL_LINE }]),
            `after a reload the breakpoints are ${JSON.stringify(await breakpoints(page))}`);
  lib.check(JSON.stringify(await dbg.breakpointMarks(page)) === JSON.stringify([TOTAL_LINE]), "the reload lost the mark");

  // Share carries the text alone: its fragment inflates to exactly the text.
  await page.click("#share");
  const address = await pg.waitFor(async () => {
    const href = await page.evaluate(() => location.href);
    return new URL(href).hash.length > 1 ? href : undefined;
  }, () => "Share made no address");
  const shared = zlib.inflateRawSync(Buffer.from(new URL(address).hash.slice(1), "base64url")).toString("utf8");
  lib.check(shared === SCRIPT, `the Share link holds ${JSON.stringify(shared.slice(0, 200))}`);
  const elsewhere = await browser.createBrowserContext();
  const other = await dbg.openDebugger(elsewhere, address, log);
  lib.check((await dbg.breakpointMarks(other)).length === 0, "a Share link opened elsewhere shows breakpoints");
  await elsewhere.close();

  // Condition, then hit count, then a log message, through the form.
  await page.evaluate(() => window.kelvoPlayground.debug.setBreakpoints([]));
  await fillForm(page, TOTAL_LINE, { "breakpoint-condition": "frames == 3", "breakpoint-hit": "", "breakpoint-log": "" });
  stop = await dbg.stopAfter(page, () => page.click("#run"), "a conditional breakpoint");
  lib.check(stop.frame === 3 && stop.line === TOTAL_LINE, `the condition frames == 3 stopped at ${JSON.stringify(stop)}`);
  lib.check((await dbg.breakpointMarks(page)).length === 1, "the conditional breakpoint has no mark");
  await fillForm(page, TOTAL_LINE, { "breakpoint-condition": "", "breakpoint-hit": "2", "breakpoint-log": "" });
  stop = await dbg.stopAfter(page, () => page.click("#run"), "a hit count");
  lib.check(stop.frame === 2, `the hit count 2 stopped at ${JSON.stringify(stop)}`);
  await fillForm(page, TOTAL_LINE, { "breakpoint-condition": "", "breakpoint-hit": "", "breakpoint-log": "total was {total}" });
  await page.click("#run");
  await dbg.waitForConsole(page, /^\[frame 3\] total was 3$/, "the log point");
  const logged = (await dbg.consoleText(page)).split("\n").filter((line) => line.includes("total was"));
  lib.check(logged[0] === "[frame 1] total was 0" && logged[1] === "[frame 2] total was 1",
            `the log point printed ${JSON.stringify(logged.slice(0, 3))}`);
  lib.check(!(await dbg.debugState(page)).stopped, "a log point stopped the run");

  // Beyond the last line: refused, with a message.
  const placed = await page.evaluate(() => window.kelvoPlayground.debug.setBreakpoints([{ line: 999 }]));
  lib.check(placed.length === 0, `a breakpoint on line 999 was kept: ${JSON.stringify(placed)}`);
  const refusal = await page.$eval("#status", (element) => element.textContent);
  lib.check(/refused/.test(refusal) && /999/.test(refusal), `the refusal says ${JSON.stringify(refusal)}`);
  await pg.checkAlive(page, log, "after the breakpoints");
});
