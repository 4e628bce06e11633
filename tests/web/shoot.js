// Writes a screenshot of the page: node shoot.js PAGE_DIR OUT.png
"use strict";
const lib = require("./lib");
(async () => {
  const [dir, out] = process.argv.slice(2);
  const server = await lib.serve(dir);
  const browser = await lib.launchBrowser();
  try {
    const log = [];
    const page = await lib.openPage(browser, server.url, { log });
    await new Promise((r) => setTimeout(r, 500));
    await page.screenshot({ path: out });
    console.log(log.join("\n"));
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
