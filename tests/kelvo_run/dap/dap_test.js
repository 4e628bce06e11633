// kelvo_run --dap driven from outside by the Debug Adapter Protocol's own test client, one table
// of sessions. Each entry starts the adapter, plays a fixture game from a file of timed input
// and checks what a debugger user sees; where kelvo_run without a debugger can say what is right
// (its messages, log lines, exit status, frames), the session is compared with such a run.
//   node dap_test.js [GROUP_OR_SESSION...]
"use strict";
const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const {
  KELVO_RUN, PATIENCE_MS, fixture, lineOf, plainRun, plainMessage, withoutSummary, FrameReader,
  frameOf, withTimeout, runTable,
} = require("./lib");

const GAME = fixture("game.lua");
const ENDLESS = fixture("endless.lua");
const WATCH = fixture("watch.lua");
const at = (mark) => lineOf(GAME, mark);
const endlessAt = (mark) => lineOf(ENDLESS, mark);
const watchAt = (mark) => lineOf(WATCH, mark);
const TIME_ERROR = "script ran longer than 1 second";

// An input file of LINES ("FRAME EVENT ..."), put in frame order.
function writeInput(work, name, lines) {
  const file = path.join(work, name);
  const ordered = lines.map((line, index) => [Number(line.split(" ")[0]), index, line])
    .sort((a, b) => a[0] - b[0] || a[1] - b[1]).map((entry) => entry[2]);
  fs.writeFileSync(file, ordered.join("\n") + "\n");
  return file;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Scalar values only: a table's text may hold its address, which another run need not share.
function scalars(variables) {
  return Object.fromEntries(Object.entries(variables)
    .filter(([, v]) => v.variablesReference === 0 && !/^(table|function|userdata|thread)\b/.test(v.value))
    .map(([k, v]) => [k, v.value]));
}

// What a stop looks like to the user, for comparing a stop reached backwards with the same stop
// reached forwards: frame number, stack (names and lines) and the values of the top two frames.
async function picture(s, stop) {
  const frames = stop.stack.map((f) => `${f.name}:${f.line}`);
  const values = [];
  for (const frame of stop.stack.slice(0, 2)) {
    if (!frame.source || !frame.source.path) continue;
    const scopes = await s.scopes(frame.id);
    const locals = await s.variables(scopes.Locals.variablesReference);
    const entry = { locals: scalars(locals) };
    if (locals.event) entry.event = scalars(await s.variables(locals.event.variablesReference));
    entry.upvalues = scalars(await s.variables(scopes.Upvalues.variablesReference));
    values.push(entry);
  }
  const globals = {};
  // rolled comes from the seeded random source, order from the order pairs visits keys in.
  for (const name of ["score", "marker", "rolled", "order"]) {
    const r = await s.request("evaluate", { expression: name, frameId: stop.stack[0].id, context: "watch" });
    globals[name] = r.success ? r.body.result : "(error)";
  }
  return { frame: stop.frame, frames, values, globals };
}

// Continues and collects the stops until the run ends: [pictures], exit status.
async function stopsToEnd(s) {
  const pictures = [];
  await s.ok("continue", { threadId: 1 });
  for (;;) {
    const event = await s.next(["stopped", "exited"]);
    s.putBack(event);
    if (event.event === "exited") return { pictures, status: await s.ended() };
    pictures.push(await picture(s, await s.stopped()));
    await s.ok("continue", { threadId: 1 });
  }
}

// A stop as [reason, change (a data breakpoint's description without its frame), frame, line].
function summary(stop) {
  return [stop.event.body.reason, (stop.event.body.description || "").replace(/,? ?frame \d+$/, ""), stop.frame, stop.line];
}

// Goes on (`command`) and gives the next stop's summary.
async function onTo(s, command) {
  await s.ok(command, { threadId: 1 });
  return summary(await s.stopped());
}

// The dataId dataBreakpointInfo gives for ARGS, which must be one.
async function dataIdOf(s, args) {
  const info = (await s.ok("dataBreakpointInfo", args)).body;
  assert.ok(typeof info.dataId === "string", `a dataId for ${JSON.stringify(args)}: ${JSON.stringify(info)}`);
  return info.dataId;
}

// Console lines that arrived after the first COUNT output events.
function consoleSince(s, count) {
  return s.events.slice(count).filter((e) => e.event === "output" && e.body.category === "console")
    .map((e) => e.body.output).join("");
}

// The error text of a refused request, wherever the adapter put it.
function errorText(response) {
  const error = response.body && response.body.error;
  return [response.message || "", error && error.format ? error.format : ""].join(" ");
}

const TOUCH_10_20 = "touch 10 20 total 1 score 16\n";

const table = [
  // ---- launch ------------------------------------------------------------------------------
  {
    group: "launch", name: "launch-failures",
    async run({ work, open }) {
      const missing = path.join(work, "missing.lua");
      const cases = [
        [{ program: missing }, [missing]],
        [{ program: "No Such Game" }, ["No Such Game"]],
        [{ program: GAME, frames: 0 }, ["--frames", "0", GAME]],
        [{ program: GAME, scale: 9 }, ["--scale", "9", GAME]],
        [{ program: GAME, seed: -1 }, ["--seed", "-1", GAME]],
        [{ program: GAME, input: path.join(work, "nope.txt") }, ["--input", path.join(work, "nope.txt"), GAME]],
      ];
      for (const [args, argv] of cases) {
        const plain = plainRun(argv);
        assert.strictEqual(plain.status, 2, `kelvo_run ${argv.join(" ")} fails`);
        const s = await open();
        await s.initialize();
        const response = await s.refused("launch", args);
        const want = plainMessage(plain.stderr);
        assert.ok(errorText(response).includes(want),
          `launch ${JSON.stringify(args)}: message ${JSON.stringify(errorText(response))} lacks kelvo_run's ${JSON.stringify(want)}`);
        await s.close();
      }
    },
  },
  {
    group: "launch", name: "capabilities",
    async run({ open }) {
      const s = await open();
      const caps = await s.initialize();
      for (const name of ["supportsConfigurationDoneRequest", "supportsConditionalBreakpoints",
        "supportsHitConditionalBreakpoints", "supportsLogPoints", "supportsEvaluateForHovers",
        "supportsSetVariable", "supportsStepBack", "supportsDataBreakpoints"]) {
        assert.strictEqual(caps[name], true, `capability ${name}`);
      }
      const filters = caps.exceptionBreakpointFilters || [];
      const error = filters.find((f) => f.filter === "error");
      assert.ok(error && typeof error.label === "string", `exception filter 'error' with a label in ${JSON.stringify(filters)}`);
      assert.ok(!error.default, "the filter 'error' is off by default");
    },
  },
  {
    group: "launch", name: "launch-builtin-and-cwd",
    async run({ work, open }) {
      const plain = plainRun(["--frames", "3", "Demo Game"], { cwd: work });
      let s = await open();
      await s.launch({ program: "Demo Game", frames: 3 });
      assert.strictEqual(await s.ended(), plain.status, "a built-in game runs to its end");
      assert.strictEqual(s.output("stdout"), plain.stdout);
      await s.close();
      // A relative program and input are found from cwd; frames name the script by its
      // absolute path.
      const copy = path.join(work, "game.lua");
      fs.copyFileSync(GAME, copy);
      writeInput(work, "in.txt", ["2 touch 10 20"]);
      s = await open();
      await s.launch({ program: "game.lua", input: "in.txt", cwd: work },
        { breakpoints: { [copy]: [{ line: at("bump-add") }] } });
      const stop = await s.stopped("breakpoint");
      assert.deepStrictEqual([stop.stack[0].name, stop.frame], ["bump", 2]);
      assert.strictEqual(stop.stack[0].source.path, fs.realpathSync(copy));
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },

  {
    group: "launch", name: "open-ended-launch-paused-and-terminated",
    async run({ open }) {
      // Neither frames nor input: the run lasts until the client ends it.
      const s = await open();
      await s.launch({ program: ENDLESS });
      await s.ok("pause", { threadId: 1 });
      const paused = await s.stopped("pause");
      // Later frames still come: a breakpoint on the line every frame runs is hit, frame after
      // frame.
      await s.ok("setBreakpoints", { source: { path: ENDLESS }, breakpoints: [{ line: endlessAt("tick") }] });
      await s.ok("continue", { threadId: 1 });
      const tick = await s.stopped("breakpoint");
      assert.ok(tick.frame >= Math.max(1, paused.frame), `a tick: frame ${tick.frame} after ${paused.frame}`);
      await s.ok("continue", { threadId: 1 });
      assert.strictEqual((await s.stopped("breakpoint")).frame, tick.frame + 1);
      assert.strictEqual(s.pending("exited") + s.pending("terminated"), 0, "the run did not end by itself");
      await s.ok("terminate");
      await s.next("terminated");
    },
  },

  // ---- breakpoints -------------------------------------------------------------------------
  {
    group: "breakpoints", name: "breakpoint-plain-moved-first-line",
    async run({ open }) {
      const s = await open();
      const comment = at("comment");
      await s.launch({ program: GAME, frames: 2 }, {
        breakpoints: { [GAME]: [{ line: at("first") }, { line: comment }, { line: comment + 1 }, { line: 9999 }] },
      });
      const [first, fromComment, fromBlank, beyond] = s.breakpoints[GAME];
      assert.strictEqual(beyond.verified, false, "no code past the end of the file");
      assert.ok(first.verified && first.line === at("first"), `plain: ${JSON.stringify(first)}`);
      for (const moved of [fromComment, fromBlank]) {
        assert.ok(moved.verified, `moved breakpoint verified: ${JSON.stringify(moved)}`);
        assert.strictEqual(moved.line, at("label"), "a breakpoint on a comment or blank line moves to the next code line");
      }
      // Set before configurationDone, they hold from the first line of the script.
      let stop = await s.stopped("breakpoint");
      assert.deepStrictEqual([stop.stack[0].name, stop.line], ["main chunk", at("first")]);
      assert.strictEqual(stop.stack.length, 1);
      await s.ok("continue", { threadId: 1 });
      stop = await s.stopped("breakpoint");
      assert.deepStrictEqual([stop.stack[0].name, stop.line], ["main chunk", at("label")]);
      assert.strictEqual(await s.runToEnd(), 0);
      assert.strictEqual(s.pending("stopped"), 0, "no stop beyond the two breakpoints");
    },
  },
  {
    group: "breakpoints", name: "breakpoint-condition",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20", "3 touch 30 40", "4 touch 50 60"]);
      const s = await open();
      await s.launch({ program: GAME, input }, {
        breakpoints: { [GAME]: [{ line: at("update-touch"), condition: "event.x == 30" }] },
      });
      const stop = await s.stopped("breakpoint");
      assert.strictEqual(stop.frame, 3);
      assert.strictEqual((await s.evaluate("event.y", stop.stack[0].id, "watch")).result, "40");
      assert.strictEqual(await s.runToEnd(), 0);
      assert.strictEqual(s.pending("stopped"), 0, "only the hit whose condition held stops");
    },
  },
  {
    group: "breakpoints", name: "breakpoint-hit-condition",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20", "3 touch 30 40", "4 touch 50 60"]);
      const s = await open();
      await s.launch({ program: GAME, input }, {
        breakpoints: { [GAME]: [{ line: at("update-touch"), hitCondition: "3" }] },
      });
      const stop = await s.stopped("breakpoint");
      assert.strictEqual(stop.frame, 4, "hitCondition 3 stops at the third hit");
      assert.strictEqual((await s.evaluate("event.x", stop.stack[0].id, "watch")).result, "50");
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },
  {
    group: "breakpoints", name: "breakpoint-log-message",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20", "3 touch 30 40"]);
      const s = await open();
      await s.launch({ program: GAME, input }, {
        breakpoints: { [GAME]: [{ line: at("update-touch"), logMessage: "at {event.x},{event.y} score {score} {#big}" }] },
      });
      assert.strictEqual(await s.ended(), 0);
      assert.strictEqual(s.pending("stopped"), 0, "a log point does not stop");
      const logged = s.events.filter((e) => e.event === "output").map((e) => e.body.output).join("");
      assert.ok(logged.includes("at 10,20 score 0 100000\n") && logged.includes("at 30,40 score 16 100000\n"),
        `log point output with {expressions}: ${JSON.stringify(logged)}`);
    },
  },
  {
    group: "breakpoints", name: "log-point-prints-its-past",
    async run({ work, open }) {
      const plain = plainRun(["--frames", "8", WATCH]);
      const s = await open();
      // Stopped in frame 5 (before its frame counter goes up).
      await s.launch({ program: WATCH, frames: 8 }, { breakpoints: { [WATCH]: [{ line: watchAt("frame"), condition: "frame == 4" }] } });
      const stop = await s.stopped("breakpoint");
      assert.strictEqual(stop.frame, 5);
      const before = s.events.length;
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [{ line: watchAt("print"), logMessage: "score {score} total {total}" }] });
      // Printed before the answer: frames 1 to 4, from a replay that printed nothing else.
      assert.strictEqual(consoleSince(s, before),
        "[frame 1] score 10 total 3\n[frame 2] score 20 total 5\n[frame 3] score 30 total 7\n[frame 4] score 40 total 9\n");
      assert.ok(!s.events.slice(before).some((e) => e.event === "output" && e.body.category !== "console"), "the replay is silent");
      assert.strictEqual(s.pending("stopped"), 0, "still the same stop");
      assert.strictEqual((await s.evaluate("frame", stop.stack[0].id)).result, "4", "the game is where it was");
      const after = s.events.length;
      assert.strictEqual(await s.runToEnd(), 0);
      assert.strictEqual(consoleSince(s, after), "score 50 total 11\nscore 60 total 13\nscore 70 total 15\nscore 80 total 17\n",
        "then as usual, with nothing of the past again");
      assert.ok(plain.stdout.endsWith(s.output("stdout").split("\n").filter((l) => l).slice(-4).join("\n") + "\n"), "the game's own lines as kelvo_run's");
      // A past too long: 10 000 lines, then how many were left out.
      const g = await open();
      await g.launch({ program: GAME, input: writeInput(work, "in.txt", ["2 touch 10 20"]) }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      await g.stopped("breakpoint");
      const mark = g.events.length;
      await g.ok("setBreakpoints", { source: { path: GAME }, breakpoints: [{ line: at("bump-add") }, { line: at("big-loop"), logMessage: "{i}" }] });
      const past = consoleSince(g, mark).split("\n").filter((l) => l);
      // The loop's line runs on entering it (no i yet), then at each jump back.
      assert.strictEqual(past.length, 10001);
      assert.deepStrictEqual([past[0], past[1], past[9999]], ["[frame 0] nil", "[frame 0] 2", "[frame 0] 10000"]);
      assert.match(past[10000], /^90000 more lines .* left out$/);
      assert.strictEqual(await g.runToEnd(), 0);
    },
  },
  {
    group: "breakpoints", name: "breakpoint-set-while-running",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: ENDLESS, frames: 100000000 });
      // The run lasts far longer than any session: the breakpoint arrives while it runs.
      const response = await s.ok("setBreakpoints", { source: { path: ENDLESS }, breakpoints: [{ line: endlessAt("tick") }] });
      assert.ok(response.body.breakpoints[0].verified);
      const stop = await s.stopped("breakpoint");
      assert.deepStrictEqual([stop.stack[0].name, stop.line], ["update", endlessAt("tick")]);
      const ticks = Number((await s.evaluate("ticks", stop.stack[0].id)).result);
      await s.ok("continue", { threadId: 1 });
      const again = await s.stopped("breakpoint");
      assert.strictEqual(again.frame, stop.frame + 1, "the next frame's tick stops again");
      assert.strictEqual((await s.evaluate("ticks", again.stack[0].id)).result, String(ticks + 1));
      await s.ok("terminate");
      await s.next("terminated");
    },
  },
  {
    group: "breakpoints", name: "breakpoint-set-inside-running-loop",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 1 1"]);
      const s = await open();
      await s.launch({ program: ENDLESS, input }, { breakpoints: { [ENDLESS]: [{ line: endlessAt("before-loop") }] } });
      await s.stopped("breakpoint");
      // Written together: the breakpoint arrives while the loop runs (or just before it
      // starts); either way the loop's next line stops, well inside the time budget.
      const answers = Promise.all([s.request("continue", { threadId: 1 }),
        s.request("setBreakpoints", { source: { path: ENDLESS }, breakpoints: [{ line: endlessAt("spin") }] })]);
      const stop = await s.stopped("breakpoint");
      for (const r of await answers) assert.ok(r.success, `${r.command}: ${r.message}`);
      assert.deepStrictEqual([stop.stack[0].name, stop.line, stop.frame], ["update", endlessAt("spin"), 2]);
      await s.ok("setBreakpoints", { source: { path: ENDLESS }, breakpoints: [] });
      await s.evaluate("spin = false", stop.stack[0].id);
      assert.strictEqual(await s.runToEnd(), 0);
      assert.ok(!s.output("stderr").includes(TIME_ERROR));
    },
  },
  {
    group: "breakpoints", name: "breakpoint-other-file-and-function",
    async run({ work, open }) {
      const other = path.join(work, "other.lua");
      fs.writeFileSync(other, "local a = 1\nlocal b = 2\n");
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      const s = await open();
      await s.initialize();
      const launched = s.request("launch", { program: GAME, input });
      await s.next("initialized");
      const response = await s.request("setBreakpoints", { source: { path: other }, breakpoints: [{ line: 1 }] });
      if (response.success) {
        assert.ok(response.body.breakpoints.every((b) => b.verified === false), "a breakpoint outside the game is not verified");
      }
      if (s.capabilities.supportsFunctionBreakpoints) {
        const fb = await s.ok("setFunctionBreakpoints", { breakpoints: [{ name: "bump" }] });
        assert.ok(fb.body.breakpoints[0].verified);
      }
      await s.ok("configurationDone");
      assert.ok((await launched).success);
      if (s.capabilities.supportsFunctionBreakpoints) {
        const stop = await s.stopped();
        assert.deepStrictEqual([stop.stack[0].name, stop.line, stop.frame], ["bump", at("bump-first"), 2]);
      }
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },

  // ---- exceptions and output ---------------------------------------------------------------
  {
    group: "exceptions", name: "exception-stop",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 key0", "3 touch 10 20", "4 touch 399 0"]);
      const plain = plainRun(["--input", input, GAME]);
      const s = await open();
      await s.launch({ program: GAME, input }, { exceptions: ["error"] });
      let stop = await s.stopped("exception");
      assert.deepStrictEqual([stop.stack[0].name, stop.line, stop.frame], ["update", at("error"), 2]);
      assert.ok((stop.event.body.text || "").includes("key0 pressed"), `text: ${stop.event.body.text}`);
      // An error the interpreter raises stops on its line too.
      await s.ok("continue", { threadId: 1 });
      stop = await s.stopped("exception");
      assert.deepStrictEqual([stop.stack[0].name, stop.line, stop.frame], ["update", at("runtime-error"), 4]);
      assert.ok((stop.event.body.text || "").includes("attempt to index"), `text: ${stop.event.body.text}`);
      // After continue the error is logged and handled as without a debugger.
      assert.strictEqual(await s.runToEnd(), plain.status);
      assert.strictEqual(plain.status, 1);
      assert.deepStrictEqual(withoutSummary(s.output("stderr")), withoutSummary(plain.stderr));
      assert.strictEqual(s.output("stdout"), plain.stdout, "the game went on after the error");
      assert.ok(plain.stdout.includes(TOUCH_10_20));
    },
  },
  {
    group: "exceptions", name: "output-and-exit-status",
    async run({ work, open }) {
      // No exception filter: errors are only logged. Log lines, prints and errors are
      // exactly kelvo_run's.
      const input = writeInput(work, "in.txt", ["2 touch 10 20", "3 key0", "4 key1", "5 touch 30 40"]);
      const plain = plainRun(["--input", input, GAME]);
      const s = await open();
      await s.launch({ program: GAME, input });
      assert.strictEqual(await s.ended(), plain.status);
      assert.strictEqual(s.pending("stopped"), 0, "the filter 'error' is off unless set");
      assert.strictEqual(s.output("stdout"), plain.stdout);
      assert.deepStrictEqual(withoutSummary(s.output("stderr")), withoutSummary(plain.stderr));
      for (const e of s.events.filter((e) => e.event === "output" && e.body.category === "stderr")) {
        assert.ok(e.body.output.endsWith("\n"), "whole lines");
      }
    },
  },
  {
    group: "exceptions", name: "exit-status-expectation",
    async run({ work, open }) {
      // A picture of another frame: the expectation fails, the status is 1 as kelvo_run's.
      plainRun(["--png", path.join(work, "other.png"), "--input", writeInput(work, "shot.txt", ["2 touch 10 20"]), GAME]);
      const input = writeInput(work, "in.txt", ["2 expect other.png"]);
      const plain = plainRun(["--input", input, GAME]);
      assert.strictEqual(plain.status, 1);
      const s = await open();
      await s.launch({ program: GAME, input });
      assert.strictEqual(await s.ended(), 1);
      assert.deepStrictEqual(withoutSummary(s.output("stderr")), withoutSummary(plain.stderr));
      const clean = await open();
      await clean.launch({ program: GAME, frames: 3 });
      assert.strictEqual(await clean.ended(), 0);
    },
  },

  // ---- stack, scopes, variables ------------------------------------------------------------
  {
    group: "inspect", name: "stack-frames",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20", "3 key1"]);
      const plain = plainRun(["--input", input, GAME]);
      const gameName = /^Selected game: (.*)$/m.exec(plain.stdout)[1];
      const real = fs.realpathSync(GAME);
      const s = await open();
      await s.launch({ program: GAME, input }, {
        breakpoints: { [GAME]: [{ line: at("first") }, { line: at("init") }, { line: at("bump-add") }, { line: at("guarded") }] },
      });
      const names = (stop) => stop.stack.map((f) => f.name);
      let stop = await s.stopped("breakpoint");
      assert.deepStrictEqual(names(stop), ["main chunk"]);
      assert.strictEqual(stop.stack[0].source.path, real, "the script's absolute path");
      const threads = (await s.ok("threads")).body.threads;
      assert.strictEqual(threads.length, 1);
      assert.strictEqual(threads[0].id, 1);
      assert.ok(threads[0].name.includes(gameName) || threads[0].name.includes(path.basename(GAME)),
        `thread named after the game: ${threads[0].name}`);
      await s.ok("continue", { threadId: 1 });
      stop = await s.stopped("breakpoint");
      assert.deepStrictEqual([names(stop)[0], stop.line], ["init", at("init")]);
      await s.ok("continue", { threadId: 1 });
      stop = await s.stopped("breakpoint");
      assert.deepStrictEqual(stop.stack.map((f) => [f.name, f.line]), [["bump", at("bump-add")], ["update", at("update-touch")]]);
      assert.ok(stop.stack.every((f) => f.source.path === real));
      assert.strictEqual(stop.frame, 2);
      await s.ok("continue", { threadId: 1 });
      // guarded, called by pcall (a C function, shown with no source), called by update.
      stop = await s.stopped("breakpoint");
      assert.strictEqual(stop.line, at("guarded"));
      assert.strictEqual(stop.stack.length, 3, `stack ${JSON.stringify(names(stop))}`);
      assert.ok(!stop.stack[1].source || !stop.stack[1].source.path, "a C function has no source");
      assert.deepStrictEqual([stop.stack[2].name, stop.stack[2].line], ["update", at("pcall")]);
      assert.strictEqual(await s.runToEnd(), 0);
      // draw, on the first frame.
      const d = await open();
      await d.launch({ program: GAME, frames: 2 }, { breakpoints: { [GAME]: [{ line: at("draw") }] } });
      stop = await d.stopped("breakpoint");
      assert.deepStrictEqual([names(stop), stop.frame], [["draw"], 1]);
    },
  },
  {
    group: "inspect", name: "scopes-and-values",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      const s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      const stop = await s.stopped("breakpoint");
      const scopeList = (await s.ok("scopes", { frameId: stop.stack[0].id })).body.scopes;
      assert.deepStrictEqual(scopeList.map((x) => x.name), ["Locals", "Upvalues", "Globals"]);
      const scopes = Object.fromEntries(scopeList.map((x) => [x.name, x]));
      const locals = await s.variableList(scopes.Locals.variablesReference);
      const byName = Object.fromEntries(locals.map((v) => [v.name, v.value]));
      assert.strictEqual(byName.n, "1");
      assert.strictEqual(byName.extra, "2");
      const unnamed = locals.filter((v) => v.name !== "n" && v.name !== "extra").map((v) => v.value);
      assert.ok(unnamed.includes("7") && unnamed.includes("8"), `varargs among the locals: ${JSON.stringify(locals)}`);
      const upvalues = await s.variables(scopes.Upvalues.variablesReference);
      assert.strictEqual(upvalues.count.value, "0");
      const globals = await s.variables(scopes.Globals.variablesReference);
      // Numbers as the device prints them: 32-bit, %.7g; integers wrap at 32 bits.
      assert.strictEqual(globals.third.value, "0.3333333");
      assert.strictEqual(globals.huge.value, "1.234568e+08");
      assert.strictEqual(globals.wrapped.value, "-2147483648");
      assert.strictEqual(globals.score.value, "0");
      assert.strictEqual(globals.flag.value, "true");
      assert.strictEqual(globals.named.value, "a named thing", "values as tostring gives them");
      assert.ok(globals.shape.variablesReference > 0, "a table expands");
      const shape = await s.variables(globals.shape.variablesReference);
      assert.deepStrictEqual(
        ["[1]", "[2]", "x", '["a b"]', "[true]", "[1.5]"].map((k) => shape[k] && shape[k].value),
        ["10", "20", "5", "6", '"yes"', '"half"'],
        `keys as Lua shows them: ${JSON.stringify(Object.keys(shape))}`);
      // A table that holds itself expands level by level.
      const self = await s.variables(shape.self.variablesReference);
      assert.strictEqual((await s.variables(self.self.variablesReference)).x.value, "5");
      assert.ok(shape["[metatable]"] && shape["[metatable]"].variablesReference > 0, "the metatable is a child");
      const meta = await s.variables(shape["[metatable]"].variablesReference);
      assert.strictEqual(meta.kind.value, '"shape"', "strings quoted");
      // The callback's event table, in the caller's frame.
      const updateScopes = await s.scopes(stop.stack[1].id);
      const updateLocals = await s.variables(updateScopes.Locals.variablesReference);
      assert.ok(updateLocals.event && updateLocals.event.variablesReference > 0, "event among update's locals");
      const event = await s.variables(updateLocals.event.variablesReference);
      assert.strictEqual(event.x.value, "10");
      assert.strictEqual(event.y.value, "20");
      assert.strictEqual(event.type.value, (await s.evaluate("INPUT.TOUCH_DOWN", stop.stack[1].id)).result);
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },
  {
    group: "inspect", name: "paging-100000",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      const s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      const stop = await s.stopped("breakpoint");
      const scopes = await s.scopes(stop.stack[0].id);
      const big = (await s.variables(scopes.Globals.variablesReference)).big;
      assert.ok(big.variablesReference > 0);
      assert.strictEqual(big.indexedVariables, 100000, "the entry count lets the client page");
      const page = await s.variableList(big.variablesReference, { filter: "indexed", start: 99990, count: 5 });
      assert.deepStrictEqual(page.map((v) => [v.name, v.value]),
        [99991, 99992, 99993, 99994, 99995].map((i) => [`[${i}]`, String(i)]));
      const head = await s.variableList(big.variablesReference, { filter: "indexed", start: 0, count: 2 });
      assert.deepStrictEqual(head.map((v) => v.name), ["[1]", "[2]"]);
      const whole = await s.variableList(big.variablesReference);
      assert.ok(whole.length < 100000, `an unpaged request is not answered with all entries (${whole.length})`);
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },

  // ---- evaluate and setVariable ------------------------------------------------------------
  {
    group: "evaluate", name: "evaluate-contexts",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      const s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      const stop = await s.stopped("breakpoint");
      const top = stop.stack[0].id;
      assert.strictEqual((await s.evaluate("n + count", top, "repl")).result, "1");
      assert.strictEqual((await s.evaluate("count", top, "hover")).result, "0");
      assert.strictEqual((await s.evaluate("third", top, "watch")).result, "0.3333333");
      assert.strictEqual((await s.evaluate("select('#', ...)", top, "repl")).result, "2", "varargs seen");
      await s.evaluate("made = n * 7", top, "repl");
      assert.strictEqual((await s.evaluate("made", top, "watch")).result, "7", "a statement runs");
      assert.strictEqual((await s.evaluate("event.x", stop.stack[1].id, "watch")).result, "10", "the selected frame's locals");
      assert.ok((await s.evaluate("shape", top, "watch")).variablesReference > 0, "a table result expands");
      assert.strictEqual((await s.evaluate("io == nil and os == nil", top, "repl")).result, "true", "the script's own sandbox");
      await s.refused("evaluate", { expression: "1 +", frameId: top, context: "repl" });
      await s.refused("evaluate", { expression: "nosuch.field", frameId: top, context: "repl" });
      assert.strictEqual(await s.runToEnd(), 0);
      assert.ok(s.output("stdout").includes(TOUCH_10_20));
    },
  },
  {
    group: "evaluate", name: "evaluate-endless-loop",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      const s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      const stop = await s.stopped("breakpoint");
      const response = await s.refused("evaluate", { expression: "while true do end", frameId: stop.stack[0].id, context: "repl" });
      assert.ok(errorText(response).includes(TIME_ERROR), `the time error: ${errorText(response)}`);
      // And under its memory budget.
      const memory = await s.refused("evaluate", { expression: "#string.rep('x', 100000000)", frameId: stop.stack[0].id, context: "repl" });
      assert.ok(errorText(memory).includes("not enough memory"), `the memory error: ${errorText(memory)}`);
      assert.strictEqual((await s.evaluate("n + count", stop.stack[0].id)).result, "1");
      // The game is unharmed: it goes on as without the evaluation.
      assert.strictEqual(await s.runToEnd(), 0);
      assert.strictEqual(s.output("stdout"), plainRun(["--input", input, GAME]).stdout);
    },
  },
  {
    group: "evaluate", name: "set-variable",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      const s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      const stop = await s.stopped("breakpoint");
      const scopes = await s.scopes(stop.stack[0].id);
      const set = async (ref, name, value, shown) => {
        const r = await s.ok("setVariable", { variablesReference: ref, name, value });
        assert.strictEqual(r.body.value, shown);
      };
      await set(scopes.Locals.variablesReference, "n", "5", "5");
      await set(scopes.Upvalues.variablesReference, "count", "100", "100");
      await set(scopes.Globals.variablesReference, "score", "1000", "1000");
      await set(scopes.Globals.variablesReference, "third", '"set"', '"set"');
      const shape = (await s.variables(scopes.Globals.variablesReference)).shape;
      await set(shape.variablesReference, "x", "42", "42");
      await set(shape.variablesReference, '["a b"]', "43", "43");
      const top = stop.stack[0].id;
      assert.strictEqual((await s.evaluate("n + count + score", top)).result, "1105");
      assert.strictEqual((await s.evaluate("third == 'set'", top)).result, "true");
      assert.strictEqual((await s.evaluate("shape.x + shape['a b']", top)).result, "85");
      // total = count 100 + n 5; score = 1000 + 105 + 15.
      assert.strictEqual(await s.runToEnd(), 0);
      assert.ok(s.output("stdout").includes("touch 10 20 total 105 score 1120\n"), s.output("stdout"));
    },
  },

  // ---- stepping ----------------------------------------------------------------------------
  {
    group: "steps", name: "next-step-in-step-out",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20", "3 touch 30 40"]);
      const plain = plainRun(["--input", input, GAME]);
      const s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("update-touch") }] } });
      let stop = await s.stopped("breakpoint");
      assert.strictEqual(stop.frame, 2);
      await s.ok("next", { threadId: 1 });
      stop = await s.stopped("step");
      assert.deepStrictEqual([stop.stack[0].name, stop.line, stop.frame], ["update", at("update-score"), 2], "next steps over bump");
      await s.ok("stepIn", { threadId: 1 });
      stop = await s.stopped("step");
      assert.deepStrictEqual([stop.stack[0].name, stop.line], ["sum", at("sum-first")]);
      assert.strictEqual(stop.stack[1].name, "update");
      await s.ok("stepOut", { threadId: 1 });
      stop = await s.stopped("step");
      assert.strictEqual(stop.stack[0].name, "update");
      assert.ok([at("update-score"), at("update-print")].includes(stop.line), `stepOut back in update, line ${stop.line}`);
      await s.ok("continue", { threadId: 1 });
      stop = await s.stopped("breakpoint");
      assert.strictEqual(stop.frame, 3);
      await s.ok("stepIn", { threadId: 1 });
      stop = await s.stopped("step");
      assert.deepStrictEqual([stop.stack[0].name, stop.line, stop.frame], ["bump", at("bump-first"), 3]);
      await s.ok("next", { threadId: 1 });
      stop = await s.stopped("step");
      assert.deepStrictEqual([stop.stack[0].name, stop.line], ["bump", at("bump-add")]);
      await s.ok("stepOut", { threadId: 1 });
      stop = await s.stopped("step");
      assert.strictEqual(stop.stack[0].name, "update");
      assert.strictEqual(await s.runToEnd(), 0);
      assert.strictEqual(s.output("stdout"), plain.stdout, "stepping changes nothing of the game");
    },
  },
  {
    group: "steps", name: "step-reasons-on-breakpoint-lines",
    async run({ open }) {
      // A step that lands on a line holding a breakpoint says it stepped, forwards and back.
      const s = await open();
      await s.launch({ program: WATCH, frames: 3 }, { breakpoints: { [WATCH]: [{ line: watchAt("global") }, { line: watchAt("field") }] } });
      assert.deepStrictEqual(summary(await s.stopped()), ["breakpoint", "", 1, watchAt("global")]);
      assert.deepStrictEqual(await onTo(s, "next"), ["step", "", 1, watchAt("field")]);
      assert.deepStrictEqual(await onTo(s, "stepBack"), ["step", "", 1, watchAt("global")]);
      assert.deepStrictEqual(await onTo(s, "continue"), ["breakpoint", "", 1, watchAt("field")]);
      assert.deepStrictEqual(await onTo(s, "stepBack"), ["step", "", 1, watchAt("global")]);
      assert.deepStrictEqual(await onTo(s, "next"), ["step", "", 1, watchAt("field")]);
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [] });
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },
  {
    group: "steps", name: "stop-on-entry",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: GAME, frames: 2, stopOnEntry: true });
      const stop = await s.stopped("entry");
      assert.ok(!s.output("stdout").includes("init done"), "nothing of the script ran");
      // Stopped before the first line runs: on it, or with no Lua frame yet.
      if (stop.stack.length) assert.deepStrictEqual([stop.stack[0].name, stop.line], ["main chunk", at("first")]);
      await s.ok("next", { threadId: 1 });
      const step = await s.stopped("step");
      assert.deepStrictEqual([step.stack[0].name, step.line], ["main chunk", at(stop.stack.length ? "label" : "first")],
        "the first step goes on from the first line");
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },
  {
    group: "steps", name: "pause-endless-loop",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 1 1"]);
      const s = await open();
      await s.launch({ program: ENDLESS, input }, { breakpoints: { [ENDLESS]: [{ line: endlessAt("before-loop") }] } });
      await s.stopped("breakpoint");
      await s.ok("setBreakpoints", { source: { path: ENDLESS }, breakpoints: [] });
      // Both requests are in the pipe before the loop starts: the pause meets the loop
      // without a race against the time budget.
      const answers = Promise.all([s.request("continue", { threadId: 1 }), s.request("pause", { threadId: 1 })]);
      const stop = await s.stopped("pause");
      for (const r of await answers) assert.ok(r.success, `${r.command}: ${r.message}`);
      assert.deepStrictEqual([stop.stack[0].name, stop.frame], ["update", 2]);
      assert.ok([endlessAt("loop"), endlessAt("spin")].includes(stop.line), `paused in the loop, not on line ${stop.line}`);
      const globals = (await s.scopes(stop.stack[0].id)).Globals;
      await s.ok("setVariable", { variablesReference: globals.variablesReference, name: "spin", value: "false" });
      assert.strictEqual(await s.runToEnd(), 0);
      assert.ok(s.output("stdout").includes("loop left after 1 ticks\n"), s.output("stdout"));
      assert.ok(!s.output("stderr").includes(TIME_ERROR));
    },
  },
  {
    group: "steps", name: "pause-running-and-terminate",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: ENDLESS, frames: 100000000 });
      await s.ok("pause", { threadId: 1 });
      const stop = await s.stopped("pause");
      assert.ok(stop.stack.length > 0 && stop.stack[0].source.path === fs.realpathSync(ENDLESS),
        `a pause stops at the next Lua line: ${JSON.stringify(stop.stack)}`);
      await s.ok("continue", { threadId: 1 });
      await s.ok("terminate");
      await s.next("terminated");
    },
  },
  {
    group: "steps", name: "disconnect-while-running",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: ENDLESS, frames: 100000000 });
      await s.ok("disconnect", { terminateDebuggee: true });
      await withTimeout(s.exited, "end of the adapter after disconnect");
    },
  },
  {
    group: "steps", name: "budget-suspended-while-stopped",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      const s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      await s.stopped("breakpoint");
      // A stop longer than the callback's second; a slower machine only makes it longer.
      await sleep(1200);
      assert.strictEqual(await s.runToEnd(), 0);
      assert.ok(!s.output("stderr").includes(TIME_ERROR), s.output("stderr"));
      assert.ok(s.output("stdout").includes(TOUCH_10_20));
    },
  },

  // ---- reverse execution -------------------------------------------------------------------
  {
    group: "reverse", name: "reverse-continue",
    async run({ work, open }) {
      const touches = ["2 touch 10 20", "4 touch 30 40", "6 touch 50 60"];
      plainRun(["--input", writeInput(work, "plain.txt", [...touches, "7 shot plain7.png"]), GAME]);
      const input = writeInput(work, "in.txt", [...touches, "3 shot replayed3.png", "7 expect plain7.png"]);
      const s = await open();
      // Not the default seed: the replay must use the run's own.
      await s.launch({ program: GAME, input, seed: 5 }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      const forward = [];
      for (let i = 0; i < 3; i++) {
        if (i) await s.ok("continue", { threadId: 1 });
        forward.push(await picture(s, await s.stopped("breakpoint")));
      }
      assert.deepStrictEqual(forward.map((p) => p.frame), [2, 4, 6]);
      const replayed = path.join(work, "replayed3.png");
      assert.ok(fs.existsSync(replayed), "the forward run took its shot");
      fs.unlinkSync(replayed);
      for (const want of [forward[1], forward[0]]) {
        const outputs = s.events.filter((e) => e.event === "output").length;
        await s.ok("reverseContinue", { threadId: 1 });
        const stop = await s.stopped();
        assert.strictEqual(s.events.filter((e) => e.event === "output").length, outputs, "the replay repeats no output");
        assert.deepStrictEqual(await picture(s, stop), want, "the stop reached backwards equals the forward one");
      }
      assert.ok(!fs.existsSync(replayed), "the replay rewrites no capture");
      await s.ok("reverseContinue", { threadId: 1 });
      await s.stopped("entry");
      // Forwards again: the same stops, then the same last frame.
      const again = await stopsToEnd(s);
      assert.deepStrictEqual(again.pictures, forward);
      assert.strictEqual(again.status, 0, "the frames after going back equal kelvo_run's");
    },
  },
  {
    group: "reverse", name: "reverse-through-steps-and-exceptions",
    async run({ work, open }) {
      // The stop before the current one may be a step or an exception, not only a breakpoint.
      const input = writeInput(work, "in.txt", ["2 key0", "3 touch 10 20"]);
      const s = await open();
      await s.launch({ program: GAME, input }, { exceptions: ["error"], breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      const error = await picture(s, await s.stopped("exception"));
      await s.ok("continue", { threadId: 1 });
      const hit = await picture(s, await s.stopped("breakpoint"));
      await s.ok("next", { threadId: 1 });
      const step = await picture(s, await s.stopped("step"));
      assert.deepStrictEqual([error.frame, hit.frame, step.frame], [2, 3, 3]);
      for (const want of [hit, error]) {
        await s.ok("reverseContinue", { threadId: 1 });
        assert.deepStrictEqual(await picture(s, await s.stopped()), want);
      }
      await s.ok("reverseContinue", { threadId: 1 });
      await s.stopped("entry");
      // Forwards again: the same two stops, and the error still counts in the exit status.
      const again = await stopsToEnd(s);
      assert.deepStrictEqual(again.pictures, [error, hit]);
      assert.strictEqual(again.status, 1);
    },
  },
  {
    group: "reverse", name: "reverse-continue-to-breakpoints-set-after",
    async run({ open }) {
      // Stopped at frame 6, breakpoints set then: reverse continue goes to where they would
      // have stopped a run from its start, their conditions and hit counts counted from there.
      const s = await open();
      await s.launch({ program: WATCH, frames: 9 }, { breakpoints: { [WATCH]: [{ line: watchAt("print"), condition: "frame == 6" }] } });
      assert.deepStrictEqual(summary(await s.stopped()), ["breakpoint", "", 6, watchAt("print")]);
      const global = watchAt("global");
      const set = (breakpoint) => s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [{ line: global, ...breakpoint }] });
      await set({});
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["breakpoint", "", 6, global]);
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["breakpoint", "", 5, global]);
      await set({ condition: "score == 20" });
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["breakpoint", "", 3, global]);
      await set({ hitCondition: "2" });
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["breakpoint", "", 2, global]);
      // Before the second hit there is no stop: the run's start.
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["entry", "", 0, 3]);
      // Forwards again the second hit stops, and only it.
      assert.deepStrictEqual(await onTo(s, "continue"), ["breakpoint", "", 2, global]);
      const top = (await s.ok("stackTrace", { threadId: 1 })).body.stackFrames[0].id;
      assert.strictEqual((await s.evaluate("score", top)).result, "10", "the values of that moment");
      assert.strictEqual(await s.runToEnd(), 0);
      assert.strictEqual(s.pending("stopped"), 0);
    },
  },
  {
    group: "reverse", name: "step-back",
    async run({ work, open }) {
      const input = writeInput(work, "in.txt", ["2 touch 10 20", "4 touch 30 40"]);
      const s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-first") }] } });
      const a = await picture(s, await s.stopped("breakpoint"));
      await s.ok("next", { threadId: 1 });
      const b = await picture(s, await s.stopped("step"));
      await s.ok("next", { threadId: 1 });
      const c = await picture(s, await s.stopped("step"));
      assert.deepStrictEqual([a.frames[0], b.frames[0], c.frames[0]],
        [`bump:${at("bump-first")}`, `bump:${at("bump-add")}`, `bump:${at("bump-return")}`]);
      for (const want of [b, a]) {
        const outputs = s.events.filter((e) => e.event === "output").length;
        await s.ok("stepBack", { threadId: 1 });
        const stop = await s.stopped();
        assert.strictEqual(s.events.filter((e) => e.event === "output").length, outputs, "the replay repeats no output");
        assert.deepStrictEqual(await picture(s, stop), want, "a step back returns to the line before, values and all");
      }
      // Before bump's first line ran its caller's line, in the same frame.
      await s.ok("stepBack", { threadId: 1 });
      const before = await s.stopped();
      assert.deepStrictEqual([before.stack[0].name, before.line, before.frame], ["update", at("update-touch"), 2],
        "the line executed before");
      // Forwards: the same stop again, then the second touch's stop as a plain forward run has it.
      const rest = await stopsToEnd(s);
      assert.deepStrictEqual(rest.pictures[0], a, "going on from there meets the first stop again");
      const fresh = await open();
      await fresh.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-first") }] } });
      await fresh.stopped("breakpoint");
      const plainRest = await stopsToEnd(fresh);
      assert.deepStrictEqual(rest.pictures.slice(-1), plainRest.pictures);
      assert.strictEqual(rest.status, 0);
    },
  },

  // ---- data breakpoints --------------------------------------------------------------------
  {
    group: "data", name: "data-breakpoint-on-a-global",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: WATCH, frames: 8 }, { breakpoints: { [WATCH]: [{ line: watchAt("frame"), condition: "frame == 2" }] } });
      const stop = await s.stopped("breakpoint");
      assert.strictEqual(stop.frame, 3);
      const globals = (await s.scopes(stop.stack[0].id)).Globals.variablesReference;
      const dataId = await dataIdOf(s, { variablesReference: globals, name: "score" });
      const set = await s.ok("setDataBreakpoints", { breakpoints: [{ dataId, accessType: "write" }] });
      assert.strictEqual(set.body.breakpoints[0].verified, true, JSON.stringify(set.body));
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [] });
      // Forwards: on the line after the change, its old and new values and the frame.
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "score: 20 → 30", 3, watchAt("field")]);
      const event = s.events.filter((e) => e.event === "stopped").pop();
      assert.strictEqual(event.body.description, "score: 20 → 30, frame 3");
      assert.deepStrictEqual(event.body.hitBreakpointIds, [set.body.breakpoints[0].id]);
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "score: 30 → 40", 4, watchAt("field")]);
      // Backwards: the last change before now.
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "score: 20 → 30", 3, watchAt("field")]);
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "score: 10 → 20", 2, watchAt("field")]);
      // With a condition, both ways.
      await s.ok("setDataBreakpoints", { breakpoints: [{ dataId, condition: "score == 50" }] });
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "score: 40 → 50", 5, watchAt("field")]);
      await s.ok("setDataBreakpoints", { breakpoints: [{ dataId, condition: "score < 20" }] });
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "score: 0 → 10", 1, watchAt("field")]);
      // Who set it first: init.
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "score: nil → 0", 0, watchAt("init") + 1]);
      await s.ok("setDataBreakpoints", { breakpoints: [] });
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },
  {
    group: "data", name: "data-breakpoint-on-a-local-ends-with-its-call",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: WATCH, frames: 4 }, { breakpoints: { [WATCH]: [{ line: watchAt("local-add"), condition: "n == 2" }] } });
      const stop = await s.stopped("breakpoint");
      const locals = (await s.scopes(stop.stack[0].id)).Locals.variablesReference;
      const dataId = await dataIdOf(s, { variablesReference: locals, name: "total" });
      assert.strictEqual((await s.ok("setDataBreakpoints", { breakpoints: [{ dataId }] })).body.breakpoints[0].verified, true);
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [] });
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "total: 4 → 5", 2, watchAt("local-return")]);
      // Backwards in its call: where it was declared.
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "total: nil → 4", 2, watchAt("local-add")]);
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "total: 4 → 5", 2, watchAt("local-return")]);
      // Its function returns: the breakpoint ends, says so, and the next call's total is
      // another variable.
      assert.strictEqual(await s.runToEnd(), 0);
      assert.strictEqual(s.pending("stopped"), 0);
      assert.strictEqual(s.output("console"), "The data breakpoint on total ended: its function returned.\n");
      const changed = s.events.filter((e) => e.event === "breakpoint").pop();
      assert.ok(changed && changed.body.breakpoint.verified === false, "the breakpoint is no longer verified");
    },
  },
  {
    group: "data", name: "data-breakpoint-on-an-upvalue",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: WATCH, frames: 4 }, { breakpoints: { [WATCH]: [{ line: watchAt("frame"), condition: "frame == 1" }] } });
      const stop = await s.stopped("breakpoint");
      const upvalues = (await s.scopes(stop.stack[0].id)).Upvalues.variablesReference;
      const dataId = await dataIdOf(s, { variablesReference: upvalues, name: "hits" });
      assert.strictEqual((await s.ok("setDataBreakpoints", { breakpoints: [{ dataId }] })).body.breakpoints[0].verified, true);
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [] });
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "hits: 1 → 2", 2, watchAt("global")]);
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "hits: 2 → 3", 3, watchAt("global")]);
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "hits: 1 → 2", 2, watchAt("global")]);
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "hits: 0 → 1", 1, watchAt("global")]);
      await s.ok("setDataBreakpoints", { breakpoints: [{ dataId, hitCondition: "4" }] });
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "hits: 3 → 4", 4, watchAt("global")]);
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },
  {
    group: "data", name: "data-breakpoint-on-a-nested-field",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: WATCH, frames: 4 }, { breakpoints: { [WATCH]: [{ line: watchAt("frame"), condition: "frame == 1" }] } });
      const stop = await s.stopped("breakpoint");
      // As VS Code asks: by the container's reference and the child's name.
      const upvalues = await s.variables((await s.scopes(stop.stack[0].id)).Upvalues.variablesReference);
      const player = await s.variables((await s.variables(upvalues.state.variablesReference)).player.variablesReference);
      const info = (await s.ok("dataBreakpointInfo", { variablesReference: player.pos.variablesReference, name: "x" })).body;
      assert.ok(info.dataId && /state\.player\.pos\.x/.test(info.description), JSON.stringify(info));
      await s.ok("setDataBreakpoints", { breakpoints: [{ dataId: info.dataId, condition: "state.player.pos.x ~= 6" }] });
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [] });
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "state.player.pos.x: 6 → 9", 3, watchAt("call")]);
      // Backwards, past the condition's hole, to the table's constructor: the same table in
      // the replayed run, from when it was made.
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "state.player.pos.x: 0 → 3", 1, watchAt("call")]);
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "state.player.pos.x: nil → 0", 0, 5]);
      assert.deepStrictEqual(await onTo(s, "continue"), ["data breakpoint", "state.player.pos.x: 0 → 3", 1, watchAt("call")]);
      await s.ok("setDataBreakpoints", { breakpoints: [] });
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },
  {
    group: "data", name: "data-breakpoints-see-every-kind-of-write",
    async run({ open }) {
      // rawset, table.insert and table.sort (the C API), a field made through __newindex, and
      // a table the host made: every change stops.
      const s = await open();
      await s.launch({ program: WATCH, frames: 3 }, { breakpoints: { [WATCH]: [{ line: watchAt("frame"), condition: "frame == nil" }] } });
      const stop = await s.stopped("breakpoint");
      const frameId = stop.stack[0].id;
      const ids = [];
      for (const name of ["state.player.pos.y", "inserted[1]", "sorted[1]", "proxy.k", "game.vars.seen"])
        ids.push({ dataId: await dataIdOf(s, { name, frameId }) });
      const set = await s.ok("setDataBreakpoints", { breakpoints: ids });
      assert.ok(set.body.breakpoints.every((b) => b.verified), JSON.stringify(set.body));
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [] });
      const seen = [];
      for (let i = 0; i < 8; i++) seen.push(await onTo(s, "continue"));
      assert.deepStrictEqual(seen, [
        ["data breakpoint", "inserted[1]: 0 → 1", 1, watchAt("sort")],
        ["data breakpoint", "sorted[1]: 5 → 1", 1, watchAt("newindex")],
        ["data breakpoint", "proxy.k: nil → 1", 1, watchAt("vars")],
        ["data breakpoint", "game.vars.seen: nil → 1", 1, watchAt("print")],
        ["data breakpoint", "state.player.pos.y: 0 → 2", 2, watchAt("insert")],
        ["data breakpoint", "inserted[1]: 1 → 2", 2, watchAt("sort")],
        ["data breakpoint", "proxy.k: 1 → 2", 2, watchAt("vars")],
        ["data breakpoint", "game.vars.seen: 1 → 2", 2, watchAt("print")],
      ]);
      assert.deepStrictEqual(await onTo(s, "reverseContinue"), ["data breakpoint", "proxy.k: 1 → 2", 2, watchAt("vars")]);
      await s.ok("setDataBreakpoints", { breakpoints: [] });
      assert.strictEqual(await s.runToEnd(), 0);
    },
  },

  // ---- the game is unchanged by the debugger ---------------------------------------------
  {
    group: "frames", name: "frames-equal-plain-run",
    async run({ work, open }) {
      const play = ["2 touch 10 20", "3 key1", "4 touch 30 40", "5 key0"];
      const shots = [2, 4, 6];
      const plain = plainRun(["--seed", "7", "--scale", "2", "--input", writeInput(work, "plain.txt", [...play, ...shots.map((f) => `${f} shot plain${f}.png`)]), GAME]);
      assert.strictEqual(plain.status, 1, `kelvo_run: ${plain.stderr}`);
      const input = writeInput(work, "in.txt", [...play, ...shots.flatMap((f) => [`${f} shot dbg${f}.png`, `${f} expect plain${f}.png`])]);
      const s = await open();
      await s.launch({ program: GAME, input, seed: 7, scale: 2 }, {
        exceptions: ["error"],
        breakpoints: { [GAME]: [{ line: at("bump-add") }, { line: at("draw"), condition: "count == 1" }] },
      });
      // Look at everything at every stop, step a little, then go on.
      let stops = 0;
      for (;;) {
        const event = await s.next(["stopped", "exited"]);
        s.putBack(event);
        if (event.event === "exited") break;
        const stop = await s.stopped();
        stops++;
        await picture(s, stop);
        const globals = (await s.scopes(stop.stack[0].id)).Globals;
        await s.variables(globals.variablesReference);
        await s.evaluate("score + count", stop.stack[0].id, "watch").catch(() => {});
        if (stop.event.body.reason === "breakpoint") {
          await s.ok("next", { threadId: 1 });
          await s.stopped("step");
        }
        await s.ok("continue", { threadId: 1 });
      }
      assert.ok(stops >= 4, `stops: ${stops}`);
      assert.strictEqual(await s.ended(), plain.status, "every expectation of kelvo_run's frames held");
      for (const f of shots) {
        assert.ok(fs.readFileSync(path.join(work, `dbg${f}.png`)).equals(fs.readFileSync(path.join(work, `plain${f}.png`))),
          `frame ${f} equals kelvo_run's byte for byte`);
      }
      assert.strictEqual(s.output("stdout"), plain.stdout, "the same seed gives the same random numbers");
    },
  },

  {
    group: "frames", name: "frames-equal-with-data-breakpoints-and-past-log-points",
    async run({ work, open }) {
      // Watched, printed from the past, sent back and forth: the frames are kelvo_run's.
      const shots = [2, 4, 6, 8];
      const plain = plainRun(["--seed", "3", "--frames", "9", "--input", writeInput(work, "plain.txt", shots.map((f) => `${f} shot plain${f}.png`)), WATCH]);
      assert.strictEqual(plain.status, 0, `kelvo_run: ${plain.stderr}`);
      const input = writeInput(work, "in.txt", shots.flatMap((f) => [`${f} shot dbg${f}.png`, `${f} expect plain${f}.png`]));
      const s = await open();
      await s.launch({ program: WATCH, input, seed: 3, frames: 9 }, { breakpoints: { [WATCH]: [{ line: watchAt("frame"), condition: "frame == 4" }] } });
      const stop = await s.stopped("breakpoint");
      const frameId = stop.stack[0].id;
      const ids = [];
      for (const name of ["score", "state.player.pos.x", "inserted[1]"]) ids.push({ dataId: await dataIdOf(s, { name, frameId }) });
      await s.ok("setDataBreakpoints", { breakpoints: ids });
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [{ line: watchAt("print"), logMessage: "x {state.player.pos.x}" }] });
      for (const command of ["reverseContinue", "reverseContinue", "continue", "stepBack", "reverseContinue", "next"]) {
        await s.ok(command, { threadId: 1 });
        await s.stopped();
      }
      await s.ok("setDataBreakpoints", { breakpoints: [] });
      assert.strictEqual(await s.runToEnd(), 0, "every expectation of kelvo_run's frames held");
      for (const f of shots) {
        assert.ok(fs.readFileSync(path.join(work, `dbg${f}.png`)).equals(fs.readFileSync(path.join(work, `plain${f}.png`))),
          `frame ${f} equals kelvo_run's byte for byte`);
      }
      assert.ok(plain.stdout.endsWith(s.output("stdout").split("\n").filter((l) => /^frame /.test(l)).slice(-3).join("\n") + "\n"));
    },
  },

  // ---- bad input ---------------------------------------------------------------------------
  {
    group: "bad_input", name: "bad-requests",
    async run({ work, open }) {
      let s = await open();
      await s.refused("launch", { program: GAME });
      await s.close();
      s = await open();
      await s.initialize();
      await s.refused("frobnicate", { any: 1 });
      await s.close();
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      const stop = await s.stopped("breakpoint");
      await s.refused("scopes", { frameId: 987654 });
      await s.refused("variables", { variablesReference: 987654 });
      await s.refused("evaluate", { expression: "1", frameId: 987654, context: "repl" });
      await s.refused("setVariable", { variablesReference: 987654, name: "x", value: "1" });
      await s.refused("evaluate", { expression: "end end", frameId: stop.stack[0].id, context: "repl" });
      await s.refused("setVariable", { variablesReference: (await s.scopes(stop.stack[0].id)).Locals.variablesReference, name: "n", value: "1 +" });
      const noSource = await s.request("setBreakpoints", { breakpoints: [{ line: 1 }] });
      assert.ok(!noSource.success || noSource.body.breakpoints.every((b) => !b.verified), "no source: refused or unverified");
      await s.refused("variables", { variablesReference: "nine" });
      await s.refused("evaluate", { frameId: stop.stack[0].id });
      // The game's state is unharmed.
      assert.strictEqual((await s.evaluate("n + count", stop.stack[0].id)).result, "1");
      assert.strictEqual(await s.runToEnd(), 0);
      assert.strictEqual(s.output("stdout"), plainRun(["--input", input, GAME]).stdout);
    },
  },
  {
    group: "bad_input", name: "bad-data-breakpoints",
    async run({ open }) {
      const s = await open();
      await s.launch({ program: WATCH, frames: 3 }, { breakpoints: { [WATCH]: [{ line: watchAt("local-add") }] } });
      let stop = await s.stopped("breakpoint");
      const scopes = await s.scopes(stop.stack[0].id);
      const stale = scopes.Locals.variablesReference;
      const none = async (args, why) => {
        const info = (await s.ok("dataBreakpointInfo", args)).body;
        assert.strictEqual(info.dataId, null, `no dataId for ${JSON.stringify(args)}: ${JSON.stringify(info)}`);
        assert.match(info.description, why, JSON.stringify(args));
      };
      await none({ variablesReference: stale, name: "nosuch" }, /no local 'nosuch'/);
      await none({ variablesReference: scopes.Upvalues.variablesReference, name: "nosuch" }, /no upvalue/);
      await none({ name: "step(2)", frameId: stop.stack[0].id }, /not a variable/);
      await none({ name: "total + 1", frameId: stop.stack[0].id }, /not a variable/);
      await none({ name: "n.x", frameId: stop.stack[0].id }, /not a field of a table/);
      const globals = await s.variables(scopes.Globals.variablesReference);
      await none({ variablesReference: globals.proxy.variablesReference, name: "[metatable]" }, /metatable/);
      const set = await s.ok("setDataBreakpoints", { breakpoints: [{ dataId: "no-such-data" }, { dataId: 7 }, "x",
        { dataId: await dataIdOf(s, { variablesReference: stale, name: "total" }), hitCondition: "often" }] });
      assert.deepStrictEqual(set.body.breakpoints.map((b) => b.verified), [false, false, false, false]);
      assert.ok(set.body.breakpoints.every((b) => typeof b.message === "string" && b.message.length > 0), JSON.stringify(set.body));
      await s.ok("continue", { threadId: 1 });
      stop = await s.stopped("breakpoint");
      // A reference of the last stop names nothing now.
      await none({ variablesReference: stale, name: "total" }, /no variable reference/);
      await s.ok("setBreakpoints", { source: { path: WATCH }, breakpoints: [] });
      assert.strictEqual(await s.runToEnd(), 0);
      // Running: nothing to look at.
      const r = await open();
      await r.launch({ program: ENDLESS, frames: 100000000 });
      const running = (await r.ok("dataBreakpointInfo", { name: "ticks" })).body;
      assert.strictEqual(running.dataId, null);
      assert.match(running.description, /running/);
      await r.ok("terminate");
      await r.next("terminated");
    },
  },
  {
    group: "bad_input", name: "requests-out-of-place",
    async run({ work, open }) {
      // Valid requests at moments they make no sense: each is answered, one way or the other,
      // and the run still ends as kelvo_run's.
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      const s = await open();
      await s.initialize();
      for (const [command, args] of [["stackTrace", { threadId: 1 }], ["continue", { threadId: 1 }],
        ["stepBack", { threadId: 1 }], ["evaluate", { expression: "1", context: "repl" }]]) {
        await s.request(command, args);
      }
      await s.launch({ program: GAME, input, stopOnEntry: true }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      await s.stopped("entry");
      await s.request("reverseContinue", { threadId: 1 }).then((r) => r.success && s.stopped("entry"));
      await s.request("stepBack", { threadId: 1 }).then((r) => r.success && s.stopped("entry"));
      await s.request("pause", { threadId: 1 });
      await s.request("launch", { program: GAME, input });
      await s.request("configurationDone");
      await s.request("stackTrace", { threadId: 99 });
      await s.request("evaluate", { expression: "score", context: "repl" });
      assert.strictEqual((await s.ok("threads")).body.threads.length, 1);
      await s.ok("continue", { threadId: 1 });
      await s.stopped("breakpoint");
      await s.request("continue", { threadId: 1 });
      assert.strictEqual(await s.ended(), 0);
      assert.strictEqual(s.output("stdout"), plainRun(["--input", input, GAME]).stdout);
      for (const command of ["continue", "next", "stackTrace", "pause", "reverseContinue"]) {
        await s.request(command, { threadId: 1 });
      }
    },
  },
  {
    group: "bad_input", name: "bad-framing",
    async run({ work }) {
      // Each fault comes after an initialize that is answered and before a request that must
      // be answered too, unless the adapter ends cleanly at the fault.
      const initialize = frameOf({ seq: 1, type: "request", command: "initialize", arguments: { adapterID: "kelvo" } });
      const threads = frameOf({ seq: 50, type: "request", command: "threads" });
      const cases = [
        ["not JSON", frameOf("hello {") + threads],
        ["JSON that is not a request", frameOf("[1,2]") + frameOf('{"seq":"x"}') + frameOf("null") + threads],
        ["no Content-Length", "Content-Type: text\r\n\r\n{}" + threads],
        ["a length that is not a number", "Content-Length: many\r\n\r\n{}" + threads],
        ["a body cut short", 'Content-Length: 100\r\n\r\n{"seq":1,"type":"req'],
        ["a header cut short", "Content-Len"],
        ["an enormous length", "Content-Length: 99999999999999999999\r\n\r\n{}"],
      ];
      // Every case is tried; the faults found are reported together.
      const found = [];
      for (const [what, fault] of cases) {
        try {
          await oneFault(what, fault);
        } catch (error) {
          found.push(`${what}: ${error.message.slice(0, 300)}`);
        }
      }
      assert.deepStrictEqual(found, [], "framing faults");

      async function oneFault(what, fault) {
        const wantsAnswer = fault.endsWith(threads);
        const result = await rawExchange(work, initialize + fault,
          (messages) => messages.some((m) => m.request_seq === (wantsAnswer ? 50 : 1)));
        assert.deepStrictEqual(result.faults, [], `${what}: standard output holds only frames`);
        assert.ok(result.exit.signal === null, `${what}: ended by signal ${result.exit.signal}`);
        assert.ok(!/AddressSanitizer|runtime error:/.test(result.stderr), `${what}: ${result.stderr}`);
        const first = result.messages.find((m) => m.request_seq === 1);
        assert.ok(first && first.success && first.command === "initialize", `${what}: the initialize before the fault is answered`);
        for (const m of result.messages.filter((m) => m.type === "response" && m.request_seq !== 1 && m.request_seq !== 50)) {
          assert.strictEqual(m.success, false, `${what}: an answer to the fault is an error response`);
        }
        if (wantsAnswer && !result.exit.endedFirst) {
          assert.ok(result.messages.some((m) => m.request_seq === 50), `${what}: the request after the fault is answered`);
        }
      }
    },
  },
  {
    group: "bad_input", name: "mutated-messages",
    async run({ work }) {
      // Valid requests with bytes changed, fields dropped or of the wrong type, each in a frame
      // of the right length: every one is answered or skipped, and the adapter goes on.
      let seed = 12345;
      const random = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
      const base = [
        { command: "setBreakpoints", arguments: { source: { path: GAME }, breakpoints: [{ line: 10, condition: "x" }] } },
        { command: "stackTrace", arguments: { threadId: 1 } },
        { command: "variables", arguments: { variablesReference: 1, start: 0, count: 3 } },
        { command: "evaluate", arguments: { expression: "1+1", context: "repl" } },
        { command: "setVariable", arguments: { variablesReference: 2, name: "a", value: "1" } },
        { command: "stepBack", arguments: { threadId: 1 } },
        { command: "scopes", arguments: { frameId: 1 } },
        { command: "next", arguments: { threadId: 1 } },
        { command: "setExceptionBreakpoints", arguments: { filters: ["error"] } },
      ];
      const odd = [null, -1, 2147483648, "x", [], {}, true, 1e300, "\u0000\u00ff", "\ud800"];
      // A game stopped on entry first, so that the mutated requests meet a real stop.
      let bytes = [
        { seq: 1, type: "request", command: "initialize", arguments: { adapterID: "kelvo" } },
        { seq: 2, type: "request", command: "launch", arguments: { program: GAME, frames: 3, stopOnEntry: true } },
        { seq: 3, type: "request", command: "configurationDone" },
      ].map(frameOf).join("");
      for (let i = 0; i < 3000; i++) {
        const message = JSON.parse(JSON.stringify({ seq: i + 10, type: "request", ...base[random(base.length)] }));
        const args = message.arguments;
        const keys = Object.keys(args);
        const key = keys[random(keys.length)];
        switch (random(4)) {
          case 0: args[key] = odd[random(odd.length)]; break;
          case 1: delete args[key]; break;
          case 2: message[["seq", "type", "command", "arguments"][random(4)]] = odd[random(odd.length)]; break;
          default: break;
        }
        let text = JSON.stringify(message);
        if (random(3) === 0) {
          const at = random(text.length);
          text = text.slice(0, at) + String.fromCharCode(32 + random(95)) + text.slice(at + 1);
        }
        bytes += frameOf(text);
      }
      bytes += frameOf({ seq: 9999, type: "request", command: "threads" });
      const result = await rawExchange(work, bytes, (messages) => messages.some((m) => m.request_seq === 9999));
      assert.ok(result.messages.some((m) => m.event === "stopped"), "the game was stopped");
      assert.ok(result.messages.filter((m) => m.success === true).length > 100, "many of the requests were valid enough to work");
      assert.deepStrictEqual(result.faults, [], "standard output holds only frames");
      assert.ok(result.exit.signal === null, `ended by signal ${result.exit.signal}`);
      assert.ok(!/AddressSanitizer|runtime error:/.test(result.stderr), result.stderr.slice(0, 2000));
      assert.ok(result.messages.some((m) => m.request_seq === 9999), "the last request was answered");
    },
  },
  {
    group: "bad_input", name: "client-vanishes",
    async run({ work, open }) {
      // Standard input closed while stopped, and while running: the adapter ends by itself.
      const input = writeInput(work, "in.txt", ["2 touch 10 20"]);
      let s = await open();
      await s.launch({ program: GAME, input }, { breakpoints: { [GAME]: [{ line: at("bump-add") }] } });
      await s.stopped("breakpoint");
      s.child.stdin.end();
      await withTimeout(s.exited, "end of the adapter once its input closed while stopped");
      s = await open();
      await s.launch({ program: ENDLESS, frames: 100000000 });
      s.child.stdin.end();
      await withTimeout(s.exited, "end of the adapter once its input closed while running");
    },
  },
];

