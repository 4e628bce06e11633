// Shared by the web page's tests, benchmark and screenshot: serves a built page, starts the
// system's Chromium headless and opens the page in it.
"use strict";
const { spawn, execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");

const WIDTH = 400;
const HEIGHT = 300;
const FRAME_MS = 1000 / 60;
// Puppeteer gives up on a browser, a page load or a wait after 30 s; a busy machine may need
// more, and the ctest entry's TIMEOUT bounds a test anyway.
const WAIT_MS = 100000;
// How often a wait for the page looks again.
const POLL_MS = 50;

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

// A static server of `dir` on a free local port; resolves to { url, close }. Its pages are
// cross-origin isolated (as the playground's debugger needs) unless `isolated` is false.
function serve(dir, { isolated = true } = {}) {
  return new Promise((resolve, reject) => {
    const args = ["-u", path.join(__dirname, "serve.py")].concat(isolated ? ["--isolated"] : []);
    const server = spawn("python3", args, {
      cwd: dir,
      stdio: ["ignore", "pipe", "pipe"],
    });
    let seen = "";
    const onData = (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (!match) return;
      server.stdout.off("data", onData);
      server.stdout.resume();
      server.stderr.resume();
      resolve({
        url: `http://127.0.0.1:${match[1]}/`,
        close: () => server.kill(),
      });
    };
    server.stdout.setEncoding("utf8");
    server.stdout.on("data", onData);
    server.on("error", reject);
    server.on("exit", (code) => reject(new Error(`http.server exited (${code}): ${seen}`)));
  });
}

// `extraArgs`: more of Chromium's switches.
async function launchBrowser(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    // A page Chromium thinks is in the background gets its timers throttled and its renderer
    // a lower priority, which a busy machine then starves: every page here is in the front.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  // Chromium refuses to start its sandbox as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    ignoreDefaultArgs: true,
    args,
    timeout: WAIT_MS,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Replaces requestAnimationFrame before the page's own scripts run: callbacks wait until
// window.kelvoStep(ms) advances a simulated clock by ms and calls them with its time.
function installManualClock() {
  let queue = [];
  let now = 0;
  window.requestAnimationFrame = (callback) => {
    queue.push(callback);
    return queue.length;
  };
  window.kelvoStep = (ms) => {
    now += ms;
    const due = queue;
    queue = [];
    for (const callback of due) callback(now);
    return now;
  };
  window.kelvoWaiting = () => queue.length;
}

// Opens the page; `clock` (a function run before the page's scripts) replaces its refresh.
// Resolves once the page has asked for its first refresh.
async function openPage(browser, url, { clock = null, log = [] } = {}) {
  const page = await browser.newPage();
  page.setDefaultTimeout(WAIT_MS);
  await page.setViewport({ width: 1000, height: 800 });
  page.on("console", (message) => log.push(message.text()));
  page.on("pageerror", (error) => log.push(`page error: ${error.message}`));
  if (clock) await page.evaluateOnNewDocument(clock);
  await page.goto(url, { waitUntil: "load" });
  // Puppeteer looks again on the page's requestAnimationFrame unless told otherwise, and the
  // manual clock holds that until the test steps it: a page not started at the first look (on a
  // busy machine) would never be looked at again. These waits look on a timer.
  const started = { polling: POLL_MS };
  try {
    await page.waitForFunction(() => typeof Module !== "undefined" && Module.calledRun === true, started);
    if (clock === installManualClock) await page.waitForFunction(() => window.kelvoWaiting() > 0, started);
  } catch (error) {
    throw new Error(`${url} did not start: ${error.message}\nits console:\n${log.join("\n")}`);
  }
  return page;
}

// The canvas as a PNG file, as the browser encodes it.
async function canvasPng(page, file) {
  const url = await page.evaluate(() => document.getElementById("screen").toDataURL("image/png"));
  fs.writeFileSync(file, Buffer.from(url.slice(url.indexOf(",") + 1), "base64"));
}

// Page coordinates of the middle of framebuffer pixel (x, y), the canvas shown at any size.
async function pixelCentre(page, x, y) {
  const box = await page.evaluate(() => {
    const rect = document.getElementById("screen").getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
  });
  return {
    x: box.left + ((x + 0.5) * box.width) / WIDTH,
    y: box.top + ((y + 0.5) * box.height) / HEIGHT,
  };
}

// Runs one frame under the manual clock and checks that exactly one ran.
async function step(page) {
  const before = await page.evaluate(() => Module._kelvo_frame_count());
  await page.evaluate((ms) => window.kelvoStep(ms), FRAME_MS);
  const after = await page.evaluate(() => Module._kelvo_frame_count());
  if (after !== before + 1) throw new Error(`a step ran ${after - before} frames, not 1`);
  return after;
}

// Where a test's pages come from and where it leaves what it saw.
function pageDir(name) {
  const root = process.env.KELVO_WEB_PAGES;
  if (!root) throw new Error("KELVO_WEB_PAGES is not set (run the tests from ctest)");
  return path.join(root, name);
}

function artifactsDir() {
  const dir = process.env.KELVO_ARTIFACTS || fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-web-"));
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// Serves the page `name`, starts the browser, runs `body({ browser, url })`, cleans up, and
// turns a failure into exit status 1 with its message.
function runWithPage(name, body) {
  (async () => {
    const server = await serve(pageDir(name));
    const browser = await launchBrowser();
    try {
      await body({ browser, url: server.url });
    } finally {
      await browser.close();
      server.close();
    }
  })().then(
    () => process.exit(0),
    (error) => {
      console.error(error && error.stack ? error.stack : String(error));
      process.exit(1);
    });
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

module.exports = {
  WIDTH, HEIGHT, FRAME_MS, WAIT_MS, serve, launchBrowser, installManualClock, openPage, canvasPng,
  pixelCentre, step, pageDir, artifactsDir, runWithPage, check,
};
