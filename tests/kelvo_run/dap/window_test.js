// kelvo_run --dap in window mode under a private Xvfb: stopped at a breakpoint, the window still
// answers (it shows the last frame, repaints it after being unmapped, and marks the pause in its
// title or outside the device's pixels), going back replays what the hand played, a data
// breakpoint reached backwards shows the last whole frame of its moment, and closing the window
// ends the session with `terminated`.
// Skipped (status 77) when Xvfb, xdotool or ImageMagick is missing.
//   node window_test.js        (KELVO_RUN, KELVO_SEND_CLOSE and NODE_PATH set by ctest)
"use strict";
const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const { artifactsDir, fixture, lineOf, plainRun, session, PATIENCE_MS } = require("./lib");

const TOOLS = ["Xvfb", "xdotool", "import", "convert", "compare", "identify"];
const WINDOW_GAME = fixture("window.lua");

function found(tool) {
  return childProcess.spawnSync("sh", ["-c", `command -v ${tool}`]).status === 0;
}

function tool(name, args, env) {
  const run = childProcess.spawnSync(name, args, { encoding: "utf8", env });
  return { status: run.status, stdout: (run.stdout || "").trim(), stderr: (run.stderr || "").trim() };
}

// Xvfb picks a free display itself and writes its number to descriptor 3.
function startXvfb(work) {
  return new Promise((resolve, reject) => {
    const log = fs.openSync(path.join(work, "xvfb.log"), "w");
    const xvfb = childProcess.spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
      { stdio: ["ignore", log, log, "pipe"] });
    let text = "";
    xvfb.stdio[3].on("data", (data) => {
      text += data.toString();
      if (text.includes("\n")) resolve({ xvfb, display: `:${text.trim()}` });
    });
    xvfb.on("exit", () => reject(new Error("Xvfb ended before it said its display (see xvfb.log)")));
  });
}

