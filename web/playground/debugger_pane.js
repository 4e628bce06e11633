// The playground's debugger: the page's side of the device's DapSession. It launches each run
// (Run always debugs), keeps the breakpoints (in the gutter and in local storage, with the
// text), and drives the pane below the editor: the controls and their keys, the stop's reason,
// line and frame, the variables, the call stack, the console and the timeline of frames.
import { DebugClient, SCRIPT_PATH } from "./debug_client.js";
import { markStoppedLine, markedBreakpointLines, showBreakpoints } from "./editor_debug.js";

const BREAKPOINTS_KEY = "kelvo-playground-breakpoints";
// The device runs the edited text as /kelvo/game.lua; its messages are shown as kelvo_run
// shows them for `kelvo_run game.lua`.
const SHOWN_PATH = "game.lua";
const OPEN_SCOPES = new Set(["Locals", "Upvalues"]);
const THREAD = { threadId: 1 };
// The console keeps its last lines only.
const CONSOLE_LINES = 2000;
// The device's own notes on starting the script, which are not the script's output.
const DEVICE_NOTE = /^(Registered game: |Selected game: |Lua bindings registered$|LuaGame: |LuaGameLoader: )/;

const byId = (id) => document.getElementById(id);

export function shownText(text) {
  return text.split(SCRIPT_PATH).join(SHOWN_PATH);
}

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function randomSeed() {
  return crypto.getRandomValues(new Uint32Array(1))[0];
}

export class DebuggerPane {
  // device: the DeviceClient; editor(): the editor's view; seed: the address's, or -1;
  // onScriptError(line): a script error to show under the screen; showStatus(text).
  constructor({ device, editor, seed, onScriptError, showStatus }) {
    this.device = device;
    this.editor = editor;
    this.seed = seed;
    this.onScriptError = onScriptError;
    this.showStatus = showStatus;
    this.client = new DebugClient({
      send: (message) => device.debugRequest(message),
      onEvent: (event, frame) => this.onEvent(event, frame),
    });
    this.breakpoints = [];
    this.dataBreakpoints = [];
    this.running = false;
    this.stop = null;  // { reason, text, frame, line, frames }
    this.selected = 0;  // the call stack's selected frame, an index into stop.frames
    this.lastFrame = 0;  // the latest frame the run reached
    this.runText = null;  // the text the run started with
    this.stopWaiters = [];
    this.consoleLines = [];
    this.pane = byId("debugger");
    this.wireControls();
    this.showState();
  }

  get available() {
    return this.device.debugging;
  }

  // ---- Breakpoints ----------------------------------------------------------------------------

  // The breakpoints kept with the text `text` (they are not restored for another text).
  restoreBreakpoints(text) {
    try {
      const kept = JSON.parse(localStorage.getItem(BREAKPOINTS_KEY) || "null");
      if (kept && kept.text === text && Array.isArray(kept.breakpoints)) {
        this.breakpoints = kept.breakpoints.filter((b) => Number.isInteger(b.line) && b.line >= 1);
      }
    } catch (error) {
      this.breakpoints = [];
    }
    showBreakpoints(this.editor(), this.breakpoints);
  }

  storeBreakpoints() {
    try {
      localStorage.setItem(BREAKPOINTS_KEY, JSON.stringify({
        text: this.editor().state.doc.toString(), breakpoints: this.breakpoints,
      }));
    } catch (error) {
      // Storage off: they last as long as the page.
    }
  }

  // After an edit: the breakpoints moved with their lines.
  textChanged() {
    const lines = markedBreakpointLines(this.editor());
    if (lines.length === this.breakpoints.length) {
      const sorted = [...this.breakpoints].sort((a, b) => a.line - b.line);
      sorted.forEach((breakpoint, i) => { breakpoint.line = lines[i]; });
      this.breakpoints = sorted;
    } else {
      // Lines deleted with their breakpoints: the marks left say which remain.
      const left = new Set(lines);
      this.breakpoints = this.breakpoints.filter((breakpoint) => left.has(breakpoint.line));
    }
    this.storeBreakpoints();
  }

