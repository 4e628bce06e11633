// A press anywhere on the canvas is a touch at the device pixel under it, whatever size the page
// shows the canvas at and wherever it lies, also at a fraction of a CSS pixel: the middle of every
// device pixel shown at least one CSS pixel large, the first CSS pixel and the last one (never
// one past the screen). The menu logs where each touch landed; no press lands on a menu row.
"use strict";
const lib = require("./lib");

// The canvas' CSS size and how far it is moved from its place.
const LAYOUTS = [
  [800, 600, 0], [400, 300, 0], [500, 375, 0], [1000, 750, 0], [801, 601, 0.5],
  [800, 600, 0.5], [533.5, 400.5, 0.5], [533.7, 400.7, 0.3], [450.3, 337.9, 0.7],
];
// Pixels away from the rows, which would start a game.
const PIXELS = [[0, 0], [1, 1], [2, 3], [123, 20], [398, 298], [399, 299], [250, 280]];

lib.runWithPage("sketch", async ({ browser, url }) => {
  const log = [];
  const page = await lib.openPage(browser, url, { clock: lib.installManualClock, log });
  await page.setViewport({ width: 1200, height: 900 });
  await lib.step(page);
  const touchAt = async (x, y) => {
    log.length = 0;
    await page.mouse.click(x, y);
    await lib.step(page);
    const lines = log.filter((line) => line.startsWith("Touch at "));
    return lines.length === 1 ? lines[0].replace(/^Touch at \((\d+),(\d+)\).*$/, "$1,$2") : lines.join("|");
  };
  const wrong = [];
  for (const [width, height, shift] of LAYOUTS) {
    await page.evaluate((width, height, shift) => {
      const style = document.getElementById("screen").style;
      style.width = `${width}px`;
      style.height = `${height}px`;
      style.transform = `translate(${shift}px, ${shift}px)`;
    }, width, height, shift);
    const box = await page.evaluate(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    });
    const presses = [
      [box.left + 0.01, box.top + 0.01, "0,0"],
      [box.right - 0.01, box.bottom - 0.01, `${lib.WIDTH - 1},${lib.HEIGHT - 1}`],
    ];
    for (const [x, y] of PIXELS) {
      const at = await lib.pixelCentre(page, x, y);
      presses.push([at.x, at.y, `${x},${y}`]);
    }
    for (const [x, y, want] of presses) {
      const got = await touchAt(x, y);
      if (got !== want) wrong.push(`${width}x${height}+${shift}: at ${x.toFixed(2)},${y.toFixed(2)} ` +
                                   `touched ${got}, not ${want}`);
    }
  }
  lib.check(wrong.length === 0, wrong.join("\n"));
});
