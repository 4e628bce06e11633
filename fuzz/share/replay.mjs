// Feeds every file of the folders (or the files) named to the share-link target once, as
// fuzz/replay_main.cpp does for the C++ targets; node only, no fuzzer.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { createRequire } from "node:module";

const { fuzz } = createRequire(import.meta.url)("./share_fuzz.js");

const inputs = [];
for (const name of process.argv.slice(2)) {
  if (statSync(name).isDirectory())
    for (const file of readdirSync(name).sort()) inputs.push(join(name, file));
  else inputs.push(name);
}
if (inputs.length === 0) {
  console.error("usage: replay.mjs FILE_OR_FOLDER...");
  process.exit(2);
}
for (const input of inputs) {
  console.error(input);
  await fuzz(readFileSync(input));
}
console.error(`replay.mjs: ${inputs.length} inputs replayed`);