  toggleBreakpoint(line) {
    const at = this.breakpoints.findIndex((breakpoint) => breakpoint.line === line);
    const wanted = at >= 0 ? this.breakpoints.filter((_, i) => i !== at)
                           : [...this.breakpoints, { line }];
    return this.setBreakpoints(wanted);
  }

  // Sets the breakpoints to `wanted` ([{ line, condition, hitCondition, logMessage }]). Those
  // the debugger places elsewhere move there (a line without code: to the next one with code);
  // those it refuses are dropped, saying why. Resolves to the breakpoints as placed.
  async setBreakpoints(wanted) {
    const lines = this.editor().state.doc.lines;
    const refused = [];
    const kept = [];
    for (const item of wanted) {
      const line = Number(item.line);
      if (!Number.isInteger(line) || line < 1) {
        refused.push(`a breakpoint needs a line number from 1, not ${JSON.stringify(item.line)}`);
      } else if (line > lines) {
        refused.push(`line ${line} is beyond the script's last line (${lines})`);
      } else {
        const breakpoint = { line };
        for (const key of ["condition", "hitCondition", "logMessage"]) {
          if (item[key]) breakpoint[key] = String(item[key]);
        }
        kept.push(breakpoint);
      }
    }
    this.breakpoints = kept;
    // The running script's lines are those of the text it was started with: after an edit the
    // breakpoints wait for the next Run.
    if (this.available && this.running && this.editor().state.doc.toString() === this.runText) {
      try {
        const body = await this.client.request("setBreakpoints", this.breakpointArguments());
        this.placeBreakpoints(body.breakpoints || [], refused);
      } catch (error) {
        refused.push(error.message);
      }
    }
    if (refused.length) this.showStatus(`Breakpoint refused: ${refused.join("; ")}.`);
    showBreakpoints(this.editor(), this.breakpoints);
    this.storeBreakpoints();
    return this.breakpoints.map((breakpoint) => ({ ...breakpoint }));
  }

  breakpointArguments() {
    return { source: { path: SCRIPT_PATH }, breakpoints: this.breakpoints };
  }

  // The debugger's answer to setBreakpoints, one entry per breakpoint sent.
  placeBreakpoints(placed, refused) {
    const kept = [];
    this.breakpoints.forEach((breakpoint, i) => {
      const answer = placed[i];
      if (answer && !answer.verified && /^no code on or after line/.test(answer.message || "")) {
        refused.push(`line ${breakpoint.line}: ${answer.message}`);
        return;
      }
      if (answer && answer.verified && answer.line) breakpoint.line = answer.line;
      if (!kept.some((other) => other.line === breakpoint.line)) kept.push(breakpoint);
    });
    this.breakpoints = kept;
  }

  // The small form of a right-click in the gutter: condition, hit count, log message.
  editBreakpoint(line, event) {
    const form = byId("breakpoint-form");
    const existing = this.breakpoints.find((breakpoint) => breakpoint.line === line) || { line };
    byId("breakpoint-line").textContent = String(line);
    byId("breakpoint-condition").value = existing.condition || "";
    byId("breakpoint-hit").value = existing.hitCondition || "";
    byId("breakpoint-log").value = existing.logMessage || "";
    form.hidden = false;
    form.style.left = `${event.clientX + window.scrollX}px`;
    form.style.top = `${event.clientY + window.scrollY}px`;
    form.dataset.line = String(line);
    byId("breakpoint-condition").focus();
  }

  saveBreakpointForm(remove) {
    const form = byId("breakpoint-form");
    const line = Number(form.dataset.line);
    form.hidden = true;
    const others = this.breakpoints.filter((breakpoint) => breakpoint.line !== line);
    if (remove) return this.setBreakpoints(others);
    return this.setBreakpoints([...others, {
      line,
      condition: byId("breakpoint-condition").value.trim(),
      hitCondition: byId("breakpoint-hit").value.trim(),
      logMessage: byId("breakpoint-log").value,
    }]);
  }

