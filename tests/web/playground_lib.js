// Shared by the playground page's tests: opens playground.html from a folder whose name holds a
// space, reads the device's screen as the browser shows it, drives the editor with real key
// events and pastes, and plays the same script and input in kelvo_run to compare with. Every
// wait polls a condition with a generous timeout; nothing is raced against a clock.
"use strict";
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const lib = require("./lib");

// tests/web/setup.sh copies the page built from the shipped scripts here.
const FOLDER = "play ground";
const PAGE = "playground.html";
const WAIT_MS = 30000;
const POLL_MS = 50;
const SHIPPED = path.join(__dirname, "../../games/lua_examples");
// The page's limit on a script, as discovery's: 64 KiB of UTF-8.
const SCRIPT_LIMIT = 65536;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it returns something other than undefined; on timeout throws with
// `describe()`.
async function waitFor(probe, describe, timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await probe();
    if (value !== undefined) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms: ${describe()}`);
    await sleep(POLL_MS);
  }
}

// A message names the page's script file: [string "game.lua"]:3: ...
function scriptPathIn(message) {
  const match = /\[string "([^"]+)"\]/.exec(message) || /^LuaGame: Failed to load (.+?): /.exec(message);
  return match ? match[1] : null;
}

// ---- The device's screen, read from screenshots ----------------------------------------------

// Raw grey levels of a PNG or of each frame of a GIF (coalesced), through ImageMagick.
function decodeFrames(file, width, height) {
  const result = spawnSync("convert", [file, "-coalesce", "-colorspace", "Gray", "-depth", "8", "gray:-"],
                           { maxBuffer: 1 << 30 });
  if (result.status !== 0) throw new Error(`convert could not decode ${file}: ${result.stderr}`);
  const size = width * height;
  const data = result.stdout;
  if (data.length % size !== 0) throw new Error(`${file}: ${data.length} bytes are no whole ${width}x${height} frames`);
  const frames = [];
  for (let at = 0; at < data.length; at += size) frames.push(data.subarray(at, at + size));
  return frames;
}

// A picture's size; a GIF's is its whole screen, its later frames may store less.
function imageSize(file) {
  const result = spawnSync("identify", ["-format", "%W %H\n", file], { encoding: "utf8" });
  if (result.status !== 0) throw new Error(`identify could not read ${file}: ${result.stderr}`);
  const [width, height] = result.stdout.split("\n")[0].split(" ").map(Number);
  return { width, height, frames: result.stdout.trim().split("\n").length };
}

// One character a device pixel, "1" lit: the device's own picture.
function bitsOf(grey) {
  let bits = "";
  for (let i = 0; i < grey.length; ++i) bits += grey[i] >= 128 ? "1" : "0";
  return bits;
}

function pictureOfPng(file) {
  const { width, height } = imageSize(file);
  lib.check(width === lib.WIDTH && height === lib.HEIGHT, `${file} is ${width}x${height}`);
  return bitsOf(decodeFrames(file, width, height)[0]);
}

// The canvas' content box in the viewport, the page scrolled to its top.
async function screenBox(page) {
  return page.evaluate(() => {
    window.scrollTo(0, 0);
    const canvas = document.querySelector("canvas");
    const rect = canvas.getBoundingClientRect();
    const style = getComputedStyle(canvas);
    const px = (name) => parseFloat(style[name]) || 0;
    return {
      x: rect.left + canvas.clientLeft + px("paddingLeft"),
      y: rect.top + canvas.clientTop + px("paddingTop"),
      width: canvas.clientWidth - px("paddingLeft") - px("paddingRight"),
      height: canvas.clientHeight - px("paddingTop") - px("paddingBottom"),
    };
  });
}

// What the page shows of the device: the screenshot of the canvas, decoded by the browser,
// each device pixel read at its middle. Returns { bits, png }.
async function screen(page) {
  const box = await screenBox(page);
  lib.check(box.width >= lib.WIDTH && box.height >= lib.HEIGHT,
            `the screen is shown at ${box.width}x${box.height}, smaller than the device's`);
  const shot = await page.screenshot({ clip: box, encoding: "base64" });
  const bits = await page.evaluate(async (base64, width, height) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }),
                                          { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const rgba = context.getImageData(0, 0, image.width, image.height).data;
    const out = new Array(height);
    for (let y = 0; y < height; ++y) {
      const row = Math.floor(((y + 0.5) * image.height) / height) * image.width;
      let line = "";
      for (let x = 0; x < width; ++x)
        line += rgba[(row + Math.floor(((x + 0.5) * image.width) / width)) * 4] >= 128 ? "1" : "0";
      out[y] = line;
    }
    return out.join("");
  }, shot, lib.WIDTH, lib.HEIGHT);
  return { bits, png: Buffer.from(shot, "base64") };
}

