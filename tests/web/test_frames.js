// The page's frames equal kelvo_run's for the same input, pixel for pixel, frame by frame: the
// menu, script games and built-in games driven by clicks and keys, several events in one
// frame, Escape, the canvas shown at other sizes, and games that draw random numbers, seeded
// from the page's address as kelvo_run seeds them. The refresh is a manual clock, so the test
// knows which frame each event reaches.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const lib = require("./lib");

const ROW = (i) => 75 + 40 * i;  // a menu row's hit band
// Each step: the events of one frame, in order; then the frame runs and is compared.
const SKETCH_STEPS = [
  [],                                          // 1: the menu: Sketch Pad, Tic-Tac-Toe, ...
  [{ key: "Space" }],                          // the highlight moves to Tic-Tac-Toe
  [{ key: "Enter" }],                          // and Enter starts it
  [{ touch: [200, 150] }],
  [{ touch: [120, ROW(0)] }, { key: "Escape" }], // Escape ends the game, the touch starts Sketch Pad
  [{ touch: [100, 100] }],                     // a pen dot
  [{ touch: [150, 120] }],                     // a pen line
  [{ touch: [10, 200] }, { touch: [200, 250] }], // only the last touch counts
  [{ key: "Enter" }],                          // ends the stroke
  [{ key: "Space" }, { key: "Space" }],        // one tool further only: line
  [{ key: "Space" }],                          // box
  [{ key: "Space" }],                          // circle
  [{ touch: [250, 150] }],
  [{ size: [1000, 750] }, { touch: [280, 170] }], // shown 2.5 times as large
  [{ size: [600, 450] }, { key: "Escape" }],   // 1.5 times
  [{ touch: [30, ROW(3)], button: "right" }],  // any button touches: Demo Game
  [{ key: "Space" }],
  [{ size: [800, 600] }, { touch: [5, 295] }],
  [],
];

// Snake places its food with math.random; Tycora rolls its dice with rand().
const SEEDED_STEPS = [
  [],
  [{ key: "Enter" }],                          // Snake, the only script
  ...Array(12).fill([]),
  [{ key: "Space" }],                          // turns left
  ...Array(6).fill([]),
  [{ key: "Enter" }],
  ...Array(40).fill([]),
  [{ key: "Escape" }],
  [{ touch: [30, ROW(2)] }],                   // Tycora
  [{ key: "Enter" }],                          // past "NEXT TURN"
  [{ key: "Space" }],                          // "Roll Dice"
  [{ key: "Enter" }],                          // the dice show
  [],
];

// The shipped scripts and the three built-in games: seven rows, five to a page.
const PAGE_BAND_X = 350;  // touches this far right on the top or bottom row turn the page
const MENU_STEPS = [
  [],                                          // rows 0 to 4, the mark at the bottom
  [{ touch: [120, ROW(1)] }],                  // a script game
  [],
  [{ key: "Escape" }],
  [{ touch: [PAGE_BAND_X - 1, ROW(4)] }],      // just left of the band: Tic-Tac-Toe
  [{ key: "Escape" }],
  [{ touch: [PAGE_BAND_X, ROW(4)] }],          // the next page: rows 2 to 6, the mark at the top
  [{ touch: [120, ROW(4)] }],                  // its bottom row: Demo Game
  [{ key: "Escape" }],                         // the first page again
  [{ touch: [399, ROW(4) + 19] }],             // the next page, from the band's last pixel
  [{ touch: [PAGE_BAND_X, ROW(0) - 20] }],     // back, from the band's first pixel
  [{ touch: [380, ROW(0)] }],                  // no mark at the top: the top row's game
  [{ key: "Escape" }],
  ...Array(5).fill([{ key: "Space" }]),        // the highlight down to Tycora, the page with it
  [{ key: "Enter" }],
  [{ key: "Escape" }],
  [{ key: "Space" }, { key: "Space" }, { key: "Space" }],
  [],
];

// The page's memory grows under the canvas' view of the framebuffer.
const GROW_STEPS = [[], [{ key: "Enter" }], [{ key: "Space" }], [], [{ key: "Escape" }], []];
const GROWN_BYTES = 32 << 20;

const SHIPPED = path.join(__dirname, "../../games/lua_examples");
const SCENARIOS = [
  { page: "sketch", scripts: [path.join(SHIPPED, "sketch.lua")], steps: SKETCH_STEPS },
  { page: "snake", scripts: [path.join(SHIPPED, "snake.lua")], steps: SEEDED_STEPS, seed: 7 },
  { page: "grow", scripts: [path.join(__dirname, "fixtures/grow.lua")], steps: GROW_STEPS,
    heapAbove: GROWN_BYTES },
  // kelvo_run plays in the folder the page's scripts were packed from, in the order found there.
  { page: "menu", steps: MENU_STEPS, seed: 3, folder: lib.pageDir("menu.run") },
];

const KEY_EVENTS = { Space: "key0", Enter: "key1", Escape: "escape" };

