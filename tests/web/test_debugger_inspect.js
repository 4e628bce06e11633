// The playground debugger's view of a stop: the variables pane (Locals and Upvalues open,
// Globals closed, tables opening on a click, each row with data-name, data-value and its
// break-on-change control), the call stack (a click selects the frame), a name's value under
// the mouse in the editor, and the console (Enter evaluates in the selected frame; an
// expression that does not compile or never ends gives its error, the game unharmed).
"use strict";
const lib = require("./lib");
const pg = require("./playground_lib");
const dbg = require("./debugger_lib");

const SCRIPT = [
  "local score = 10",
  "local board = { size = 3, cells = { 4, 5, 6 } }",
  "local function total_of(bonus)",
  "  local sum = score + board.size + bonus",
  "  return sum",
  "end",
  "function draw()",
  "  local shown = total_of(2)",
  "  renderer.clear()",
  '  renderer.text(10, 10, "T" .. shown, true)',
  "end",
  "",
].join("\n");
const RETURN = dbg.lineOf(SCRIPT, "return sum");
const CALL = dbg.lineOf(SCRIPT, "local shown = total_of");
const SUM = dbg.lineOf(SCRIPT, "local sum =");

// The rows of a scope's section: { name: value } as data-name and data-value say.
async function rows(page, scope) {
  return page.evaluate((name) => {
    const section = document.querySelector(`#debug-variables [data-scope="${name}"]`);
    if (!section) return null;
    const found = {};
    for (const row of section.querySelectorAll(":scope > .debug-rows > .debug-variable")) {
      found[row.dataset.name] = row.dataset.value;
    }
    return { open: section.open, rows: found };
  }, scope);
}

pg.runPlayground(async ({ browser, url }) => {
  const log = [];
  const page = await dbg.openDebugger(browser, url, log);
  const stop = await dbg.runScript(page, SCRIPT, { breakpoints: [{ line: RETURN }], stops: true });
  lib.check(stop.line === RETURN, `stopped on ${JSON.stringify(stop)}`);

  // Locals and Upvalues open, Globals closed.
  const locals = await rows(page, "Locals");
  lib.check(locals && locals.open && locals.rows.bonus === "2" && locals.rows.sum === "15",
            `the Locals section: ${JSON.stringify(locals)}`);
  const upvalues = await rows(page, "Upvalues");
  lib.check(upvalues && upvalues.open && upvalues.rows.score === "10" && upvalues.rows.board.includes("size = 3"),
            `the Upvalues section: ${JSON.stringify(upvalues)}`);
  const globals = await page.$eval('#debug-variables [data-scope="Globals"]', (section) => section.open);
  lib.check(globals === false, "the Globals section is open");
  const controls = await page.$$eval('#debug-variables .debug-variable [data-action="break-on-change"]', (list) => list.length);
  lib.check(controls >= 4, `only ${controls} rows have a break-on-change control`);

  // A table opens on a click, its fields rows of their own.
  await page.click('#debug-variables [data-scope="Upvalues"] .debug-variable[data-name="board"] summary .debug-name');
  const fields = await pg.waitFor(() => page.evaluate(() => {
    const board = document.querySelector('#debug-variables [data-scope="Upvalues"] .debug-variable[data-name="board"]');
    const found = Array.from(board.querySelectorAll(".debug-rows > .debug-variable"), (row) => `${row.dataset.name}=${row.dataset.value}`);
    return found.length ? found : undefined;
  }), () => "board did not open");
  lib.check(fields.includes("size=3") && fields.some((field) => field.startsWith("cells=")),
            `board's rows: ${JSON.stringify(fields)}`);

  // The call stack: total_of, then draw; a click on draw selects it (its locals, its line).
  const stack = await page.$$eval("#debug-stack li", (items) => items.map((item) => item.textContent));
  lib.check(stack.length >= 2 && stack[0].startsWith("total_of") && stack[1].startsWith("draw"),
            `the call stack: ${JSON.stringify(stack)}`);
  await page.click('#debug-stack li[data-frame="1"]');
  // draw's `shown` is not yet assigned: its Locals hold none of total_of's.
  await pg.waitFor(async () => {
    const shown = await rows(page, "Locals");
    return shown && !("bonus" in shown.rows) && !("sum" in shown.rows) ? true : undefined;
  }, () => "draw's locals were not shown");
  lib.check(JSON.stringify(await dbg.linesWithClass(page, "kelvo-stopped-line")) === JSON.stringify([CALL]),
            "selecting draw did not mark its line");
  lib.check((await dbg.evaluate(page, "bonus")) === "nil", "the console did not evaluate in the selected frame, draw");
  await page.click('#debug-stack li[data-frame="0"]');
  await pg.waitFor(async () => ((await rows(page, "Locals")).rows.bonus === "2" ? true : undefined), () => "back to total_of");

  // A name's value under the mouse.
  const at = await dbg.wordPoint(page, SUM, "score");
  lib.check(at, "the word score is not on its line");
  await page.mouse.move(at.x, at.y);
  const hover = await pg.waitFor(() => page.evaluate(() => {
    const tip = document.querySelector(".kelvo-hover-value");
    return tip ? tip.textContent : undefined;
  }), () => "no value shown under the mouse");
  lib.check(hover === "score = 10", `the hover shows ${JSON.stringify(hover)}`);
  await page.mouse.move(5, 5);

  // The console: Enter evaluates; its errors, and a loop stopped by the budget.
  const enter = async (text) => {
    await page.click("#debug-console");
    await page.keyboard.type(text);
    await page.keyboard.press("Enter");
  };
  await enter("score * 2 + bonus");
  await dbg.waitForConsole(page, /^22$/, "an expression's value");
  await enter("score +");
  await dbg.waitForConsole(page, /^error: .*unexpected symbol|^error: .*expected/, "an expression that does not compile");
  await enter("(function() while true do end end)()");
  await dbg.waitForConsole(page, /^error: .*script ran longer than 1 second/, "an expression that never ends");
  const lines = (await dbg.consoleText(page)).split("\n");
  lib.check(lines.includes("> score * 2 + bonus") && lines.includes("> score +"), `the console:\n${lines.join("\n")}`);

  // The game unharmed: its values as they were, and it goes on to its next stop.
  lib.check((await dbg.evaluate(page, "score")) === "10", "score changed");
  const next = await dbg.stopAfter(page, () => page.click("#debug-continue"), "continue after the console");
  lib.check(next.line === RETURN && next.frame === stop.frame + 1, `after the console: ${JSON.stringify(next)}`);
  lib.check(!log.some((line) => line.startsWith("page error")), `the page failed:\n${log.join("\n")}`);
});
