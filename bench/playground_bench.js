// Size and speed of the playground page in headless Chromium (a benchmark, not a test).
//   node bench/playground_bench.js PAGE_DIR   (scripts/bench_web.sh builds the page and runs this)
// Reports the playground's files together against their 2 MiB budget, the time from
// navigation to the device's first picture, and how long Run takes for a 64 KiB script: from
// the click to the new script's first picture drawn.
"use strict";
const fs = require("fs");
const path = require("path");
const lib = require("../tests/web/lib");

const BUDGET = 2 * 1024 * 1024;
const LOADS = 5;
const RUNS = 10;
const SCRIPT_BYTES = 65536;

// A script of exactly SCRIPT_BYTES that loads: many small functions, then padding.
function largestScript() {
  const lines = ["function draw() renderer.clear() renderer.text(10, 10, '64 KiB') end"];
  let size = lines[0].length + 1;
  for (let n = 0; ; ++n) {
    const line = `function f${n}(x) return x + ${n} end`;
    if (size + line.length + 1 > SCRIPT_BYTES - 16) break;
    lines.push(line);
    size += line.length + 1;
  }
  const text = lines.join("\n") + "\n";
  return text + "--" + "-".repeat(SCRIPT_BYTES - text.length - 3) + "\n";
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

async function firstFrameTimes(browser, url) {
  const times = [];
  for (let n = 0; n < LOADS; ++n) {
    const page = await browser.newPage();
    await page.goto(url, { waitUntil: "load" });
    await page.waitForFunction(() => window.kelvoPlayground.firstFrameAt() !== null);
    times.push(await page.evaluate(() => window.kelvoPlayground.firstFrameAt()));
    await page.close();
  }
  return times;
}

async function runTimes(browser, url) {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: "load" });
  await page.evaluate(() => window.kelvoPlayground.started);
  const script = largestScript();
  lib.check(Buffer.byteLength(script) === SCRIPT_BYTES, "the script is not 64 KiB");
  await page.evaluate((text) => window.kelvoPlayground.setText(text), script);
  const times = [];
  for (let n = 0; n < RUNS; ++n) {
    await page.evaluate(() => window.kelvoPlayground.idle());
    times.push(await page.evaluate(() => new Promise((resolve) => {
      const clicked = performance.now();
      document.getElementById("run").click();
      const wait = () => {
        const at = window.kelvoPlayground.lastRunFrameAt();
        if (at !== null && at > clicked) resolve(at - clicked);
        else setTimeout(wait, 1);
      };
      wait();
    })));
  }
  const error = await page.$eval("#script-error", (element) => element.textContent);
  lib.check(error === "", `the 64 KiB script failed: ${error}`);
  await page.close();
  return times;
}

(async () => {
  const dir = process.argv[2];
  const files = fs.readdirSync(dir).filter((name) => name.startsWith("playground"));
  const total = files.reduce((sum, name) => sum + fs.statSync(path.join(dir, name)).size, 0);
  console.log(`playground files: ${total} bytes of ${BUDGET} (${files.sort().join(", ")})`);
  const server = await lib.serve(dir);
  const browser = await lib.launchBrowser();
  try {
    const url = `${server.url}playground.html`;
    const first = await firstFrameTimes(browser, url);
    console.log(`first picture after navigation: median ${median(first).toFixed(0)} ms, ` +
                `worst ${Math.max(...first).toFixed(0)} ms (${LOADS} loads)`);
    const runs = await runTimes(browser, url);
    console.log(`Run of a 64 KiB script to its first picture: median ${median(runs).toFixed(1)} ms, ` +
                `worst ${Math.max(...runs).toFixed(1)} ms (${RUNS} runs)`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
