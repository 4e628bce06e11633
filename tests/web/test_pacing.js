// The device runs about 60 frames a second whatever the display's refresh rate: the page's
// requestAnimationFrame is replaced before it loads by a simulated display clock.
"use strict";
const lib = require("./lib");

const SECONDS = 3;

lib.runWithPage("sketch", async ({ browser, url }) => {
  const page = await lib.openPage(browser, url, { clock: lib.installManualClock });
  const frames = () => page.evaluate(() => Module._kelvo_frame_count());
  // Refreshes at `hertz` for `seconds` of simulated time; the frames they ran.
  const refresh = async (hertz, seconds) => {
    const before = await frames();
    await page.evaluate((hertz, count) => {
      for (let n = 0; n < count; ++n) window.kelvoStep(1000 / hertz);
    }, hertz, Math.round(hertz * seconds));
    return (await frames()) - before;
  };

  lib.check((await refresh(144, 0)) === 0, "frames ran before the first refresh");
  await page.evaluate(() => window.kelvoStep(0));
  lib.check((await frames()) === 1, "the first refresh did not run exactly one frame");
  for (const hertz of [144, 60, 30, 240, 75, 59.94, 120]) {
    const ran = await refresh(hertz, SECONDS);
    lib.check(Math.abs(ran - 60 * SECONDS) <= 1,
              `${ran} frames in ${SECONDS} simulated seconds at ${hertz} Hz`);
  }
  // A display that stalls (a hidden page): a few frames catch up, the rest are dropped.
  const caughtUp = await refresh(0.2, 5);
  lib.check(caughtUp >= 1 && caughtUp <= 4, `${caughtUp} frames after a 5 s stall`);
  lib.check(Math.abs((await refresh(144, 1)) - 60) <= 1, "the pace after the stall is not 60");

  // Nothing but the display's refresh runs frames.
  const still = await frames();
  await new Promise((resolve) => setTimeout(resolve, 300));
  lib.check((await frames()) === still, "frames ran without a refresh");
});
