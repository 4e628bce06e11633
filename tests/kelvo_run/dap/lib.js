// Helpers for the debugger tests: a session of kelvo_run --dap driven through the protocol's own
// test client (DebugClient), the plain kelvo_run runs it is compared with, and a strict reader of
// the adapter's standard output (every byte must belong to a Content-Length frame).
"use strict";
const assert = require("assert");
const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const { DebugClient } = require("@vscode/debugadapter-testsupport");

const KELVO_RUN = process.env.KELVO_RUN;
const FIXTURES = path.join(__dirname, "fixtures");
// How long any one awaited answer or event may take before the session counts as hung.
const PATIENCE_MS = Number(process.env.KELVO_DAP_PATIENCE_MS || 10000);

function artifactsDir(name) {
  const root = process.env.KELVO_ARTIFACTS || path.join(require("os").tmpdir(), "kelvo-dap");
  const dir = path.join(root, name);
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

function fixture(name) {
  return path.join(FIXTURES, name);
}

// The line of FILE that carries the mark "@MARK".
function lineOf(file, mark) {
  const lines = fs.readFileSync(file, "utf8").split("\n");
  const index = lines.findIndex((line) => new RegExp(`@${mark}(\\s|$)`).test(line));
  assert.ok(index >= 0, `no line marked @${mark} in ${file}`);
  return index + 1;
}

// kelvo_run itself, with no debugger: { status, stdout, stderr }.
function plainRun(args, options = {}) {
  const run = childProcess.spawnSync(KELVO_RUN, args, { encoding: "utf8", ...options });
  if (run.error) throw run.error;
  return { status: run.status, stdout: run.stdout, stderr: run.stderr };
}

// kelvo_run's message on standard error without its program prefix and the help pointer, as a
// launch failure is to carry it.
function plainMessage(stderr) {
  return stderr.trim().split("\n")[0].replace(/^kelvo_run: /, "").replace(/ \(see kelvo_run --help\)$/, "");
}

// The lines of kelvo_run's standard error without the summary line that ends every run.
function withoutSummary(text) {
  return text.split("\n").filter((line) => line !== "" && !/^kelvo_run: \d+ frames?, /.test(line));
}

// Reads Content-Length frames from a byte stream and refuses anything else.
class FrameReader {
  constructor() {
    this.buffer = Buffer.alloc(0);
    this.messages = [];
    this.faults = [];
  }

  push(data) {
    this.buffer = Buffer.concat([this.buffer, data]);
    for (;;) {
      const end = this.buffer.indexOf("\r\n\r\n");
      if (end < 0) {
        const head = this.buffer.toString("latin1");
        const prefix = "Content-Length: ";
        if (!head.startsWith(prefix) && !prefix.startsWith(head)) {
          this.fault(`bytes outside a frame: ${JSON.stringify(head.slice(0, 80))}`);
        }
        return;
      }
      const header = this.buffer.slice(0, end).toString("latin1");
      const match = /^Content-Length: (\d+)$/m.exec(header);
      if (!match || !/^Content-Length: \d+(\r\n[A-Za-z-]+: [^\r\n]*)*$/.test(header)) {
        this.fault(`bad frame header ${JSON.stringify(header.slice(0, 80))}`);
        return;
      }
      const length = Number(match[1]);
      if (this.buffer.length < end + 4 + length) return;
      const body = this.buffer.slice(end + 4, end + 4 + length).toString("utf8");
      this.buffer = this.buffer.slice(end + 4 + length);
      try {
        this.messages.push(JSON.parse(body));
      } catch (error) {
        this.fault(`a frame body that is not JSON: ${JSON.stringify(body.slice(0, 80))}`);
      }
    }
  }

  fault(text) {
    this.faults.push(text);
    this.buffer = Buffer.alloc(0);
  }
}

function frameOf(text) {
  const body = typeof text === "string" ? text : JSON.stringify(text);
  return `Content-Length: ${Buffer.byteLength(body, "utf8")}\r\n\r\n${body}`;
}

function withTimeout(promise, what, ms = PATIENCE_MS) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no ${what} within ${ms} ms`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

// The fields every message of these kinds must carry (strict clients break without them).
function checkRequired(command, response) {
  const body = response.body || {};
  const fail = (what) => assert.fail(`${command} response: ${what} in ${JSON.stringify(body).slice(0, 300)}`);
  const isInt = (v) => Number.isInteger(v);
  switch (command) {
    case "threads":
      if (!Array.isArray(body.threads)) fail("no threads");
      for (const t of body.threads) if (!isInt(t.id) || typeof t.name !== "string") fail("a thread without id or name");
      break;
    case "stackTrace":
      if (!Array.isArray(body.stackFrames)) fail("no stackFrames");
      for (const f of body.stackFrames) {
        if (!isInt(f.id) || typeof f.name !== "string" || !isInt(f.line) || !isInt(f.column)) fail("a frame without id, name, line or column");
      }
      break;
    case "scopes":
      if (!Array.isArray(body.scopes)) fail("no scopes");
      for (const s of body.scopes) {
        if (typeof s.name !== "string" || !isInt(s.variablesReference) || typeof s.expensive !== "boolean") fail("a scope without name, variablesReference or expensive");
      }
      break;
    case "variables":
      if (!Array.isArray(body.variables)) fail("no variables");
      for (const v of body.variables) {
        if (typeof v.name !== "string" || typeof v.value !== "string" || !isInt(v.variablesReference)) fail(`a variable without name, value or variablesReference`);
      }
      break;
    case "evaluate":
      if (typeof body.result !== "string" || !isInt(body.variablesReference)) fail("no result or variablesReference");
      break;
    case "setVariable":
      if (typeof body.value !== "string") fail("no value");
      break;
    case "setBreakpoints":
    case "setFunctionBreakpoints":
      if (!Array.isArray(body.breakpoints)) fail("no breakpoints");
      for (const b of body.breakpoints) if (typeof b.verified !== "boolean") fail("a breakpoint without verified");
      break;
    default:
      break;
  }
}

// One debug session: kelvo_run --dap started by DebugClient, every event kept in order.
class Session {
  constructor(work, options = {}) {
    this.work = work;
    this.client = new DebugClient(KELVO_RUN, "--dap", "kelvo", {
      cwd: options.cwd || work,
      env: { ...process.env, ...(options.env || {}) },
    });
    this.client.defaultTimeout = PATIENCE_MS;
    this.events = [];
    this.untaken = [];
    this.waiters = [];
    this.stderr = "";
    this.reader = new FrameReader();
    this.exit = null;
  }

  async start() {
    const emit = this.client.emit.bind(this.client);
    this.client.emit = (name, event) => {
      if (event && event.type === "event") this.record(event);
      return emit(name, event);
    };
    await this.client.start();
    const child = this.client._adapterProcess;
    this.child = child;
    child.stderr.on("data", (data) => { this.stderr += data.toString(); });
    child.stdout.on("data", (data) => this.reader.push(data));
    // 'close' comes once its output is read to the end, so every event it wrote is kept.
    this.exited = new Promise((resolve) => {
      child.on("close", (code, signal) => { this.exit = { code, signal }; resolve(this.exit); });
    });
    // A vanished adapter is seen by the test, not by an unhandled EPIPE.
    child.stdin.on("error", () => {});
    return this;
  }

  record(event) {
    this.events.push(event);
    const index = this.waiters.findIndex((w) => w.types.includes(event.event));
    if (index >= 0) {
      this.waiters.splice(index, 1)[0].resolve(event);
      return;
    }
    this.untaken.push(event);
  }

  // The next event of TYPE (or of any of the types in an array) not taken yet; one that came
  // before the call counts.
  next(type, ms = PATIENCE_MS) {
    const types = Array.isArray(type) ? type : [type];
    const index = this.untaken.findIndex((e) => types.includes(e.event));
    if (index >= 0) return Promise.resolve(this.untaken.splice(index, 1)[0]);
    const waiter = { types };
    const waited = new Promise((resolve) => { waiter.resolve = resolve; });
    this.waiters.push(waiter);
    return withTimeout(Promise.race([waited, this.endedEarly()]), `'${types.join("' or '")}' event`, ms).catch((error) => {
      this.waiters = this.waiters.filter((w) => w !== waiter);
      throw new Error(`${error.message}; events so far: ${this.eventSummary()}; adapter stderr: ${this.stderr.slice(-800)}`);
    });
  }

  // Puts a taken event back, to be taken first.
  putBack(event) {
    this.untaken.unshift(event);
  }

  pending(type) {
    return this.untaken.filter((e) => e.event === type).length;
  }

  eventSummary() {
    return this.events.map((e) => e.event + (e.body && e.body.reason ? `(${e.body.reason})` : "")).slice(-15).join(" ");
  }

  // A request answered either way: the whole response.
  request(command, args) {
    const answered = new Promise((resolve) => this.client.doSend(command, args, resolve));
    return withTimeout(Promise.race([answered, this.endedEarly()]), `answer to '${command}'`);
  }

  // Fails once the adapter has ended, for whatever still waits on it.
  endedEarly() {
    return this.exited.then((exit) => {
      throw new Error(`the adapter ended (status ${exit.code}, signal ${exit.signal})`);
    });
  }

  // A request that must succeed: its response, checked for the required fields.
  async ok(command, args) {
    const response = await this.request(command, args);
    assert.ok(response.success, `${command} ${JSON.stringify(args || {})} failed: ${response.message} ${JSON.stringify(response.body || {})}`);
    assert.strictEqual(response.command, command);
    checkRequired(command, response);
    return response;
  }

  // A request that must be refused with an error response.
  async refused(command, args) {
    const response = await this.request(command, args);
    assert.strictEqual(response.success, false, `${command} ${JSON.stringify(args || {})} was not refused: ${JSON.stringify(response.body || {})}`);
    assert.strictEqual(response.command, command);
    return response;
  }

  async initialize() {
    const response = await this.ok("initialize", {
      clientID: "kelvo-tests", adapterID: "kelvo", linesStartAt1: true, columnsStartAt1: true,
      pathFormat: "path", supportsVariableType: true, supportsVariablePaging: true,
    });
    this.capabilities = response.body || {};
    return this.capabilities;
  }

  // initialize, launch, the configuration (breakpoints by file, exception filters), then
  // configurationDone; the launch's response may come before or after configurationDone.
  async launch(args, config = {}) {
    if (!this.capabilities) await this.initialize();
    const launched = this.request("launch", args);
    // A launch refused at once may never be followed by `initialized`.
    const early = await Promise.race([this.next("initialized").then(() => null), launched.then((r) => (r.success ? new Promise(() => {}) : r))]);
    if (early) assert.fail(`launch failed: ${early.message}`);
    this.breakpoints = {};
    for (const [file, breakpoints] of Object.entries(config.breakpoints || {})) {
      const response = await this.ok("setBreakpoints", {
        source: { path: file }, breakpoints, lines: breakpoints.map((b) => b.line),
      });
      this.breakpoints[file] = response.body.breakpoints;
    }
    if (config.functionBreakpoints) {
      await this.ok("setFunctionBreakpoints", { breakpoints: config.functionBreakpoints });
    }
    await this.ok("setExceptionBreakpoints", { filters: config.exceptions || [] });
    await this.ok("configurationDone");
    const response = await launched;
    assert.ok(response.success, `launch failed: ${response.message} ${JSON.stringify(response.body || {})}`);
    return response;
  }

  // The next stop: its event, the stack and the frame number from the description.
  async stopped(reason) {
    const event = await this.next("stopped");
    if (reason) {
      assert.strictEqual(event.body.reason, reason, `stopped for ${event.body.reason}, wanted ${reason} (${event.body.description})`);
    }
    assert.strictEqual(event.body.threadId, 1, "a stop names thread 1");
    const stack = (await this.ok("stackTrace", { threadId: 1 })).body.stackFrames;
    const number = /frame (\d+)/i.exec(event.body.description || "");
    assert.ok(number, `no frame number in the description ${JSON.stringify(event.body.description)}`);
    return { event, stack, frame: Number(number[1]), line: stack.length ? stack[0].line : 0 };
  }

  async scopes(frameId) {
    const scopes = (await this.ok("scopes", { frameId })).body.scopes;
    return Object.fromEntries(scopes.map((s) => [s.name, s]));
  }

  // The children of a reference, by name.
  async variables(variablesReference, extra = {}) {
    const list = (await this.ok("variables", { variablesReference, ...extra })).body.variables;
    return Object.fromEntries(list.map((v) => [v.name, v]));
  }

  async variableList(variablesReference, extra = {}) {
    return (await this.ok("variables", { variablesReference, ...extra })).body.variables;
  }

  async evaluate(expression, frameId, context = "repl") {
    return (await this.ok("evaluate", { expression, frameId, context })).body;
  }

  // Output text by category, in order.
  output(category) {
    return this.events.filter((e) => e.event === "output" && e.body.category === category)
      .map((e) => e.body.output).join("");
  }

  // Continue until the run ends: the exit status from `exited`, which must come before
  // `terminated`.
  async runToEnd() {
    await this.ok("continue", { threadId: 1 });
    return this.ended();
  }

  async ended() {
    const exited = await this.next("exited");
    await this.next("terminated");
    const order = this.events.map((e) => e.event).filter((e) => e === "exited" || e === "terminated");
    assert.deepStrictEqual(order.slice(0, 2), ["exited", "terminated"], "exited comes before terminated");
    return exited.body.exitCode;
  }

  // Ends the session and checks the adapter ended cleanly and wrote nothing but frames.
  async close() {
    if (!this.exit) {
      const response = await this.request("disconnect", { terminateDebuggee: true }).catch(() => null);
      if (response) assert.ok(response.success, `disconnect failed: ${response.message}`);
      this.child.stdin.end();
      await withTimeout(this.exited, "end of the adapter after disconnect");
    }
    this.checkClean();
  }

  checkClean() {
    assert.deepStrictEqual(this.reader.faults, [], "standard output holds only protocol frames");
    assert.ok(this.exit && this.exit.signal === null, `the adapter ended by signal ${this.exit && this.exit.signal}`);
    assert.ok(!/AddressSanitizer|runtime error:|LeakSanitizer/.test(this.stderr), `sanitizer report: ${this.stderr.slice(0, 2000)}`);
  }

  kill() {
    if (this.child && !this.exit) this.child.kill("SIGKILL");
  }
}

async function session(work, options) {
  return new Session(work, options).start();
}

// Runs the named sessions of TABLE (all when none is named), one after another, and reports
// each; the process fails when one did.
async function runTable(table, names) {
  const chosen = names.length ? table.filter((t) => names.includes(t.group) || names.includes(t.name)) : table;
  assert.ok(chosen.length, `no sessions called ${names.join(" ")}`);
  let failed = 0;
  for (const entry of chosen) {
    const started = Date.now();
    const opened = [];
    const open = async (options) => {
      const s = await session(artifactsDir(`${entry.name}.${opened.length + 1}`), options);
      opened.push(s);
      return s;
    };
    try {
      await entry.run({ work: artifactsDir(entry.name + ".work"), open });
      for (const s of opened) await s.close();
      console.log(`ok   ${entry.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed++;
      console.log(`FAIL ${entry.name}: ${error.stack || error}`);
      for (const s of opened) {
        if (s.stderr) console.log(`     adapter stderr: ${s.stderr.slice(-1500)}`);
      }
    } finally {
      for (const s of opened) s.kill();
    }
  }
  console.log(`${chosen.length - failed} of ${chosen.length} sessions passed`);
  return failed ? 1 : 0;
}

module.exports = {
  KELVO_RUN, FIXTURES, PATIENCE_MS, artifactsDir, fixture, lineOf, plainRun, plainMessage,
  withoutSummary, FrameReader, frameOf, withTimeout, Session, session, runTable,
};
