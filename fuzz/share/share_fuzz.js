// The playground's share-link decoder on any fragment: it gives the script's text or throws
// FragmentError, nothing else. The first byte picks what the rest is: odd, the fragment's text
// itself; even, the compressed bytes, which are written out as base64url first so that the
// fuzzer's changes reach the inflater and the UTF-8 check rather than the base64 check.
//
// Jazzer.js 2 instruments CommonJS modules only, and the page's share.js is an ES module: the
// fuzzer loads a CommonJS copy of it, made here with its exports turned into module.exports.
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

function loadDecoder() {
  const source = fs.readFileSync(path.join(__dirname, "../../web/playground/share.js"), "utf8");
  const names = [...source.matchAll(/^export (?:async function|function|const|class) (\w+)/gm)].map((m) => m[1]);
  const common = source.replace(/^export /gm, "") + `\nmodule.exports = { ${names.join(", ")} };\n`;
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "kelvo-share-"));
  const file = path.join(folder, "share.js");
  fs.writeFileSync(file, common);
  const decoder = require(file);
  fs.rmSync(folder, { recursive: true, force: true });
  return decoder;
}

const { decodeScript, FragmentError, MAX_SCRIPT_BYTES } = loadDecoder();

function base64url(bytes) {
  return Buffer.from(bytes).toString("base64").replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

module.exports.fuzz = async function fuzz(data) {
  if (data.length === 0) return;
  const rest = data.subarray(1);
  const fragment = data[0] & 1 ? rest.toString("latin1") : base64url(rest);
  let text;
  try {
    text = await decodeScript(fragment);
  } catch (error) {
    if (error instanceof FragmentError) return;
    throw error;
  }
  if (typeof text !== "string") throw new Error(`decoded to a ${typeof text}, not text`);
  const bytes = Buffer.byteLength(text, "utf8");
  if (bytes > MAX_SCRIPT_BYTES) throw new Error(`decoded to ${bytes} bytes, over the limit`);
};