  // ---- Runs -----------------------------------------------------------------------------------

  // A new run: the debugger's first requests, sent with it (none without a debugger).
  firstRequests() {
    this.client.forget();
    this.leaveStop();
    this.dataBreakpoints = [];
    this.lastFrame = 0;
    this.running = this.available;
    this.runText = this.editor().state.doc.toString();
    this.showState();
    if (!this.available) return [];
    const launch = { program: SCRIPT_PATH, window: true, seed: this.seed >= 0 ? this.seed : randomSeed() };
    const requests = [
      this.client.make("initialize", { clientID: "kelvo-playground", adapterID: "kelvo",
                                       linesStartAt1: true, columnsStartAt1: true, pathFormat: "path" }),
      this.client.make("launch", launch),
      this.client.make("setBreakpoints", this.breakpointArguments()),
      this.client.make("setExceptionBreakpoints", { filters: byId("debug-stop-on-errors").checked ? ["error"] : [] }),
      this.client.make("configurationDone"),
    ];
    const refused = [];
    requests[1].answer.catch((error) => this.showStatus(`The debugger could not launch the script: ${error.message}`));
    requests[2].answer.then((body) => {
      this.placeBreakpoints(body.breakpoints || [], refused);
      if (refused.length) this.showStatus(`Breakpoint refused: ${refused.join("; ")}.`);
      showBreakpoints(this.editor(), this.breakpoints);
      this.storeBreakpoints();
    }, () => {});
    return requests.map((request) => request.message);
  }

  onEvent(event, frame) {
    const body = event.body || {};
    switch (event.event) {
      case "stopped":
        this.enterStop(body, frame);
        break;
      case "output":
        this.onOutput(body, frame);
        break;
      case "exited":
      case "terminated":
        this.running = false;
        this.leaveStop();
        this.showState();
        break;
      default:
        break;
    }
  }

  onOutput(body, frame) {
    const text = shownText(String(body.output || "")).replace(/\n$/, "");
    for (const line of text.split("\n")) {
      if (body.category === "stderr") {
        if (!line.startsWith("kelvo_run:")) this.onScriptError(line);
        continue;
      }
      if (DEVICE_NOTE.test(line)) continue;
      this.print(/^\[frame \d+\]/.test(line) ? line : `[frame ${frame}] ${line}`);
    }
  }

  // Where the running frames are: the timeline follows them.
  framesReached(frame) {
    if (frame > this.lastFrame) this.lastFrame = frame;
    if (!this.stop) this.showTimeline(frame);
  }

  async enterStop(body, frame) {
    const stop = { reason: body.reason || "pause", text: body.text || "", description: body.description || "",
                   frame, line: null, frames: [] };
    this.stop = stop;
    this.selected = 0;
    this.device.setHeld(true);
    if (frame > this.lastFrame) this.lastFrame = frame;
    try {
      const trace = await this.client.request("stackTrace", { ...THREAD, startFrame: 0, levels: 50 });
      stop.frames = trace.stackFrames || [];
    } catch (error) {
      stop.frames = [];
    }
    if (this.stop !== stop) return;
    if (stop.reason === "exception" && stop.text) this.onScriptError(this.errorLine(stop));
    const top = stop.frames.find((entry) => entry.line > 0);
    stop.line = top ? top.line : null;
    this.selected = top ? stop.frames.indexOf(top) : 0;
    markStoppedLine(this.editor(), stop.line);
    this.showState();
    this.showStack();
    await this.showVariables();
    if (this.stop !== stop) return;
    for (const resolve of this.stopWaiters.splice(0)) resolve(this.state());
  }

  // An error stop's message as the device logs it once the script goes on: named after the
  // callback the host called (the outermost script function).
  errorLine(stop) {
    const outermost = [...stop.frames].reverse().find((frame) => frame.line > 0);
    const text = shownText(stop.text);
    return outermost && /^[A-Za-z_][A-Za-z0-9_]*$/.test(outermost.name)
      ? `LuaGame Error [${outermost.name}]: ${text}` : text;
  }