function differences(a, b) {
  let count = 0, first = -1;
  for (let i = 0; i < a.length; ++i) {
    if (a[i] === b[i]) continue;
    if (first < 0) first = i;
    ++count;
  }
  return count ? `${count} pixels differ, first at ${first % lib.WIDTH},${Math.floor(first / lib.WIDTH)}` : "";
}

// Waits until the screen shows `expected` (a picture from kelvo_run); on timeout leaves what
// the page showed in the artifacts folder as WHAT.png.
async function waitForScreen(page, expected, what, artifacts, timeout = WAIT_MS) {
  let last = null;
  try {
    return await waitFor(async () => {
      last = await screen(page);
      return last.bits === expected.bits ? last : undefined;
    }, () => `the screen never showed ${what}: ${differences(last.bits, expected.bits)}`, timeout);
  } catch (error) {
    if (last && artifacts) {
      const name = what.replace(/[^A-Za-z0-9_-]+/g, "_");
      fs.writeFileSync(path.join(artifacts, `${name}.page.png`), last.png);
      if (expected.file) fs.copyFileSync(expected.file, path.join(artifacts, `${name}.kelvo_run.png`));
    }
    throw error;
  }
}

// Waits until the screen shows something other than `before` (bits).
async function waitForChange(page, before, what, timeout = WAIT_MS) {
  return waitFor(async () => {
    const now = await screen(page);
    return now.bits !== before ? now : undefined;
  }, () => `the screen did not change: ${what}`, timeout);
}

// Page coordinates of the middle of device pixel (x, y).
async function pixelCentre(page, x, y) {
  const box = await screenBox(page);
  return { x: box.x + ((x + 0.5) * box.width) / lib.WIDTH, y: box.y + ((y + 0.5) * box.height) / lib.HEIGHT };
}

async function pressScreen(page, x, y) {
  const at = await pixelCentre(page, x, y);
  await page.mouse.click(at.x, at.y);
}

// ---- The editor -------------------------------------------------------------------------------

// The editor's whole text, read from CodeMirror's view as EditorView.findFromDOM finds it;
// failing that, from its line elements (exact for short texts without special characters).
async function editorText(page) {
  return page.evaluate(() => {
    const content = document.querySelector(".cm-content");
    if (!content) return null;
    const tile = content.cmTile || content.cmView;
    const root = tile && (tile.root || tile.rootView);
    if (root && root.view) return root.view.state.doc.toString();
    return Array.from(content.querySelectorAll(":scope > .cm-line"), (line) => line.textContent).join("\n");
  });
}

// Line numbers (from 1) of the editor's lines marked as the error's.
async function markedLines(page) {
  return page.evaluate(() => {
    const content = document.querySelector(".cm-content");
    const tile = content.cmTile || content.cmView;
    const root = tile && (tile.root || tile.rootView);
    const view = root && root.view;
    const lines = Array.from(content.querySelectorAll(":scope > .cm-line"));
    return Array.from(content.querySelectorAll(".kelvo-error-line"), (element) => {
      if (view) return view.state.doc.lineAt(view.posAtDOM(element, 0)).number;
      return lines.indexOf(element) + 1;
    });
  });
}

// Gives the editor the keyboard with a click on its text where it shows (however far it is
// scrolled), the cursor then at the end.
async function focusEditor(page) {
  const box = await page.evaluate(() => {
    const content = document.querySelector(".cm-content").getBoundingClientRect();
    const shown = document.querySelector(".cm-scroller").getBoundingClientRect();
    return { x: content.left + 40, y: Math.max(content.top, shown.top) + 5 };
  });
  await page.mouse.click(box.x, box.y);
  await page.keyboard.down("Control");
  await page.keyboard.press("End");
  await page.keyboard.up("Control");
}

async function withControl(page, key) {
  await page.keyboard.down("Control");
  await page.keyboard.press(key);
  await page.keyboard.up("Control");
}

async function clearEditor(page) {
  await focusEditor(page);
  await withControl(page, "a");
  await page.keyboard.press("Backspace");
  const left = await editorText(page);
  lib.check(left === "", `Ctrl-A and Backspace left ${JSON.stringify(left.slice(0, 80))}`);
}

