// Writes the playground's example list: a script setting window.kelvoExamples to the scripts
// given, in that order, each { name: its file name, text }.
//   node pack_examples.js OUT.js SCRIPT.lua ...
"use strict";
const fs = require("fs");
const path = require("path");

const [out, ...scripts] = process.argv.slice(2);
const examples = scripts.map((file) => ({
  name: path.basename(file),
  text: fs.readFileSync(file, "utf8"),
}));
// "</" never appears as written, whatever the scripts hold.
const json = JSON.stringify(examples).replace(/</g, "\\u003c");
fs.writeFileSync(out, `window.kelvoExamples = ${json};\n`);
