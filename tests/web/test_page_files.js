// The player page built from the shipped examples is three files, at most 1.5 MB in all, that
// work from any folder of a static server, and its menu lists every shipped script. Missing a
// file, it says so. Beside it lie only the playground's files, each named playground*.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const lib = require("./lib");

const LIMIT = 1.5e6;

(async () => {
  const dir = lib.pageDir("shipped");
  const all = fs.readdirSync(dir).sort();
  const files = all.filter((file) => !file.startsWith("playground"));
  lib.check(JSON.stringify(files) === JSON.stringify(["index.html", "index.js", "index.wasm"]),
            `the page is ${files.join(", ")}`);
  lib.check(all.includes("playground.html"), `no playground.html beside the page: ${all.join(", ")}`);
  const total = files.reduce((sum, file) => sum + fs.statSync(path.join(dir, file)).size, 0);
  lib.check(total <= LIMIT, `the page is ${total} bytes, more than ${LIMIT}`);

  // Served from one folder up, so that the page is found below the server's root.
  const server = await lib.serve(path.dirname(dir));
  const browser = await lib.launchBrowser();
  try {
    const log = [];
    const page = await lib.openPage(browser, `${server.url}${path.basename(dir)}/`, { log });
    await page.waitForFunction(() => Module._kelvo_frame_count() > 0);
    const shipped = fs.readdirSync(path.join(__dirname, "../../games/lua_examples"))
      .filter((name) => name.endsWith(".lua")).sort();
    const found = log.filter((line) => line.startsWith("LuaGameLoader: Found ") && line.includes(".lua"))
      .map((line) => line.split(" ")[2]).sort();
    lib.check(JSON.stringify(found) === JSON.stringify(shipped),
              `the page's discovery found ${found.join(", ")}; shipped are ${shipped.join(", ")}`);
    lib.check(log.includes("LuaGameLoader: Found directory: games/lua_examples"),
              `discovery did not use games/lua_examples:\n${log.join("\n")}`);
    lib.check(!log.some((line) => /page error|Failed to load resource/.test(line)),
              `the page failed:\n${log.join("\n")}`);
    await page.close();

    // Without its index.wasm the page says below the canvas that the device stopped.
    const broken = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-web-broken-"));
    try {
      for (const file of ["index.html", "index.js"])
        fs.copyFileSync(path.join(dir, file), path.join(broken, file));
      const half = await lib.serve(broken);
      try {
        const lonely = await browser.newPage();
        lonely.setDefaultTimeout(lib.WAIT_MS);
        await lonely.goto(half.url, { waitUntil: "load" });
        await lonely.waitForFunction(() => document.getElementById("error").textContent !== "");
        const shown = await lonely.$eval("#error", (element) => element.textContent);
        lib.check(shown.startsWith("The device stopped: "), `without index.wasm the page shows "${shown}"`);
      } finally {
        half.close();
      }
    } finally {
      fs.rmSync(broken, { recursive: true, force: true });
    }
  } finally {
    await browser.close();
    server.close();
  }
})().then(() => process.exit(0), (error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
