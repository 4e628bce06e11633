// Writes a screenshot of the page as it first shows: node tests/web/shoot.js PAGE_DIR OUT.png
// (the README's picture: NODE_PATH=build-web/node/node_modules, the page from build_web.sh);
// with `playground` after them, of the playground with its first example run; with `debugger`,
// of the playground stopped at a breakpoint in that example's draw, the variables shown.
"use strict";
const lib = require("./lib");

(async () => {
  const [dir, out, which] = process.argv.slice(2);
  const server = await lib.serve(dir);
  const browser = await lib.launchBrowser();
  try {
    if (which === "debugger") {
      const page = await browser.newPage();
      await page.setViewport({ width: 1600, height: 1120 });
      await page.goto(`${server.url}playground.html`, { waitUntil: "load" });
      await page.evaluate(() => window.kelvoPlayground.started);
      const line = await page.evaluate(() => window.kelvoPlayground.text().split("\n")
        .findIndex((text) => /^function draw\(/.test(text)) + 2);
      // Some frames first, so that the timeline has a way to go back.
      await page.waitForFunction(() => window.kelvoPlayground.framesDrawn() > 90);
      await page.evaluate((at) => {
        const stopped = window.kelvoPlayground.debug.nextStop();
        window.kelvoPlayground.debug.setBreakpoints([{ line: at }]);
        return stopped;
      }, line);
      await page.screenshot({ path: out });
      return;
    }
    if (which === "playground") {
      const page = await browser.newPage();
      await page.setViewport({ width: 1440, height: 720 });
      // On the display's own clock: the editor lays itself out at display refreshes.
      await page.goto(`${server.url}playground.html`, { waitUntil: "load" });
      await page.evaluate(() => window.kelvoPlayground.started);
      await page.waitForFunction(() => window.kelvoPlayground.framesDrawn() > 10);
      await page.screenshot({ path: out });
      return;
    }
    const page = await lib.openPage(browser, server.url, { clock: lib.installManualClock });
    await page.setViewport({ width: 880, height: 600 });
    await lib.step(page);
    await page.screenshot({ path: out, fullPage: true });
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
