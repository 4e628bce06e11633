// The playground page: the device beside an editor and its debugger. Run starts the edited text
// as the device's script game under the debugger, Share puts it into the address, Record GIF
// records the device.
import { createEditor, editorText, markErrorLine, setEditorText } from "./editor.js";
import { debugExtensions } from "./editor_debug.js";
import { DebuggerPane } from "./debugger_pane.js";
import { FragmentError, MAX_SCRIPT_BYTES, decodeScript, encodeScript } from "./share.js";
import { DeviceClient, HEIGHT, WIDTH } from "./device_client.js";

const STORAGE_KEY = "kelvo-playground-script";
// Where an error line names a line of the edited script (the device runs it as game.lua).
const ERROR_LINE = /\[string "game\.lua"\]:(\d+):/;
const FRAMES_PER_SECOND = 60;
const RECORD_LABEL = "Record GIF";
const examples = window.kelvoExamples || [];
const encoder = new TextEncoder();

const canvas = document.querySelector("canvas");
const screen = canvas.getContext("2d");
const errorBox = document.getElementById("script-error");
const statusLine = document.getElementById("status");
const runButton = document.getElementById("run");
const shareButton = document.getElementById("share");
const recordButton = document.getElementById("record");
const exampleList = document.getElementById("examples");
const gifLink = document.getElementById("gif-link");
let editor = null;
// When pictures were drawn (performance.now()), for the benchmark.
const drawn = { first: null, lastRun: null, count: 0 };

// "?seed=S" seeds every run as on the player page; anything else there is ignored.
function seedFromAddress() {
  const text = new URLSearchParams(location.search).get("seed");
  if (text === null) return -1;
  if (/^[0-9]{1,10}$/.test(text) && Number(text) <= 4294967295) return Number(text);
  console.warn(`kelvo: ignoring seed=${text}: not a whole number from 0 to 4294967295`);
  return -1;
}

function showError(text) {
  errorBox.textContent = text;
}

function showStatus(text) {
  statusLine.textContent = text;
}

function storedText() {
  try {
    return localStorage.getItem(STORAGE_KEY);
  } catch (error) {
    return null;  // storage turned off
  }
}

function storeText(text) {
  try {
    localStorage.setItem(STORAGE_KEY, text);
  } catch (error) {
    showStatus("The browser keeps no copy of the text (its local storage refused it).");
  }
}

function showScriptError(line) {
  showError(line);
  const named = ERROR_LINE.exec(line);
  markErrorLine(editor, named ? Number(named[1]) : null);
}

let debug = null;
const seed = seedFromAddress();
const device = new DeviceClient({
  seed,
  boot: window.kelvoDeviceBoot,
  listeners: {
    onFrame(pixels, request) {
      screen.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
      const now = performance.now();
      if (drawn.first === null) drawn.first = now;
      if (request === "run") drawn.lastRun = now;
      ++drawn.count;
      if (debug) debug.framesReached(device.debugFrame);
    },
    onScriptError: showScriptError,
    onDebugMessage: (message, frame) => debug.client.receive(message, frame),
    onProgress(frames) {
      recordButton.textContent = `Stop recording (${Math.floor(frames / FRAMES_PER_SECOND)} s)`;
    },
    onGif: offerGif,
    onRestart() {
      recordButton.textContent = RECORD_LABEL;
      recordButton.disabled = false;
      showStatus("The recording ended unsaved: the stuck script's device was replaced.");
    },
    onFailure: showError,
  },
});

function run() {
  // A device that stopped for good keeps saying so.
  showError(device.failure);
  markErrorLine(editor, null);
  return device.run(encoder.encode(editorText(editor)), debug.firstRequests());
}

// NAME.gif from the script's `-- NAME:` header (the device says "game" without one).
function gifFileName(name) {
  const safe = Array.from(name || "game", (c) => (/^[A-Za-z0-9_-]$/.test(c) ? c : "_")).join("");
  return `${safe}.gif`;
}

function offerGif({ name, bytes, failed }) {
  recordButton.textContent = RECORD_LABEL;
  recordButton.disabled = false;
  if (!bytes) {
    showStatus(failed ? "The recording could not start (the browser's console says why)."
                      : "Nothing was recorded: no frame ran while recording.");
    return;
  }
  if (gifLink.href) URL.revokeObjectURL(gifLink.href);
  gifLink.href = URL.createObjectURL(new Blob([bytes], { type: "image/gif" }));
  gifLink.download = gifFileName(name);
  gifLink.textContent = `Download ${gifLink.download}`;
  gifLink.hidden = false;
  gifLink.click();
}

function toggleRecording() {
  if (device.recording) {
    recordButton.disabled = true;
    device.stopRecording();
  } else {
    recordButton.textContent = "Stop recording (0 s)";
    device.startRecording();
  }
}

let shareRefused = false;

