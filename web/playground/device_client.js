// The page's side of the device, which runs in a Web Worker (playground-device.js), so a stuck
// script never holds the page. Display refreshes, keys and presses go to it; pictures, script
// errors and GIFs come back. A worker that has not answered for a while is replaced when a new
// run is asked for, so a script in an endless loop (or held by the debugger) is left at once.
// Where the page is cross-origin isolated, every run is debugged: the debugger's requests go
// through a mailbox the worker reads even while it is held, its messages come back.

import { Mailbox } from "./mailbox.js";

const WORKER = "playground-device.js";
export const WIDTH = 400;
export const HEIGHT = 300;
// A device that has been working on one request this long when a run is asked for (a script
// stuck in a callback) is replaced by a new worker. Measured from when the page heard that the
// device began, so answers that are only slow to arrive (a busy machine, a flood of input
// events) never count as stuck.
const STUCK_MS = 150;
const STUCK_POLL_MS = 10;

export class DeviceClient {
  // listeners: onFrame(pixels, request: "run" or "refresh"), onScriptError(line),
  // onGif({ name, bytes, failed }) (bytes null: nothing recorded), onProgress(frames),
  // onFailure(text), onRestart() (a recording in the replaced worker is lost),
  // onDebugMessage(message, frame) (the debugger's answers and events of the current run,
  // each with the frame the run was in when it was sent).
  // boot: the first worker and the module's compilation, begun by the page before its script
  // loaded (playground.html).
  constructor({ seed, listeners, boot }) {
    this.seed = seed;
    this.listeners = listeners;
    this.ready = false;  // whether the worker has started up
    this.unanswered = [];  // one entry per unanswered request
    this.idleWaiters = [];
    this.framesRun = 0;
    this.debugFrame = 0;  // the frame the debugged run is in
    this.recording = false;
    this.runs = 0;
    this.lastRefresh = -1;  // the time of the last display refresh sent
    this.runStarted = Promise.resolve();  // the last run, until its request is sent
    this.module = boot.module;
    // The debugger needs a SharedArrayBuffer, which only a cross-origin isolated page has.
    this.debugging = typeof SharedArrayBuffer === "function" && self.crossOriginIsolated === true;
    // While the debugger holds the script the device answers nothing: idle() does not wait.
    this.held = false;
    this.failure = "";  // why the device cannot start at all
    this.module.catch((error) => this.fail(error.message));
    // Without a worker nothing is sent: every request is dropped.
    this.failed = Boolean(boot.error);
    if (this.failed) this.fail(boot.error.message);
    else this.start(boot.worker);
  }

  fail(why) {
    this.failure = `The device stopped: ${why}`;
    this.listeners.onFailure(this.failure);
  }

  busy() {
    return this.unanswered.length > 0;
  }

  // Resolves once every request sent so far is answered.
  async idle() {
    for (let started = null; started !== this.runStarted;) {
      started = this.runStarted;
      await started.catch(() => {});
    }
    if (!this.busy() || this.held) return;
    await new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  // A new worker; it starts up while the module compiles, and what is asked of it meanwhile
  // waits in it until it is ready.
  start(worker = new Worker(WORKER)) {
    worker.onmessage = (event) => this.receive(worker, event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      if (worker === this.worker) this.listeners.onFailure(`The device stopped: ${event.message}`);
    };
    this.mailbox = this.debugging ? new Mailbox() : null;
    const mailbox = this.mailbox ? this.mailbox.buffer : null;
    this.module.then((module) => worker.postMessage({ type: "init", module, seed: this.seed, mailbox }),
                     () => {});
    this.worker = worker;
    this.ready = false;
    this.beganAt = null;  // when the device was heard to begin its current request
    this.unanswered = [];
  }

  request(message) {
    if (this.failed) return;
    this.unanswered.push(message.type);
    this.worker.postMessage(message);
  }

  send(message) {
    if (!this.failed) this.worker.postMessage(message);
  }

  // Ends whatever runs and starts `bytes` (the script's UTF-8 text) with a fresh state; when
  // debugging, `requests` are the debugger's first (they are answered through
  // onDebugMessage). From the call on, script errors and debugger messages of earlier runs
  // are dropped.
  run(bytes, requests = []) {
    const number = ++this.runs;
    this.held = false;
    // One after another, so that two quick runs never start two workers.
    this.runStarted = this.runStarted.catch(() => {}).then(() => this.startRun(bytes, number, requests));
    return this.runStarted;
  }

  // A request for the debugger of the current run.
  debugRequest(message) {
    if (this.failed || !this.mailbox) return;
    this.mailbox.send(this.runs, JSON.stringify(message));
    // A worker with no frame to run looks at its mailbox when poked.
    this.worker.postMessage({ type: "poke" });
  }

  // Whether the debugger holds the script stopped.
  setHeld(held) {
    this.held = held;
    if (held) this.settleWaiters();
  }

  // Resolves false once the device is idle, true once it is stuck.
  stuck() {
    return new Promise((resolve) => {
      const look = () => {
        if (!this.busy()) resolve(false);
        else if (this.beganAt !== null && performance.now() - this.beganAt >= STUCK_MS) resolve(true);
        else setTimeout(look, STUCK_POLL_MS);
      };
      look();
    });
  }

  async startRun(bytes, number, requests) {
    // A worker still starting up is not stuck: what it was asked waits in it.
    if (this.ready && (await this.stuck())) {
      this.worker.terminate();
      this.settleWaiters();
      if (this.recording) {
        this.recording = false;
        this.listeners.onRestart();
      }
      this.start();
    }
    this.request({ type: "run", bytes, run: number, now: this.lastRefresh, requests });
  }

  refresh(now) {
    if (this.busy()) return;
    this.lastRefresh = now;
    this.request({ type: "refresh", now });
  }

  key(key) {
    this.send({ type: "key", key });
  }

  press(x, y, width, height) {
    this.send({ type: "press", x, y, width, height });
  }

  startRecording() {
    this.recording = true;
    this.request({ type: "record" });
  }

  stopRecording() {
    this.request({ type: "stop" });
  }

  receive(worker, message) {
    if (worker !== this.worker) return;
    switch (message.type) {
      case "error":
        // Late lines of a script already replaced are dropped.
        if (message.run === this.runs) this.listeners.onScriptError(message.line);
        return;
      case "abort":
        // The next run starts a new worker (the aborted one never answers).
        this.listeners.onFailure(`The device stopped: ${message.what}`);
        return;
      case "ready":
        this.ready = true;
        return;
      case "began":
        this.beganAt = performance.now();
        return;
      case "debug":
        if (message.run === this.runs) this.listeners.onDebugMessage(JSON.parse(message.text), message.frame);
        return;
      case "picture":
        this.listeners.onFrame(new Uint8ClampedArray(message.pixels), "paused");
        return;
    }
    if (!message.reply) return;
    const asked = this.unanswered.shift();
    this.beganAt = null;
    this.framesRun = message.framesRun;
    this.debugFrame = message.debugFrame;
    if (message.pixels) this.listeners.onFrame(new Uint8ClampedArray(message.pixels), asked);
    if (message.type === "recording" && !message.started) {
      this.recording = false;
      this.listeners.onGif({ name: "", bytes: null, failed: true });
    }
    if (this.recording) this.listeners.onProgress(message.recordedFrames);
    if (message.gif) {
      this.recording = false;
      this.listeners.onGif(message.gif);
    }
    if (!this.busy()) this.settleWaiters();
  }

  settleWaiters() {
    for (const resolve of this.idleWaiters.splice(0)) resolve();
  }
}
