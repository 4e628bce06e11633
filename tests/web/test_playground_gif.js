// The playground's GIF: Record GIF records from its press to the second press (its label
// counting the seconds meanwhile) and offers NAME.gif (NAME from the header, other characters
// than letters, digits, - and _ made _; game.gif without one), which decodes to the same
// pictures as kelvo_run --gif for the same script, seed and input, in the same order.
"use strict";
const fs = require("fs");
const path = require("path");
const lib = require("./lib");
const pg = require("./playground_lib");

const SEED = 9;
const NAMED = [
  "-- NAME: Dice & Dots 2",
  "local roll = math.random(1, 6)",
  "local presses = 0",
  "function update(e)",
  "  if e.type == INPUT.TOUCH_DOWN or e.type == INPUT.BUTTON_0 or e.type == INPUT.BUTTON_1 then",
  "    presses = presses + 1",
  "    roll = math.random(1, 6)",
  "  end",
  "end",
  "function draw()",
  "  renderer.clear()",
  '  renderer.text(10, 10, "ROLL " .. roll .. " PRESSES " .. presses, true)',
  "  for i = 1, roll do renderer.circle(50 * i, 150, 20, true, presses % 2 == 0) end",
  "end",
  "",
].join("\n");
const NAMED_FILE = "Dice___Dots_2.gif";
const EVENTS = [{ touch: [200, 150] }, { key: "Space" }, { key: "Enter" }];
// Frames between two events in kelvo_run's run: each picture lasts long enough to be stored.
const EVERY = 10;

const UNNAMED = 'function draw() renderer.clear() renderer.text(10, 10, "NO NAME", true) end\n';

// The GIF's frames as device pictures, each one once where the next repeats it.
function gifPictures(file) {
  const size = pg.imageSize(file);
  lib.check(size.width === lib.WIDTH && size.height === lib.HEIGHT,
            `${path.basename(file)} is ${size.width}x${size.height}, not the device's size at scale 1`);
  const pictures = [];
  for (const frame of pg.decodeFrames(file, size.width, size.height)) {
    const bits = pg.bitsOf(frame);
    if (pictures[pictures.length - 1] !== bits) pictures.push(bits);
  }
  return pictures;
}

function comparePictures(page, run, what) {
  const described = (list) => list.map((bits) => {
    const at = run.indexOf(bits);
    return at >= 0 ? `kelvo_run's #${at}` : "unknown";
  }).join(", ");
  lib.check(page.length === run.length && page.every((bits, i) => bits === run[i]),
            `${what}: the page's GIF shows ${page.length} pictures (${described(page)}), ` +
            `kelvo_run's ${run.length}`);
}

async function recordLabel(page) {
  return page.$eval("#record", (button) => button.textContent.trim());
}

// Presses Record GIF, waits until its label has counted a second, runs `during`, presses it
// again and waits for the download. Returns { name, file }.
async function record(page, downloads, during) {
  lib.check((await recordLabel(page)) === "Record GIF", `the record button says "${await recordLabel(page)}"`);
  await page.click("#record");
  const first = await pg.waitFor(async () => {
    const label = await recordLabel(page);
    return label !== "Record GIF" && /\d/.test(label) ? label : undefined;
  }, () => "while recording, the record button's label shows no seconds");
  // The seconds count on, so frames are being recorded before anything happens.
  await pg.waitFor(async () => ((await recordLabel(page)) !== first ? true : undefined),
                   () => `the record button's label stays "${first}"`);
  await during();
  const count = downloads.done.length;
  await page.click("#record");
  const done = await pg.waitFor(async () => (downloads.done.length > count ? downloads.done[count] : undefined),
                                () => "no GIF was downloaded after the second press");
  let label = "";
  await pg.waitFor(async () => ((label = await recordLabel(page)) === "Record GIF" ? true : undefined),
                   () => `after recording the button says "${label}"`);
  return done;
}

pg.runPlayground(async ({ browser, url, artifacts }) => {
  // Downloads go to the artifacts folder; each completed one is { name, file }.
  const downloads = { begun: new Map(), done: [] };
  const cdp = await browser.target().createCDPSession();
  cdp.on("Browser.downloadWillBegin", (event) => downloads.begun.set(event.guid, event.suggestedFilename));
  cdp.on("Browser.downloadProgress", (event) => {
    if (event.state !== "completed") return;
    const name = downloads.begun.get(event.guid);
    downloads.done.push({ name, file: path.join(artifacts, name) });
  });
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: artifacts, eventsEnabled: true });

  const log = [];
  const page = await pg.openPlayground(browser, `${url}?seed=${SEED}`, { log });
  const run = pg.kelvoRun(NAMED, { events: EVENTS, every: EVERY, seed: SEED, gif: true, keep: artifacts });
  lib.check(run.status === 0, `kelvo_run failed:\n${run.stderr}`);
  const runPictures = gifPictures(run.gif);
  lib.check(runPictures.length === EVENTS.length + 1, `kelvo_run's GIF shows ${runPictures.length} pictures`);
  lib.check(pg.kelvoRun(NAMED, { seed: SEED + 1 }).pictures[0].bits !== run.pictures[0].bits,
            "the script's first frame does not show the seed");

  await pg.pasteScript(page, NAMED);
  await page.click("#run");
  await pg.waitForScreen(page, run.pictures[0], "the script's first frame", artifacts);
  const named = await record(page, downloads, async () => {
    for (let i = 0; i < EVENTS.length; ++i) {
      await pg.perform(page, EVENTS[i]);
      await pg.waitForScreen(page, run.pictures[i + 1], `the frame after event ${i + 1}`, artifacts);
    }
  });
  lib.check(named.name === NAMED_FILE, `the GIF is offered as "${named.name}", not "${NAMED_FILE}"`);
  comparePictures(gifPictures(named.file), runPictures, named.name);

  // Without a header: game.gif.
  const unnamedRun = pg.kelvoRun(UNNAMED, { seed: SEED, gif: true });
  await pg.pasteScript(page, UNNAMED);
  await page.click("#run");
  await pg.waitForScreen(page, unnamedRun.pictures[0], "the unnamed script's frame", artifacts);
  const unnamed = await record(page, downloads, async () => {});
  lib.check(unnamed.name === "game.gif", `a script without a header gives "${unnamed.name}", not "game.gif"`);
  comparePictures(gifPictures(unnamed.file), gifPictures(unnamedRun.gif), unnamed.name);
  fs.rmSync(unnamedRun.gif, { force: true });
  fs.writeFileSync(path.join(artifacts, "console.log"), log.join("\n") + "\n");
  await pg.checkAlive(page, log, "after recording");
});
