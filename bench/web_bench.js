// Frame cost and start-up time of the web page in headless Chromium (a benchmark, not a test).
//   node bench/web_bench.js PAGE_DIR   (scripts/bench_web.sh builds the page and runs this)
// Reports the time from navigation to the end of the first frame, as a real display refresh
// drives it, and the mean and worst cost of a whole refresh (the frame step, the conversion to
// RGBA and the canvas upload) for the menu and for each shipped game, frames run back to back
// on a simulated clock.
"use strict";
const lib = require("../tests/web/lib");

const LOADS = 5;
const FRAMES = 1200;

// Installed before the page loads: notes when the first refresh that ran a frame ended.
function noteFirstFrame() {
  const real = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => real((time) => {
    callback(time);
    if (window.kelvoFirstFrame === undefined && typeof Module !== "undefined" &&
        Module._kelvo_frame_count && Module._kelvo_frame_count() > 0)
      window.kelvoFirstFrame = performance.now();
  });
}

async function firstFrameTimes(browser, url) {
  const times = [];
  for (let n = 0; n < LOADS; ++n) {
    const page = await lib.openPage(browser, url, { clock: noteFirstFrame });
    await page.waitForFunction(() => window.kelvoFirstFrame !== undefined);
    times.push(await page.evaluate(() => window.kelvoFirstFrame));
    await page.close();
  }
  return times.sort((a, b) => a - b);
}

// Runs `count` frames back to back, one refresh each. The mean is taken over the whole run,
// since the browser's clock is coarse (0.1 ms); the worst is the slowest single refresh.
async function frameCosts(page, count) {
  const run = await page.evaluate((count, ms) => {
    const frames = Module._kelvo_frame_count();
    let worst = 0, at = 0;
    const begin = performance.now();
    for (let n = 0; n < count; ++n) {
      const start = performance.now();
      window.kelvoStep(ms);
      const cost = performance.now() - start;
      if (cost > worst) { worst = cost; at = n + 1; }
    }
    return { total: performance.now() - begin, worst, at, frames: Module._kelvo_frame_count() - frames };
  }, count, lib.FRAME_MS);
  lib.check(run.frames === count, `${run.frames} frames ran, not ${count}`);
  return { mean: run.total / count, worst: run.worst, at: run.at };
}

(async () => {
  const server = await lib.serve(process.argv[2]);
  const browser = await lib.launchBrowser();
  try {
    const times = await firstFrameTimes(browser, server.url);
    console.log(`first frame after navigation: median ${times[LOADS >> 1].toFixed(0)} ms, ` +
                `worst ${times[LOADS - 1].toFixed(0)} ms (${LOADS} loads)`);

    const log = [];
    const page = await lib.openPage(browser, server.url, { clock: lib.installManualClock, log });
    const games = log.filter((line) => line.startsWith("Registered game: "))
      .map((line) => line.slice("Registered game: ".length).split(" - ")[0]);
    const rows = [["menu", await frameCosts(page, FRAMES)]];
    // Each game: started from the menu with Space (rows down) and Enter, woken with a touch in
    // the middle and Space, then run.
    for (let row = 0; row < games.length; ++row) {
      for (let n = 0; n < row; ++n) {
        await page.keyboard.press("Space");
        await lib.step(page);
      }
      await page.keyboard.press("Enter");
      await lib.step(page);
      const middle = await lib.pixelCentre(page, lib.WIDTH / 2, lib.HEIGHT / 2);
      await page.mouse.click(middle.x, middle.y);
      await lib.step(page);
      await page.keyboard.press("Space");
      rows.push([games[row], await frameCosts(page, FRAMES)]);
      await page.keyboard.press("Escape");
      await lib.step(page);
    }
    const width = Math.max(...rows.map(([name]) => name.length));
    for (const [name, s] of rows) {
      console.log(`${name.padEnd(width)}  mean ${s.mean.toFixed(3)} ms  worst ${s.worst.toFixed(3)} ms ` +
                  `(frame ${s.at} of ${FRAMES})`);
    }
    const busiest = rows.slice(1).reduce((a, b) => (b[1].mean > a[1].mean ? b : a));
    console.log(`busiest game: ${busiest[0]}`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