async function share() {
  const bytes = encoder.encode(editorText(editor));
  if (bytes.length > MAX_SCRIPT_BYTES) {
    showError(`Not shared: the script is ${bytes.length} bytes of UTF-8 text; ` +
              `a shared script holds at most ${MAX_SCRIPT_BYTES}.`);
    shareRefused = true;
    return;
  }
  if (shareRefused) showError("");
  shareRefused = false;
  let fragment;
  try {
    fragment = await encodeScript(bytes);
  } catch (error) {
    showStatus(`Not shared: this browser cannot compress the script (${error.message}).`);
    return;
  }
  const address = `${location.href.replace(/#.*$/, "")}#${fragment}`;
  history.replaceState(history.state, "", address);
  try {
    await navigator.clipboard.writeText(address);
    showStatus("The address holds the script and is copied to the clipboard.");
  } catch (error) {
    showStatus("The address holds the script (the browser did not let it be copied).");
  }
}

// The script an address's fragment holds: { text } or { problem }; none without a fragment.
async function scriptInAddress() {
  const fragment = location.hash.slice(1);
  if (!fragment) return null;
  try {
    return { text: await decodeScript(fragment) };
  } catch (error) {
    const why = error instanceof FragmentError ? error.message : String(error);
    return { problem: `The script in the address cannot be opened: ${why}.` };
  }
}

// Opens the fragment's script and runs it; a fragment that cannot be read is reported and
// the editor keeps its text.
async function openAddress() {
  const found = await scriptInAddress();
  if (found && found.text !== undefined) setEditorText(editor, found.text);
  await run();
  if (found && found.problem) showError(found.problem);
}

function openExample() {
  const example = examples.find((entry) => entry.name === exampleList.value);
  exampleList.value = "";
  if (!example) return;
  setEditorText(editor, example.text);
  run();
  editor.focus();
}

function fillExampleList() {
  for (const example of examples) {
    const option = document.createElement("option");
    option.value = option.textContent = example.name;
    exampleList.append(option);
  }
}

// The device has the keyboard from a press on it until the focus moves elsewhere; its keys are
// kept from the page (Space would scroll it), Tab still moves the focus.
function wireDevice() {
  canvas.addEventListener("mousedown", (event) => {
    event.preventDefault();
    canvas.focus({ preventScroll: true });
    const box = canvas.getBoundingClientRect();
    device.press(event.clientX - box.left, event.clientY - box.top, box.width, box.height);
  });
  canvas.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) return;  // Run, below
    if (event.ctrlKey || event.metaKey || event.altKey || event.key === "Tab") return;
    event.preventDefault();
    device.key(event.key);
  });
  const refresh = (now) => {
    requestAnimationFrame(refresh);
    device.refresh(now);
  };
  requestAnimationFrame(refresh);
}

function wireControls() {
  runButton.addEventListener("click", run);
  shareButton.addEventListener("click", share);
  recordButton.addEventListener("click", toggleRecording);
  exampleList.addEventListener("change", openExample);
  // The debugger's keys, in the editor and the debugger's pane.
  document.addEventListener("keydown", (event) => debug.onKey(event, editor.dom.contains(event.target)));
  // Ctrl-Enter runs wherever the focus is; the editor handles its own.
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
    if (editor.dom.contains(event.target)) return;
    event.preventDefault();
    run();
  });
  window.addEventListener("hashchange", openAddress);
}

async function start() {
  fillExampleList();
  const found = await scriptInAddress();
  const kept = storedText();
  const text = found && found.text !== undefined
    ? found.text
    : kept !== null ? kept : examples.length ? examples[0].text : "";
  debug = new DebuggerPane({ device, editor: () => editor, seed, onScriptError: showScriptError, showStatus });
  editor = createEditor(document.getElementById("editor"), text, {
    onRun: run,
    onChange(changed) {
      storeText(changed);
      debug.textChanged();
    },
    debug: debugExtensions({
      onToggle: (line) => debug.toggleBreakpoint(line),
      onEdit: (line, event) => debug.editBreakpoint(line, event),
      valueOf: (name) => debug.hoverValue(name),
    }),
  });
  debug.restoreBreakpoints(text);
  wireDevice();
  wireControls();
  await run();
  if (found && found.problem) showError(found.problem);
}

// For tests and for people who script the page.
window.kelvoPlayground = {
  // Resolves once the device has answered everything asked of it so far.
  idle: () => device.idle(),
  framesRun: () => device.framesRun,
  text: () => editorText(editor),
  // Replaces the editor's text, as opening an example does (without running it).
  setText: (text) => setEditorText(editor, text),
  // performance.now() when the first picture and the last run's first picture were drawn.
  firstFrameAt: () => drawn.first,
  lastRunFrameAt: () => drawn.lastRun,
  framesDrawn: () => drawn.count,
  // The debugger (debugger_pane.js): breakpoints, the stop, values and the timeline.
  debug: {
    setBreakpoints: (list) => debug.setBreakpoints(list),
    breakpoints: () => debug.breakpoints.map((breakpoint) => ({ ...breakpoint })),
    state: () => debug.state(),
    // Resolves with the state at the next stop, once its line and variables are shown.
    nextStop: () => debug.nextStop(),
    evaluate: (expression) => debug.evaluate(expression),
    variables: (scope) => debug.variables(scope),
    goToFrame: (frame) => debug.goToFrame(frame),
    output: () => debug.output(),
    available: () => debug.available,
  },
  started: start(),
};
