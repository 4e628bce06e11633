// The playground served without cross-origin isolation (no SharedArrayBuffer for the debugger's
// mailbox): scripts run as before, without the debugger, and the pane says what it needs.
"use strict";
const path = require("path");
const lib = require("./lib");
const pg = require("./playground_lib");

(async () => {
  const server = await lib.serve(lib.pageDir(pg.FOLDER), { isolated: false });
  const browser = await lib.launchBrowser();
  const log = [];
  try {
    const page = await pg.openPlayground(browser, `${server.url}${path.basename(pg.PAGE)}`, { log });
    await page.evaluate(() => window.kelvoPlayground.started);
    lib.check(!(await page.evaluate(() => window.kelvoPlayground.debug.available())),
              "the page has a debugger without cross-origin isolation");
    const before = await page.evaluate(() => window.kelvoPlayground.framesDrawn());
    await pg.waitFor(async () => ((await page.evaluate(() => window.kelvoPlayground.framesDrawn())) > before + 10 ? true : undefined),
                     () => "the script does not run");
    const status = await page.$eval("#debug-status", (element) => element.textContent);
    lib.check(/cross-origin isolated/.test(status), `the pane says ${JSON.stringify(status)}`);
    await pg.checkAlive(page, log, "without the debugger");
  } finally {
    await browser.close();
    server.close();
  }
})().then(() => process.exit(0), (error) => {
  console.error(error && error.stack ? error.stack : String(error));
  process.exit(1);
});
