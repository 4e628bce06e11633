// Writes a screenshot of the page as it first shows: node tests/web/shoot.js PAGE_DIR OUT.png
// (the README's picture: NODE_PATH=build-web/node/node_modules, the page from build_web.sh).
"use strict";
const lib = require("./lib");

(async () => {
  const [dir, out] = process.argv.slice(2);
  const server = await lib.serve(dir);
  const browser = await lib.launchBrowser();
  try {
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