  leaveStop() {
    this.stop = null;
    this.device.setHeld(false);
    markStoppedLine(this.editor(), null);
    byId("debug-variables").replaceChildren();
    byId("debug-stack").replaceChildren();
    this.showState();
  }

  // The next stop, once its line and variables are shown.
  nextStop() {
    return new Promise((resolve) => this.stopWaiters.push(resolve));
  }

  // continue, next, stepIn, stepOut, stepBack, reverseContinue: from a stop only.
  async resume(command) {
    if (!this.stop || !this.running) return;
    this.leaveStop();
    try {
      await this.client.request(command, THREAD);
    } catch (error) {
      this.print(`${command}: ${error.message}`);
    }
  }

  async pause() {
    if (this.stop || !this.running) return;
    try {
      await this.client.request("pause", THREAD);
    } catch (error) {
      this.print(`pause: ${error.message}`);
    }
  }

  // While stopped, to the start of frame `frame` (1 to the latest reached), by replay.
  async goToFrame(frame) {
    if (!this.stop) throw new Error("the script is not stopped");
    const wanted = Math.round(Number(frame));
    if (!(wanted >= 1 && wanted <= this.lastFrame)) {
      throw new Error(`frame ${frame} is not between 1 and ${this.lastFrame}, the frames run so far`);
    }
    const stopped = this.nextStop();
    this.leaveStop();
    try {
      await this.client.request("goToFrame", { ...THREAD, frame: wanted });
    } catch (error) {
      this.print(`timeline: ${error.message}`);
      throw error;
    }
    return stopped;
  }

  state() {
    const stop = this.stop;
    return {
      running: this.running && !stop,
      stopped: Boolean(stop),
      reason: stop ? stop.reason : null,
      line: stop ? stop.line : null,
      frame: stop ? stop.frame : null,
    };
  }

  showState() {
    const status = byId("debug-status");
    const stop = this.stop;
    if (!this.available) {
      status.textContent = "The debugger needs the page served cross-origin isolated " +
        "(COOP and COEP headers); scripts run without it.";
    } else if (stop) {
      const where = stop.line ? `, line ${stop.line}` : "";
      // An error's message; a data breakpoint's change ("score: 10 → 30").
      let detail = "";
      if (stop.reason === "exception" && stop.text) detail = `: ${shownText(stop.text)}`;
      else if (stop.reason === "data breakpoint" && stop.description) detail = `: ${shownText(stop.description)}`;
      status.textContent = `Stopped (${stop.reason}) in frame ${stop.frame}${where}${detail}`;
    } else {
      status.textContent = this.running ? "Running" : "Not running";
    }
    const stopped = Boolean(stop);
    for (const id of ["debug-continue", "debug-next", "debug-step-in", "debug-step-out",
                      "debug-step-back", "debug-reverse-continue"]) {
      byId(id).disabled = !stopped;
    }
    byId("debug-pause").disabled = stopped || !this.running;
    byId("debug-timeline").disabled = !stopped;
    if (stop) this.showTimeline(stop.frame);
  }

  showTimeline(frame) {
    const timeline = byId("debug-timeline");
    timeline.max = String(Math.max(1, this.lastFrame));
    timeline.value = String(Math.max(1, frame));
    byId("debug-frame").textContent = `frame ${frame} of ${this.lastFrame}`;
  }

  // ---- The stop's state -----------------------------------------------------------------------

  frameId() {
    const frame = this.stop && this.stop.frames[this.selected];
    return frame ? frame.id : 1;
  }

  showStack() {
    const list = byId("debug-stack");
    list.replaceChildren();
    this.stop.frames.forEach((frame, index) => {
      const item = element("li", index === this.selected ? "selected" : "",
                           frame.line > 0 ? `${frame.name} (line ${frame.line})` : frame.name);
      item.dataset.frame = String(index);
      item.tabIndex = 0;
      item.addEventListener("click", () => this.selectFrame(index));
      list.append(item);
    });
  }