// Types `text` into the emptied editor key by key; the text must come out as typed (no
// auto-indent or closing bracket added on the way).
async function typeScript(page, text) {
  await clearEditor(page);
  await page.keyboard.type(text);
  const typed = await editorText(page);
  lib.check(typed === text, `typed ${JSON.stringify(text)}, the editor holds ${JSON.stringify(typed)}`);
}

// Lets pages of `context` from `origin` use the clipboard, as pasteScript does.
async function allowClipboard(context, origin) {
  await context.overridePermissions(origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
}

// Replaces the editor's text with a paste: the text put on the clipboard, Ctrl-A and Ctrl-V
// in the editor (the browser's own paste command).
async function pasteScript(page, text) {
  await page.bringToFront();
  await focusEditor(page);
  await withControl(page, "a");
  await page.evaluate((pasted) => navigator.clipboard.writeText(pasted), text);
  await page.keyboard.down("Control");
  await page.keyboard.press("KeyV", { commands: ["paste"] });
  await page.keyboard.up("Control");
  const held = await editorText(page);
  lib.check(held === text, `pasted ${text.length} characters, the editor holds ${held.length}: ` +
            `${JSON.stringify(held.slice(0, 80))}`);
}

async function errorText(page) {
  return page.$eval("#script-error", (element) => element.textContent);
}

// Waits until the message under the screen is `wanted` (a string, or a predicate).
async function waitForError(page, wanted, what, timeout = WAIT_MS) {
  const test = typeof wanted === "function" ? wanted : (text) => text === wanted;
  let last = null;
  return waitFor(async () => {
    last = await errorText(page);
    return test(last) ? last : undefined;
  }, () => `${what}: the message under the screen is ${JSON.stringify(last)}`, timeout);
}

// The page answers script calls, its hooks are in place and nothing failed in it.
async function checkAlive(page, log, what) {
  const hooks = await page.evaluate(() => ["run", "share", "record", "examples", "script-error"]
    .filter((id) => !document.getElementById(id)).concat(document.querySelector(".cm-content") ? [] : ["editor"]));
  lib.check(hooks.length === 0, `${what}: the page lost ${hooks.join(", ")}`);
  const failed = log.filter((line) => line.startsWith("page error"));
  lib.check(failed.length === 0, `${what}: the page failed:\n${failed.join("\n")}`);
}

// ---- Pages, the browser and its request log ---------------------------------------------------

// Opens the playground at `address` in `context` (a browser or browser context) and waits for
// its editor and screen. Logs the page's console to `log` and every request it makes.
// Every request of every page opened, for runPlayground's check.
const requestLog = [];

async function openPlayground(context, address, { log = [], requests = requestLog } = {}) {
  const page = await context.newPage();
  await page.setViewport({ width: 1700, height: 1000 });
  page.on("console", (message) => log.push(message.text()));
  page.on("pageerror", (error) => log.push(`page error: ${error.message}`));
  page.on("request", (request) => requests.push(request.url()));
  await page.goto(address, { waitUntil: "load" });
  await page.waitForSelector(".cm-content", { timeout: WAIT_MS });
  await page.waitForSelector("canvas", { timeout: WAIT_MS });
  return page;
}

// Serves every built page, the playground from a folder with a space in its name, starts
// Chromium unable to resolve any host name (only 127.0.0.1 is reached), and runs
// body({ browser, url, origin, artifacts }). Afterwards no request of a page opened by
// openPlayground may have gone to another origin.
function runPlayground(body) {
  if (spawnSync("sh", ["-c", "command -v convert && command -v identify"]).status !== 0) {
    console.log("playground tests skipped: ImageMagick's convert is missing (scripts/install_deps.sh installs it)");
    process.exit(77);
  }
  (async () => {
    const root = lib.pageDir("");
    lib.check(fs.existsSync(path.join(root, FOLDER, PAGE)), `${path.join(root, FOLDER, PAGE)} was not built`);
    const server = await lib.serve(root);
    const browser = await lib.launchBrowser(["--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"]);
    const requests = requestLog;
    const origin = new URL(server.url).origin;
    try {
      await allowClipboard(browser.defaultBrowserContext(), origin);
      await body({
        browser, origin, artifacts: lib.artifactsDir(),
        url: `${server.url}${encodeURIComponent(FOLDER)}/${PAGE}`,
      });
      const elsewhere = requests.filter((url) => !url.startsWith(`${origin}/`) && !/^(data|blob):/.test(url));
      lib.check(requests.length > 0, "the request log is empty");
      lib.check(elsewhere.length === 0, `the page asked another origin for:\n${elsewhere.join("\n")}`);
    } finally {
      await browser.close();
      server.close();
    }
  })().then(() => process.exit(0), (error) => {
    console.error(error && error.stack ? error.stack : String(error));
    process.exit(1);
  });
}

// A valid script of exactly `bytes` bytes of UTF-8, most of them in two-byte characters, so
// that counting characters instead of bytes misses the limit.
function scriptOfSize(bytes, name) {
  const head = `-- NAME: ${name}\nfunction draw() renderer.clear() renderer.text(10, 10, "${name}", true) end\n-- `;
  const filler = bytes - Buffer.byteLength(head) - 1;
  const wide = Math.floor(filler / 2);
  return `${head}${"\u00e9".repeat(wide)}${"x".repeat(filler - 2 * wide)}\n`;
}

// ---- kelvo_run ----------------------------------------------------------------------------------

// Plays `script` (text, written as UTF-8; or a Buffer) in kelvo_run as GAME `name` from a fresh
// folder: events[i] (a { touch: [x, y] } or { key: "Space" | "Enter" }) at frame 1 + (i + 1) *
// every, a shot of frame 1 and of each event's frame; `every` frames more after the last
// event, unless `frames` says how many in all. Returns { status, errors (its standard error
// lines but the summary), pictures (pictures[i]: the frame after i events), gif (the file, if
// asked) }.
const KEY_EVENTS = { Space: "key0", Enter: "key1", Escape: "escape" };

function kelvoRun(script, { events = [], every = 1, seed, name = "game.lua", frames, gif = false, keep } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-playground-run-"));
  try {
    const file = path.join(dir, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, script);
    const input = ["1 shot shot_0.png"];
    events.forEach((event, i) => {
      const frame = 1 + (i + 1) * every;
      input.push(event.key ? `${frame} ${KEY_EVENTS[event.key]}` : `${frame} touch ${event.touch[0]} ${event.touch[1]}`);
      input.push(`${frame} shot shot_${i + 1}.png`);
    });
    fs.writeFileSync(path.join(dir, "input.txt"), input.join("\n") + "\n");
    const args = ["--quiet", "--input", "input.txt", "--frames", String(frames || 1 + events.length * every + (every > 1 ? every : 0))];
    if (seed !== undefined) args.push("--seed", String(seed));
    if (gif) args.push("--gif", "run.gif");
    args.push(name);
    const result = spawnSync(process.env.KELVO_RUN, args, { cwd: dir, encoding: "utf8" });
    if (result.error) throw result.error;
    const errors = result.stderr.split("\n").filter((line) => line && !line.startsWith("kelvo_run: "));
    const pictures = [];
    for (let i = 0; i <= events.length; ++i) {
      const shot = path.join(dir, `shot_${i}.png`);
      if (!fs.existsSync(shot)) break;
      const kept = keep ? path.join(keep, `kelvo_run_${i}.png`) : shot;
      if (keep) fs.copyFileSync(shot, kept);
      pictures.push({ bits: pictureOfPng(shot), file: keep ? kept : null });
    }
    let gifFile = null;
    if (gif) {
      gifFile = path.join(keep || os.tmpdir(), `kelvo_run_${process.pid}.gif`);
      fs.copyFileSync(path.join(dir, "run.gif"), gifFile);
    }
    return { status: result.status, errors, pictures, gif: gifFile, stderr: result.stderr };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The line number an error message names ([string "game.lua"]:3: ...), or null.
function lineNumberIn(message) {
  const match = /\]:(\d+):/.exec(message);
  return match ? Number(match[1]) : null;
}

// Sends `event` to the page's device as kelvo_run gets it.
async function perform(page, event) {
  if (event.key) await page.keyboard.press(event.key);
  else await pressScreen(page, event.touch[0], event.touch[1]);
}

module.exports = {
  FOLDER, PAGE, WAIT_MS, SHIPPED, SCRIPT_LIMIT, sleep, waitFor, scriptPathIn, decodeFrames,
  imageSize, bitsOf, pictureOfPng, screen, differences, waitForScreen, waitForChange,
  pixelCentre, pressScreen, editorText, markedLines, focusEditor, withControl, clearEditor,
  typeScript, allowClipboard, pasteScript, errorText, waitForError, checkAlive, openPlayground, runPlayground,
  scriptOfSize, kelvoRun, lineNumberIn, perform,
};