async function perform(page, event) {
  if (event.key) return page.keyboard.press(event.key);
  if (event.size) {
    return page.evaluate(([w, h]) => {
      const canvas = document.getElementById("screen");
      canvas.style.width = `${w}px`;
      canvas.style.height = `${h}px`;
    }, event.size);
  }
  const at = await lib.pixelCentre(page, event.touch[0], event.touch[1]);
  return page.mouse.click(at.x, at.y, { button: event.button || "left" });
}

function inputLine(frame, event) {
  if (event.key) return `${frame} ${KEY_EVENTS[event.key]}`;
  if (event.touch) return `${frame} touch ${event.touch[0]} ${event.touch[1]}`;
  return null;
}

// The canvas shown twice as large on screen is its own pixels doubled, sharp and square, and
// holds only black and white.
async function checkShownDoubled(page) {
  const rect = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return { x: r.left, y: r.top, width: r.width, height: r.height };
  });
  lib.check(rect.width === 800 && rect.height === 600, `canvas shown ${rect.width}x${rect.height}`);
  const shot = await page.screenshot({ clip: rect, encoding: "base64" });
  const problem = await page.evaluate(async (png, w, h) => {
    const canvas = document.getElementById("screen");
    const own = canvas.getContext("2d").getImageData(0, 0, w, h).data;
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const big = new OffscreenCanvas(image.width, image.height);
    const context = big.getContext("2d");
    context.drawImage(image, 0, 0);
    const shown = context.getImageData(0, 0, image.width, image.height).data;
    if (image.width !== 2 * w || image.height !== 2 * h) return `screenshot ${image.width}x${image.height}`;
    let differ = 0, first = null;
    for (let y = 0; y < 2 * h; ++y) {
      for (let x = 0; x < 2 * w; ++x) {
        const a = ((y >> 1) * w + (x >> 1)) * 4, b = (y * 2 * w + x) * 4;
        const value = own[a];
        if (value !== 0 && value !== 255) return `canvas pixel ${x >> 1},${y >> 1} is grey (${value})`;
        if (shown[b] !== value || shown[b + 1] !== value || shown[b + 2] !== value) {
          if (!first) first = `${x},${y}`;
          ++differ;
        }
      }
    }
    return differ ? `${differ} screen pixels differ from the canvas doubled, first at ${first}` : null;
  }, shot, lib.WIDTH, lib.HEIGHT);
  lib.check(!problem, problem);
}

// Plays `scenario` in the page, then the same input in kelvo_run, which checks every frame.
async function play(browser, url, scenario, artifacts) {
  const log = [];
  const address = scenario.seed === undefined ? url : `${url}?seed=${scenario.seed}`;
  const page = await lib.openPage(browser, address, { clock: lib.installManualClock, log });
  const input = [];
  for (let n = 0; n < scenario.steps.length; ++n) {
    const frame = n + 1;
    for (const event of scenario.steps[n]) {
      await perform(page, event);
      const line = inputLine(frame, event);
      if (line) input.push(line);
    }
    lib.check((await lib.step(page)) === frame, `page is not at frame ${frame}`);
    const png = `frame_${String(frame).padStart(2, "0")}.png`;
    await lib.canvasPng(page, path.join(artifacts, png));
    input.push(`${frame} expect ${png}`);
  }
  await checkShownDoubled(page);
  if (scenario.heapAbove) {
    const heap = await page.evaluate(() => HEAPU8.length);
    lib.check(heap > scenario.heapAbove, `the page's memory did not grow: ${heap} bytes`);
  }
  fs.writeFileSync(path.join(artifacts, "console.log"), log.join("\n") + "\n");
  lib.check(!log.some((line) => line.startsWith("page error")), `the page failed:\n${log.join("\n")}`);
  await page.close();

  // kelvo_run plays the same input where discovery finds the same scripts.
  const inputFile = path.join(artifacts, "input.txt");
  fs.writeFileSync(inputFile, input.join("\n") + "\n");
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-web-run-"));
  // One level down, so that "../games/lua_examples" cannot be found by chance.
  const cwd = scenario.folder || path.join(folder, "run");
  const args = ["--quiet", "--input", inputFile, "--frames", String(scenario.steps.length)];
  if (scenario.seed !== undefined) args.push("--seed", String(scenario.seed));
  try {
    if (!scenario.folder) {
      const scripts = path.join(cwd, "games", "lua_examples");
      fs.mkdirSync(scripts, { recursive: true });
      for (const script of scenario.scripts)
        fs.copyFileSync(script, path.join(scripts, path.basename(script)));
    }
    execFileSync(process.env.KELVO_RUN, args, { cwd, stdio: ["ignore", "ignore", "pipe"] });
  } catch (error) {
    throw new Error(`kelvo_run's frames differ from the page's (input and frames in ${artifacts}):\n` +
                    `${error.stderr || error.message}`);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

lib.runWithPage("", async ({ browser, url }) => {
  const artifacts = lib.artifactsDir();
  for (const scenario of SCENARIOS) {
    const dir = path.join(artifacts, scenario.page);
    fs.mkdirSync(dir);
    await play(browser, `${url}${scenario.page}/`, scenario, dir);
  }
});