  async selectFrame(index) {
    if (!this.stop || !this.stop.frames[index]) return;
    this.selected = index;
    const frame = this.stop.frames[index];
    if (frame.line > 0) markStoppedLine(this.editor(), frame.line);
    this.showStack();
    await this.showVariables();
  }

  async showVariables() {
    const pane = byId("debug-variables");
    const stop = this.stop;
    let scopes = [];
    try {
      scopes = (await this.client.request("scopes", { frameId: this.frameId() })).scopes || [];
    } catch (error) {
      scopes = [];
    }
    if (this.stop !== stop) return;
    const shown = [];
    for (const scope of scopes) {
      const section = element("details", "debug-scope");
      section.dataset.scope = scope.name;
      section.append(element("summary", "", scope.name));
      const rows = element("div", "debug-rows");
      section.append(rows);
      const load = () => this.fillRows(rows, scope.variablesReference);
      if (OPEN_SCOPES.has(scope.name)) {
        section.open = true;
        await load();
      } else {
        section.addEventListener("toggle", () => { if (section.open && !rows.childElementCount) load(); });
      }
      shown.push(section);
    }
    if (this.stop !== stop) return;
    pane.replaceChildren(...shown);
  }

  async fillRows(rows, reference) {
    let variables = [];
    try {
      variables = (await this.client.request("variables", { variablesReference: reference })).variables || [];
    } catch (error) {
      rows.append(element("div", "debug-note", error.message));
      return;
    }
    for (const variable of variables) rows.append(this.variableRow(variable, reference));
  }

  variableRow(variable, container) {
    const row = element("div", "debug-variable");
    row.dataset.name = variable.name;
    row.dataset.value = shownText(String(variable.value));
    const watch = element("button", "debug-watch", "\u25c9");
    watch.type = "button";
    watch.dataset.action = "break-on-change";
    watch.title = `Break when ${variable.name} changes`;
    watch.addEventListener("click", (event) => {
      event.stopPropagation();
      this.breakOnChange(container, variable.name);
    });
    const label = [element("span", "debug-name", variable.name), element("span", "debug-value", row.dataset.value)];
    if (!variable.variablesReference) {
      row.append(watch, ...label);
      return row;
    }
    const nested = element("details", "debug-table");
    const summary = element("summary", "");
    summary.append(watch, ...label);
    const rows = element("div", "debug-rows");
    nested.append(summary, rows);
    nested.addEventListener("toggle", () => {
      if (nested.open && !rows.childElementCount) this.fillRows(rows, variable.variablesReference);
    });
    row.append(nested);
    return row;
  }

  // A data breakpoint on `name` in the container `reference` (a scope or a table).
  async breakOnChange(reference, name) {
    try {
      const info = await this.client.request("dataBreakpointInfo", { variablesReference: reference, name });
      if (!info.dataId) {
        this.print(`cannot watch ${name}: ${info.description || "not a variable"}`);
        return;
      }
      this.dataBreakpoints.push({ dataId: info.dataId, accessType: "write" });
      const body = await this.client.request("setDataBreakpoints", { breakpoints: this.dataBreakpoints });
      const placed = (body.breakpoints || [])[this.dataBreakpoints.length - 1];
      if (placed && placed.verified === false) {
        this.dataBreakpoints.pop();
        this.print(`cannot watch ${name}: ${placed.message || "refused"}`);
      } else {
        this.print(`watching ${info.description || name}: the run stops when it changes`);
      }
    } catch (error) {
      this.print(`cannot watch ${name}: ${error.message}`);
    }
  }

  // ---- Evaluating -----------------------------------------------------------------------------

  // The value of `expression` in the selected frame (rejects with the error).
  async evaluate(expression, context = "repl") {
    if (!this.stop) throw new Error("the game is running; pause it first");
    const body = await this.client.request("evaluate", { expression, frameId: this.frameId(), context });
    return shownText(String(body.result));
  }

