// The page's side of the device, which runs in a Web Worker (playground-device.js), so a stuck
// script never holds the page. Display refreshes, keys and presses go to it; pictures, script
// errors and GIFs come back. A worker that has not answered for a while is replaced when a new
// run is asked for, so a script in an endless loop is left at once.

const WORKER = "playground-device.js";
const WASM = "playground-device.wasm";
export const WIDTH = 400;
export const HEIGHT = 300;
// A run asked for waits this long for the device to finish what it does; a device still busy
// then (a script stuck in a callback) is replaced by a new worker. Measured from the request,
// not from what was asked before: under a flood of input events the page may read the
// device's answers late.
const STUCK_MS = 150;

export class DeviceClient {
  // listeners: onFrame(pixels, request: "run" or "refresh"), onScriptError(line),
  // onGif({ name, bytes, failed }) (bytes null: nothing recorded), onProgress(frames),
  // onFailure(text), onRestart() (a recording in the replaced worker is lost).
  constructor({ seed, listeners }) {
    this.seed = seed;
    this.listeners = listeners;
    this.worker = null;
    this.ready = false;  // whether the worker has started up
    this.unanswered = [];  // one entry per unanswered request
    this.idleWaiters = [];
    this.framesRun = 0;
    this.recording = false;
    this.runs = 0;
    this.lastRefresh = -1;  // the time of the last display refresh sent
    this.runStarted = Promise.resolve();  // the last run, until its request is sent
    this.module = fetch(WASM)
      .then((response) => {
        if (!response.ok) throw new Error(`${WASM}: ${response.status} ${response.statusText}`);
        return response.arrayBuffer();
      })
      .then((bytes) => WebAssembly.compile(bytes));
    this.module.catch((error) => listeners.onFailure(`The device stopped: ${error.message}`));
    this.start();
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
    if (!this.busy()) return;
    await new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  // A new worker; it starts up while the module compiles, and what is asked of it meanwhile
  // waits in it until it is ready.
  start() {
    const worker = new Worker(WORKER);
    worker.onmessage = (event) => this.receive(worker, event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      if (worker === this.worker) this.listeners.onFailure(`The device stopped: ${event.message}`);
    };
    this.module.then((module) => worker.postMessage({ type: "init", module, seed: this.seed }),
                     () => {});
    this.worker = worker;
    this.ready = false;
    this.unanswered = [];
  }

  request(message) {
    this.unanswered.push(message.type);
    this.worker.postMessage(message);
  }

  // Ends whatever runs and starts `bytes` (the script's UTF-8 text) with a fresh state.
  // From the call on, script errors of earlier runs are dropped.
  run(bytes) {
    const number = ++this.runs;
    // One after another, so that two quick runs never start two workers.
    this.runStarted = this.runStarted.catch(() => {}).then(() => this.startRun(bytes, number));
    return this.runStarted;
  }

  // Resolves true once the device is idle, false if it is still busy after `ms`.
  idleWithin(ms) {
    if (!this.busy()) return Promise.resolve(true);
    return new Promise((resolve) => {
      const timer = setTimeout(() => resolve(false), ms);
      this.idleWaiters.push(() => {
        clearTimeout(timer);
        resolve(true);
      });
    });
  }

  async startRun(bytes, number) {
    // A worker still starting up is not stuck: what it was asked waits in it.
    if (this.ready && !(await this.idleWithin(STUCK_MS))) {
      this.worker.terminate();
      this.settleWaiters();
      if (this.recording) {
        this.recording = false;
        this.listeners.onRestart();
      }
      this.start();
    }
    this.request({ type: "run", bytes, run: number, now: this.lastRefresh });
  }

  refresh(now) {
    if (!this.worker || this.busy()) return;
    this.lastRefresh = now;
    this.request({ type: "refresh", now });
  }

  key(key) {
    if (this.worker) this.worker.postMessage({ type: "key", key });
  }

  press(x, y, width, height) {
    if (this.worker) this.worker.postMessage({ type: "press", x, y, width, height });
  }

  // False when there is no device to record yet.
  startRecording() {
    if (!this.worker) return false;
    this.recording = true;
    this.request({ type: "record" });
    return true;
  }

  stopRecording() {
    if (this.worker) this.request({ type: "stop" });
  }

  receive(worker, message) {
    if (worker !== this.worker) return;
    switch (message.type) {
      case "error":
        // Late lines of a script already replaced are dropped.
        if (message.run === this.runs) this.listeners.onScriptError(message.line);
        return;
      case "abort":
        this.listeners.onFailure(`The device stopped: ${message.what}`);
        return;
      case "ready":
        this.ready = true;
        return;
    }
    if (!message.reply) return;
    const asked = this.unanswered.shift();
    this.framesRun = message.framesRun;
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
