// A script that never returns from update: the budget ends it with the usual error, the page
// shows the error below the canvas and stays alive, and Escape brings the menu back.
"use strict";
const lib = require("./lib");

const ERROR = "script ran longer than 1 second";

async function pixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById("screen");
    return Array.from(canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data);
  });
}

lib.runWithPage("endless", async ({ browser, url }) => {
  const log = [];
  const page = await lib.openPage(browser, url, { clock: lib.installManualClock, log });
  await lib.step(page);
  const menu = await pixels(page);
  const errorText = () => page.$eval("#error", (element) => element.textContent);
  lib.check((await errorText()) === "", "an error is shown before any script ran");

  await page.keyboard.press("Enter");  // starts the only script, "Endless Loop"
  await lib.step(page);
  lib.check(JSON.stringify(await pixels(page)) !== JSON.stringify(menu), "the script did not start");

  await page.keyboard.press("Space");  // update never returns
  const started = Date.now();
  await lib.step(page);
  const took = Date.now() - started;
  const shown = await errorText();
  lib.check(shown.includes(ERROR), `the page shows "${shown}", not the time-budget error`);
  lib.check(shown.startsWith('LuaGame Error [update]: [string "games/lua_examples/endless.lua"]:5:'),
            `the error does not name the callback and script: "${shown}"`);
  lib.check(log.some((line) => line.startsWith("LuaGame Error [update]:") && line.includes(ERROR)),
            `the console lacks the error line:\n${log.join("\n")}`);
  // The budget is a second of wall time; thirty leave room for a busy machine.
  lib.check(took < 30000, `the endless loop held the page for ${took} ms`);

  await lib.step(page);  // the game lives on, inert until Escape
  await page.keyboard.press("Escape");
  await lib.step(page);
  lib.check(JSON.stringify(await pixels(page)) === JSON.stringify(menu),
            "Escape did not bring back the menu as it was first drawn");
  lib.check((await errorText()).includes(ERROR), "the last error is no longer shown");
  lib.check(!log.some((line) => line.startsWith("page error")), `the page failed:\n${log.join("\n")}`);
});
