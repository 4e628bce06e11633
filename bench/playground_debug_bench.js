// The playground's debugger in headless Chromium (a benchmark, not a test).
//   node bench/playground_debug_bench.js PAGE_DIR   (scripts/bench_web.sh builds the page)
// Reports the device's frames a second running bench/dap_busy.lua with one breakpoint on a line
// never reached; how long a step takes, from the click to its line marked; and how long going
// back over KELVO_BENCH_FRAMES frames (default 3600, a minute of the device's time, which the
// run takes to reach) takes with the timeline, step back and reverse continue.
"use strict";
const fs = require("fs");
const path = require("path");
const lib = require("../tests/web/lib");

const BUSY = fs.readFileSync(path.join(__dirname, "dap_busy.lua"), "utf8");
const NEVER_REACHED = BUSY.split("\n").findIndex((line) => line.includes("a breakpoint here is never reached")) + 1;
const FRAMES = Number(process.env.KELVO_BENCH_FRAMES || 3600);
const MEASURE_MS = 5000;
const STEPS = 20;

// The script that counts frames for the trip back: a stop in frame 1 and in frame FRAMES + 1.
const COUNTER = [
  "local frames = 0",
  "function draw()",
  "  frames = frames + 1",
  "  renderer.clear()",
  '  renderer.text(10, 10, "F" .. frames, true)',
  "end",
  "",
].join("\n");

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// Milliseconds from `action` (run in the page) to the next stop shown.
async function timeToStop(page, action) {
  return page.evaluate(async (code) => {
    const stopped = window.kelvoPlayground.debug.nextStop();
    const started = performance.now();
    // eslint-disable-next-line no-new-func
    await new Function(code)();
    const state = await stopped;
    return { ms: performance.now() - started, state };
  }, action);
}

async function runWith(page, script, breakpoints) {
  await page.evaluate((text) => window.kelvoPlayground.setText(text), script);
  await page.evaluate((list) => window.kelvoPlayground.debug.setBreakpoints(list), breakpoints);
}

(async () => {
  const dir = process.argv[2];
  const server = await lib.serve(dir);
  const browser = await lib.launchBrowser();
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1700, height: 1000 });
    await page.goto(`${server.url}playground.html`, { waitUntil: "load" });
    await page.evaluate(() => window.kelvoPlayground.started);
    lib.check(await page.evaluate(() => window.kelvoPlayground.debug.available()), "no debugger on the page");

    // Frames a second, an unreached breakpoint set.
    await runWith(page, BUSY, [{ line: NEVER_REACHED }]);
    await page.click("#run");
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const rate = await page.evaluate((ms) => new Promise((resolve) => {
      const first = window.kelvoPlayground.framesRun();
      const started = performance.now();
      setTimeout(() => resolve((window.kelvoPlayground.framesRun() - first) * 1000 / (performance.now() - started)), ms);
    }), MEASURE_MS);
    console.log(`busy script, one breakpoint never reached: ${rate.toFixed(1)} frames a second`);

    // A step: from the click to the line marked.
    await runWith(page, COUNTER, [{ line: 3, condition: `frames == 0 or frames == ${FRAMES}` }]);
    const first = await timeToStop(page, 'document.getElementById("run").click()');
    lib.check(first.state.frame === 1, `the first stop is in frame ${first.state.frame}`);
    const steps = [];
    for (let n = 0; n < STEPS; ++n) {
      steps.push((await timeToStop(page, 'document.getElementById("debug-next").click()')).ms);
    }
    console.log(`a step to its line marked: median ${median(steps).toFixed(1)} ms, worst ${Math.max(...steps).toFixed(1)} ms (${STEPS} steps)`);

    // Back over FRAMES frames.
    const far = await timeToStop(page, 'document.getElementById("debug-continue").click()');
    lib.check(far.state.frame === FRAMES + 1, `the far stop is in frame ${far.state.frame}`);
    const trips = [
      ["the timeline to frame 1", "window.kelvoPlayground.debug.goToFrame(1)"],
      [`the timeline to frame ${FRAMES}`, `window.kelvoPlayground.debug.goToFrame(${FRAMES})`],
      [`the timeline forward to frame ${FRAMES + 1}`, `window.kelvoPlayground.debug.goToFrame(${FRAMES + 1})`],
      ["step back", 'document.getElementById("debug-step-back").click()'],
      ["reverse continue", 'document.getElementById("debug-reverse-continue").click()'],
    ];
    for (const [what, action] of trips) {
      const trip = await timeToStop(page, action);
      console.log(`${what}: ${trip.ms.toFixed(0)} ms (to frame ${trip.state.frame}, line ${trip.state.line})`);
    }
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
