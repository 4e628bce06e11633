// Space, Enter and Escape act as soon as the page is open, with no click first, and the page
// keeps them (Space does not scroll it); other keys are left to the browser.
"use strict";
const lib = require("./lib");

lib.runWithPage("sketch", async ({ browser, url }) => {
  const page = await lib.openPage(browser, url, { clock: lib.installManualClock });
  await page.setViewport({ width: 1000, height: 400 });  // short enough to scroll
  const picture = () => page.evaluate(() => document.getElementById("screen").toDataURL());
  await page.evaluate(() => {
    window.keysSeen = [];
    window.addEventListener("keydown", (e) => window.keysSeen.push([e.key, e.defaultPrevented]));
  });
  await lib.step(page);
  const menu = await picture();

  await page.keyboard.press("Space");
  await lib.step(page);
  lib.check((await picture()) !== menu, "Space without a click did not move the menu's highlight");
  lib.check((await page.evaluate(() => window.scrollY)) === 0, "Space scrolled the page");

  const others = ["a", "ArrowDown", "PageDown", "Tab"];
  for (const key of ["Enter", "Escape", ...others]) await page.keyboard.press(key);
  const seen = await page.evaluate(() => window.keysSeen);
  const want = [[" ", true], ["Enter", true], ["Escape", true], ...others.map((key) => [key, false])];
  lib.check(JSON.stringify(seen) === JSON.stringify(want),
            `keys and whether the page kept them: ${JSON.stringify(seen)}`);
});
