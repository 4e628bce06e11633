// The worker's side of the playground's device (device_worker.cpp compiled by Emscripten, this
// file put before it). The page sends the compiled WebAssembly module first, then requests; each
// request but a key, a press or a poke is answered by exactly one message with `reply: true`, in
// order. Under the debugger its requests come through a mailbox (a SharedArrayBuffer, see
// mailbox.js), which is read while a script runs or is stopped, when this worker's event loop
// is held; its answers and events go out as messages of type "debug".
/* global Module, FS, HEAPU8 */
// Wrapped, so its names stay clear of the runtime's own.
(() => {
"use strict";

const SCREEN_BYTES = 400 * 300 * 4;
let receiveModule;
const moduleReceived = new Promise((resolve) => { receiveModule = resolve; });
let settings = null;
let started = false;
let run = 0;  // the page's number for the run asked for last; its errors carry it
const waiting = [];

// The mailbox's layout, as mailbox.js writes it: three counters, then a ring of records, each
// its run number, its length and its UTF-8 text, padded to four bytes.
const WRITTEN = 0;
const READ = 1;
const SIGNAL = 2;
const HEADER_BYTES = 16;

function mailboxReader(buffer) {
  const counters = new Int32Array(buffer, 0, 4);
  const ring = new Uint8Array(buffer, HEADER_BYTES);
  const view = new DataView(buffer, HEADER_BYTES);
  const mask = ring.length - 1;
  const decoder = new TextDecoder();
  let current = 0;
  let held = [];  // records of a later run, read before that run began here
  let ready = [];  // texts of the current run

  const copyOut = (at, length) => {
    const bytes = new Uint8Array(length);
    const start = at & mask;
    const first = Math.min(length, ring.length - start);
    bytes.set(ring.subarray(start, start + first));
    if (first < length) bytes.set(ring.subarray(0, length - first), first);
    return decoder.decode(bytes);
  };
  const sort = (record) => {
    if (record.run === current) ready.push(record.text);
    else if (record.run > current) held.push(record);
  };
  const readAll = () => {
    let at = Atomics.load(counters, READ);
    const end = Atomics.load(counters, WRITTEN);
    while (at !== end) {
      const recordRun = view.getInt32(at & mask, true);
      const length = view.getInt32((at + 4) & mask, true);
      sort({ run: recordRun, text: copyOut(at + 8, length) });
      at = (at + 8 + ((length + 3) & ~3)) | 0;
    }
    Atomics.store(counters, READ, at);
  };
  return {
    startRun(number) {
      current = number;
      const earlier = held;
      held = [];
      ready = [];
      earlier.forEach(sort);
    },
    waiting() {
      return ready.length > 0 || Atomics.load(counters, READ) !== Atomics.load(counters, WRITTEN);
    },
    take(timeoutMs) {
      readAll();
      if (!ready.length && timeoutMs > 0) {
        const signal = Atomics.load(counters, SIGNAL);
        if (Atomics.load(counters, READ) === Atomics.load(counters, WRITTEN))
          Atomics.wait(counters, SIGNAL, signal, timeoutMs);
        readAll();
      }
      return ready.length ? ready.shift() : null;
    },
    post(text) {
      postMessage({ type: "debug", run, text, frame: Module._playground_debug_frame() });
    },
  };
}

// Every line the program writes to stdout, to the debugger's capture while one lives.
Module.print = (text) => {
  if (started) Module.ccall("kelvo_print_line", null, ["string"], [text]);
  else console.log(text);
};

// The page compiled the module once; each new worker only instantiates it.
Module.instantiateWasm = (imports, done) => {
  moduleReceived
    .then((module) => WebAssembly.instantiate(module, imports))
    .then((instance) => done(instance), (error) => Module.onAbort(String(error)));
  return {};
};

Module.onScriptError = (line) => postMessage({ type: "error", line, run });
Module.onAbort = (what) => postMessage({ type: "abort", what: String(what) });

Module.onPausedPicture = (pointer) => {
  const pixels = screen(pointer);
  postMessage({ type: "picture", pixels }, [pixels]);
};

Module.onRuntimeInitialized = () => {
  FS.mkdir("/kelvo");
  if (settings.mailbox) Module.kelvoMailbox = mailboxReader(settings.mailbox);
  Module._playground_init(settings.seed, settings.mailbox ? 1 : 0);
  started = true;
  postMessage({ type: "ready" });
  for (const message of waiting.splice(0)) handle(message);
};

function screen(pointer) {
  return pointer ? HEAPU8.slice(pointer, pointer + SCREEN_BYTES).buffer : null;
}

function reply(message) {
  message.reply = true;
  message.framesRun = Module._playground_frames_run();
  message.debugFrame = Module.kelvoMailbox ? Module._playground_debug_frame() : message.framesRun;
  message.recordedFrames = Module._playground_recorded_frames();
  postMessage(message, message.pixels ? [message.pixels] : []);
}

function finishRecording() {
  const name = Module.UTF8ToString(Module._playground_game_name());
  if (!Module._playground_record_stop()) return { type: "gif", name, bytes: null };
  const bytes = FS.readFile("/recording.gif");
  FS.unlink("/recording.gif");
  return { type: "gif", name, bytes };
}

// Requests but keys and presses say when they begin, so that the page can tell a device stuck in
// a script's callback from one whose answers are merely slow to arrive.
const ANSWERED = new Set(["run", "refresh", "record", "stop"]);

function startRun(message) {
  if (!Module.kelvoMailbox) return Module._playground_run(message.now);
  return Module.ccall("playground_debug_run", "number", ["number", "number", "string"],
                      [message.now, message.run, JSON.stringify(message.requests || [])]);
}

function handle(message) {
  if (ANSWERED.has(message.type)) postMessage({ type: "began" });
  switch (message.type) {
    case "run":
      run = message.run;
      FS.writeFile("/kelvo/game.lua", message.bytes);
      reply({ type: "frame", pixels: screen(startRun(message)) });
      break;
    case "refresh": {
      const pixels = screen(Module._playground_refresh(message.now));
      const answer = { type: "frame", pixels };
      // A recording that reached its length ends here, with the frame that filled it.
      if (Module._playground_recording_full()) answer.gif = finishRecording();
      reply(answer);
      break;
    }
    case "key":
      Module.ccall("playground_key", null, ["string"], [message.key]);
      break;
    case "press":
      Module._playground_press(message.x, message.y, message.width, message.height);
      break;
    case "record":
      reply({ type: "recording", started: Module._playground_record_start() === 1 });
      break;
    case "poke":
      if (Module.kelvoMailbox) Module._playground_debug_answer();
      break;
    case "stop":
      reply({ type: "frame", pixels: null, gif: finishRecording() });
      break;
    default:
      console.warn(`playground device: unknown request ${message.type}`);
  }
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === "init") {
    settings = message;
    receiveModule(message.module);
  } else if (!started) {
    waiting.push(message);
  } else {
    handle(message);
  }
};
})();
