// The worker's side of the playground's device (device_worker.cpp compiled by Emscripten, this
// file put before it). The page sends the compiled WebAssembly module first, then requests; each
// request but a key or a press is answered by exactly one message with `reply: true`, in order.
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

// The page compiled the module once; each new worker only instantiates it.
Module.instantiateWasm = (imports, done) => {
  moduleReceived
    .then((module) => WebAssembly.instantiate(module, imports))
    .then((instance) => done(instance), (error) => Module.onAbort(String(error)));
  return {};
};

Module.onScriptError = (line) => postMessage({ type: "error", line, run });
Module.onAbort = (what) => postMessage({ type: "abort", what: String(what) });

Module.onRuntimeInitialized = () => {
  FS.mkdir("/kelvo");
  Module._playground_init(settings.seed);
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

function handle(message) {
  if (ANSWERED.has(message.type)) postMessage({ type: "began" });
  switch (message.type) {
    case "run":
      run = message.run;
      FS.writeFile("/kelvo/game.lua", message.bytes);
      reply({ type: "frame", pixels: screen(Module._playground_run(message.now)) });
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