// Writes BYTES to a fresh adapter and closes its input, unless DONE(messages) asks to wait for
// answers first: what it wrote, how it ended.
function rawExchange(work, bytes, done) {
  return new Promise((resolve, reject) => {
    const child = childProcess.spawn(KELVO_RUN, ["--dap"], { cwd: work });
    const reader = new FrameReader();
    let stderr = "";
    let closed = !done;
    child.stdin.on("error", () => {});
    child.stdout.on("data", (data) => {
      reader.push(data);
      if (!closed && done(reader.messages)) { closed = true; child.stdin.end(); }
    });
    child.stderr.on("data", (data) => { stderr += data.toString(); });
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`the adapter hung; it wrote ${JSON.stringify(reader.messages).slice(0, 500)}; stderr ${stderr.slice(0, 500)}`));
    }, PATIENCE_MS);
    child.on("close", (code, signal) => {
      clearTimeout(timer);
      resolve({ messages: reader.messages, faults: reader.faults, stderr, exit: { code, signal, endedFirst: !closed } });
    });
    child.stdin.write(bytes);
    if (!done) child.stdin.end();
  });
}

if (!KELVO_RUN) {
  console.error("KELVO_RUN must name the kelvo_run program");
  process.exit(2);
}
runTable(table, process.argv.slice(2)).then((status) => process.exit(status), (error) => {
  console.error(error);
  process.exit(1);
});