  async hoverValue(name) {
    if (!this.stop) return null;
    try {
      return await this.evaluate(name, "hover");
    } catch (error) {
      return null;
    }
  }

  // { name: value } of the selected frame's scope `scopeName`.
  async variables(scopeName) {
    if (!this.stop) throw new Error("the game is running; pause it first");
    const scopes = (await this.client.request("scopes", { frameId: this.frameId() })).scopes || [];
    const scope = scopes.find((entry) => entry.name === scopeName);
    if (!scope) throw new Error(`no scope ${scopeName}: ${scopes.map((entry) => entry.name).join(", ")}`);
    const body = await this.client.request("variables", { variablesReference: scope.variablesReference });
    const values = {};
    for (const variable of body.variables || []) values[variable.name] = shownText(String(variable.value));
    return values;
  }

  async consoleEnter(expression) {
    if (!expression.trim()) return;
    this.print(`> ${expression}`);
    try {
      this.print(`${await this.evaluate(expression)}`);
    } catch (error) {
      this.print(`error: ${shownText(error.message)}`);
    }
  }

  print(line) {
    this.consoleLines.push(line);
    if (this.consoleLines.length > CONSOLE_LINES) this.consoleLines.splice(0, this.consoleLines.length - CONSOLE_LINES);
    const output = byId("debug-console-output");
    output.append(element("div", "debug-line", line));
    while (output.childElementCount > CONSOLE_LINES) output.firstElementChild.remove();
    output.scrollTop = output.scrollHeight;
  }

  output() {
    return this.consoleLines.join("\n");
  }

  // ---- Controls -------------------------------------------------------------------------------

  wireControls() {
    const buttons = {
      "debug-continue": () => this.resume("continue"),
      "debug-next": () => this.resume("next"),
      "debug-step-in": () => this.resume("stepIn"),
      "debug-step-out": () => this.resume("stepOut"),
      "debug-step-back": () => this.resume("stepBack"),
      "debug-reverse-continue": () => this.resume("reverseContinue"),
      "debug-pause": () => this.pause(),
    };
    for (const [id, action] of Object.entries(buttons)) byId(id).addEventListener("click", action);
    byId("debug-stop-on-errors").addEventListener("change", (event) => {
      if (!this.running) return;
      this.client.request("setExceptionBreakpoints", { filters: event.target.checked ? ["error"] : [] })
        .catch((error) => this.print(`stop on errors: ${error.message}`));
    });
    const timeline = byId("debug-timeline");
    timeline.addEventListener("change", () => {
      this.goToFrame(Number(timeline.value)).catch(() => {});
    });
    const input = byId("debug-console");
    input.addEventListener("keydown", (event) => {
      if (event.key !== "Enter") return;
      event.preventDefault();
      const expression = input.value;
      input.value = "";
      this.consoleEnter(expression);
    });
    byId("breakpoint-save").addEventListener("click", () => this.saveBreakpointForm(false));
    byId("breakpoint-remove").addEventListener("click", () => this.saveBreakpointForm(true));
    byId("breakpoint-form").addEventListener("keydown", (event) => {
      if (event.key === "Enter") this.saveBreakpointForm(false);
      if (event.key === "Escape") byId("breakpoint-form").hidden = true;
    });
  }

  // VS Code's keys, while the focus is in the editor or the debugger's pane (never while the
  // device has the keyboard). True when the key was taken.
  onKey(event, inEditor) {
    if (!inEditor && !this.pane.contains(event.target)) return false;
    const keys = {
      F5: () => this.resume("continue"),
      F6: () => this.pause(),
      F10: () => this.resume("next"),
      F11: () => this.resume(event.shiftKey ? "stepOut" : "stepIn"),
    };
    const action = keys[event.key];
    if (!action || event.ctrlKey || event.altKey || event.metaKey) return false;
    if (event.shiftKey && event.key !== "F11") return false;
    event.preventDefault();
    action();
    return true;
  }
}