// Repeats CHECK until it returns true: waiting for a state the program is to reach.
async function until(check, what) {
  const end = Date.now() + PATIENCE_MS;
  for (;;) {
    const result = check();
    if (result === true) return;
    if (Date.now() > end) throw new Error(`${what}: ${result}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function main() {
  const missing = TOOLS.filter((t) => !found(t));
  if (missing.length) {
    console.log(`SKIPPED: ${missing.join(", ")} missing (scripts/install_deps.sh installs them)`);
    return 77;
  }
  const work = artifactsDir("window");
  const want = path.join(work, "want.png");
  // The window is stopped in the update of frame 5: it shows frame 4.
  assert.strictEqual(plainRun(["--frames", "4", "--png", want, WINDOW_GAME]).status, 0);
  tool("convert", [want, "-colorspace", "Gray", "-depth", "8", path.join(work, "want.pgm")]);
  const input = path.join(work, "in.txt");
  fs.writeFileSync(input, "5 touch 100 100\n");

  const { xvfb, display } = await startXvfb(work);
  const env = { ...process.env, DISPLAY: display };
  let s;
  try {
    s = await session(work, { env: { DISPLAY: display } });
    await s.launch({ program: WINDOW_GAME, input, window: true },
      { breakpoints: { [WINDOW_GAME]: [{ line: lineOf(WINDOW_GAME, "touch") }] } });
    const stop = await s.stopped("breakpoint");
    assert.deepStrictEqual([stop.stack[0].name, stop.frame], ["update", 5]);

    let window = "";
    await until(() => {
      window = tool("xdotool", ["search", "--name", "^kelvo Emulator"], env).stdout.split("\n")[0];
      return window !== "" || "no window titled kelvo Emulator";
    }, "the window");
    tool("xdotool", ["windowmove", "--sync", window, "0", "0"], env);

    let attempt = 0;
    // The window shows the frame in WANT (a gray PGM), marked as paused.
    const showsFrame = (wantPgm) => {
      const shot = path.join(work, `shot${attempt++}.png`);
      if (tool("import", ["-window", window, shot], env).status !== 0) return "no screenshot";
      const title = tool("xdotool", ["getwindowname", window], env).stdout;
      const size = tool("identify", ["-format", "%wx%h", shot], env).stdout;
      const gray = `${shot}.pgm`;
      tool("convert", [shot, "-colorspace", "Gray", "-depth", "8", gray], env);
      if (size === "400x300") {
        if (!/paus/i.test(title)) return `a device-sized window with no pause mark in its title "${title}"`;
        const diff = tool("compare", ["-metric", "AE", wantPgm, gray, "null:"], env).stderr;
        return diff === "0" || `${shot} differs from ${wantPgm} in ${diff} pixels`;
      }
      // Larger than the device: the mark lies outside the device's pixels, which hold the frame.
      const search = tool("compare", ["-metric", "AE", "-subimage-search", gray, wantPgm, "null:"], env).stderr;
      return /^0(\s|$)/.test(search) || `${wantPgm} is nowhere in ${shot} (${size}, title "${title}"): ${search}`;
    };
    const showsLastFrame = () => showsFrame(path.join(work, "want.pgm"));
    await until(showsLastFrame, "stopped, the window shows the last frame, marked paused");
    // Still stopped, the window repaints itself when it comes back.
    tool("xdotool", ["windowunmap", "--sync", window], env);
    tool("xdotool", ["windowmap", "--sync", window], env);
    await until(showsLastFrame, "after being mapped again the window shows the last frame");

    // A touch played by hand stops at its frame; going back replays the input played so far,
    // so going forward again meets the same touch on the same frame.
    await s.ok("continue", { threadId: 1 });
    // Running again, a pause mark in the title goes (one outside the device's pixels may stay
    // as a status line).
    const unmarked = () => {
      const title = tool("xdotool", ["getwindowname", window], env).stdout;
      return !/paus/i.test(title) || `title "${title}"`;
    };
    await until(unmarked, "running again, the title is not marked paused");
    tool("xdotool", ["mousemove", "--window", window, "123", "45", "click", "1"], env);
    const byHand = await s.stopped("breakpoint");
    const touchedAt = async (st) => (await s.evaluate("event.x .. ',' .. event.y", st.stack[0].id, "watch")).result;
    assert.ok(byHand.frame > 5, `the hand's touch comes after the input file's: frame ${byHand.frame}`);
    assert.match(await touchedAt(byHand), /123,45/);
    await s.ok("reverseContinue", { threadId: 1 });
    const back = await s.stopped();
    assert.strictEqual(back.frame, 5, "back at the stop before");
    await s.ok("continue", { threadId: 1 });
    const again = await s.stopped("breakpoint");
    assert.strictEqual(again.frame, byHand.frame, "the touch played by hand is replayed on its frame");
    assert.match(await touchedAt(again), /123,45/);

    // A data breakpoint, forwards and back: the window shows the last whole frame of the
    // moment reached, paused.
    const drawnId = (await s.ok("dataBreakpointInfo", { name: "drawn", frameId: again.stack[0].id })).body.dataId;
    assert.ok(drawnId, "a dataId for drawn");
    await s.ok("setDataBreakpoints", { breakpoints: [{ dataId: drawnId }] });
    await s.ok("setBreakpoints", { source: { path: WINDOW_GAME }, breakpoints: [] });
    await s.ok("continue", { threadId: 1 });
    const changed = await s.stopped("data breakpoint");
    await s.ok("continue", { threadId: 1 });
    assert.strictEqual((await s.stopped("data breakpoint")).frame, changed.frame + 1);
    await s.ok("reverseContinue", { threadId: 1 });
    const backAgain = await s.stopped("data breakpoint");
    assert.strictEqual(backAgain.frame, changed.frame, "back at the change before");
    const before = path.join(work, "before.png");
    assert.strictEqual(plainRun(["--frames", String(changed.frame - 1), "--png", before, WINDOW_GAME]).status, 0);
    tool("convert", [before, "-colorspace", "Gray", "-depth", "8", `${before}.pgm`]);
    await until(() => showsFrame(`${before}.pgm`), "after going back, the window shows the frame before the change");
    await s.ok("setDataBreakpoints", { breakpoints: [] });

    // Closing the window ends the session.
    const close = tool(process.env.KELVO_SEND_CLOSE, [window], env);
    assert.strictEqual(close.status, 0, `send_close: ${close.stderr}`);
    await s.next("terminated");
    await s.close();

    // With watch, a saved script is reloaded and its breakpoints still hold.
    const watched = path.join(work, "watched.lua");
    fs.copyFileSync(WINDOW_GAME, watched);
    s = await session(work, { env: { DISPLAY: display } });
    await s.launch({ program: watched, window: true, watch: true },
      { breakpoints: { [watched]: [{ line: lineOf(watched, "touch") }] } });
    await until(() => {
      window = tool("xdotool", ["search", "--name", "^kelvo Emulator"], env).stdout.split("\n")[0];
      return window !== "" || "no window titled kelvo Emulator";
    }, "the watched game's window");
    // The new version marks itself on a line of its own, so every other line stays where it was.
    const saved = fs.readFileSync(WINDOW_GAME, "utf8").replace("drawn = 0", "drawn = 0 version = 2");
    fs.writeFileSync(`${watched}.new`, saved);
    fs.renameSync(`${watched}.new`, watched);
    await until(() => s.output("stdout").includes("Reloaded ") || "no reload", "the reload");
    tool("xdotool", ["mousemove", "--window", window, "50", "60", "click", "1"], env);
    const reloaded = await s.stopped("breakpoint");
    assert.deepStrictEqual([reloaded.stack[0].source.path, reloaded.line], [fs.realpathSync(watched), lineOf(watched, "touch")]);
    assert.strictEqual((await s.evaluate("version", reloaded.stack[0].id)).result, "2", "the saved version runs");
    assert.strictEqual(tool(process.env.KELVO_SEND_CLOSE, [window], env).status, 0);
    await s.next("terminated");
    await s.close();
    console.log("ok   window mode: stopped, the window answers; going back replays the hand's input; closing it ends the session; watch keeps breakpoints");
    return 0;
  } finally {
    if (s) s.kill();
    xvfb.kill();
  }
}

if (!process.env.KELVO_RUN || !process.env.KELVO_SEND_CLOSE) {
  console.error("KELVO_RUN and KELVO_SEND_CLOSE must name the programs");
  process.exit(2);
}
main().then((status) => process.exit(status), (error) => {
  console.log(`FAIL window mode: ${error.stack || error}`);
  process.exit(1);
});
