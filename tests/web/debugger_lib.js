// Shared by the playground debugger's tests: a script set and run, the editor's gutters and
// marks read from the page, stops awaited through window.kelvoPlayground.debug. Every wait polls
// a condition or awaits the page's own promise; nothing is raced against a clock.
"use strict";
const lib = require("./lib");
const pg = require("./playground_lib");

// Lines of a script: the test names lines by their text, never by a number written twice.
function lineOf(script, text) {
  const index = script.split("\n").findIndex((line) => line.includes(text));
  if (index < 0) throw new Error(`the script has no line with ${JSON.stringify(text)}`);
  return index + 1;
}

async function debugState(page) {
  return page.evaluate(() => window.kelvoPlayground.debug.state());
}

// Resolves with the state of the next stop after `action`, shown whole (line marked, variables
// filled): the wait for it begins before the action.
async function stopAfter(page, action, what) {
  await page.evaluate(() => { window.kelvoNextStop = window.kelvoPlayground.debug.nextStop(); });
  await action();
  const state = await page.evaluate(() => window.kelvoNextStop);
  lib.check(state.stopped, `${what}: no stop: ${JSON.stringify(state)}`);
  return state;
}

// Puts `script` in the editor, the breakpoints given, and runs it; `stops`: resolves at its
// first stop (its state), else once it runs.
async function runScript(page, script, { breakpoints = [], stops = false } = {}) {
  await page.evaluate((text) => window.kelvoPlayground.setText(text), script);
  await page.evaluate((list) => window.kelvoPlayground.debug.setBreakpoints(list), breakpoints);
  if (stops) return stopAfter(page, () => page.click("#run"), "the run");
  await page.click("#run");
  await pg.waitFor(async () => ((await debugState(page)).running ? true : undefined), () => "the run never ran");
  return debugState(page);
}

// The line numbers (from 1) of the editor's lines with `className`.
async function linesWithClass(page, className) {
  return page.evaluate((name) => {
    const content = document.querySelector(".cm-content");
    const tile = content.cmTile || content.cmView;
    const root = tile && (tile.root || tile.rootView);
    const view = root && root.view;
    const lines = Array.from(content.querySelectorAll(":scope > .cm-line"));
    return Array.from(content.querySelectorAll(`.${name}`), (element) => {
      if (view) return view.state.doc.lineAt(view.posAtDOM(element, 0)).number;
      return lines.indexOf(element) + 1;
    });
  }, className);
}

// The line numbers whose gutter shows a breakpoint, read by where the marks stand (a gutter's
// hidden spacer, which sizes it, is no line).
async function breakpointMarks(page) {
  return page.evaluate(() => {
    const shown = (element) => element.style.visibility !== "hidden";
    const numbers = Array.from(document.querySelectorAll(".cm-lineNumbers .cm-gutterElement"))
      .filter((element) => shown(element) && /^\d+$/.test(element.textContent))
      .map((element) => ({ line: Number(element.textContent), top: Math.round(element.getBoundingClientRect().top) }));
    const marks = Array.from(document.querySelectorAll(".kelvo-breakpoint"))
      .filter((mark) => shown(mark.closest(".cm-gutterElement")));
    return marks.map((mark) => {
      const top = Math.round(mark.closest(".cm-gutterElement").getBoundingClientRect().top);
      const match = numbers.find((number) => Math.abs(number.top - top) <= 1);
      return match ? match.line : null;
    }).sort((a, b) => a - b);
  });
}

// The middle of line `line`'s number in the line-number gutter, scrolled into view.
async function gutterPoint(page, line) {
  return page.evaluate((wanted) => {
    const element = Array.from(document.querySelectorAll(".cm-lineNumbers .cm-gutterElement"))
      .find((candidate) => candidate.style.visibility !== "hidden" && candidate.textContent === String(wanted));
    if (!element) return null;
    element.scrollIntoView({ block: "center" });
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, line);
}

async function clickGutter(page, line, options = {}) {
  const point = await gutterPoint(page, line);
  lib.check(point, `line ${line} has no number in the gutter`);
  await page.mouse.click(point.x, point.y, options);
}

// The middle of the first `word` on line `line` of the editor (a short script: every line is
// drawn).
async function wordPoint(page, line, word) {
  return page.evaluate((number, text) => {
    const element = document.querySelectorAll(".cm-content > .cm-line")[number - 1];
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    let offset = element.textContent.search(new RegExp(`\\b${text}\\b`));
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (offset < node.length) {
        const range = document.createRange();
        range.setStart(node, offset);
        range.setEnd(node, Math.min(node.length, offset + text.length));
        const box = range.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      }
      offset -= node.length;
    }
    return null;
  }, line, word);
}

async function consoleText(page) {
  return page.evaluate(() => window.kelvoPlayground.debug.output());
}

// Waits until the console holds a line matching `pattern`.
async function waitForConsole(page, pattern, what) {
  let last = "";
  return pg.waitFor(async () => {
    last = await consoleText(page);
    return last.split("\n").find((line) => pattern.test(line));
  }, () => `${what}: the console holds:\n${last.slice(-2000)}`);
}

async function evaluate(page, expression) {
  return page.evaluate((text) => window.kelvoPlayground.debug.evaluate(text), expression);
}

// Opens the playground for the debugger's tests, checking that it has one.
async function openDebugger(browser, url, log) {
  const page = await pg.openPlayground(browser, url, { log });
  await page.evaluate(() => window.kelvoPlayground.started);
  lib.check(await page.evaluate(() => window.kelvoPlayground.debug.available()),
            "the page has no debugger (is it served cross-origin isolated?)");
  return page;
}

module.exports = {
  lineOf, debugState, stopAfter, runScript, linesWithClass, breakpointMarks, gutterPoint,
  clickGutter, wordPoint, consoleText, waitForConsole, evaluate, openDebugger,
};
