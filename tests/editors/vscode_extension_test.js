'use strict';
// Checks the packed VS Code extension, unpacked into UNPACKED: what the .vsix holds, the
// debugger its manifest contributes, and what extension.js does when VS Code activates it,
// with a stand-in for the vscode module that records what the extension asks of the editor.
//   node tests/editors/vscode_extension_test.js UNPACKED SOURCE_DIR
const assert = require('node:assert/strict');
const fs = require('fs');
const Module = require('module');
const os = require('os');
const path = require('path');

const [unpacked, root] = process.argv.slice(2);
const extensionDir = path.join(unpacked, 'extension');

function checkContents() {
  for (const file of ['extension.vsixmanifest', 'extension/package.json', 'extension/extension.js',
                      'extension/library/kelvo.lua'])
    assert.ok(fs.existsSync(path.join(unpacked, file)), `the .vsix lacks ${file}`);
  assert.ok(!fs.existsSync(path.join(extensionDir, 'node_modules')), 'the .vsix holds node_modules');
  assert.ok(fs.readFileSync(path.join(extensionDir, 'library/kelvo.lua'))
    .equals(fs.readFileSync(path.join(root, 'editors/lua/kelvo.lua'))),
  'library/kelvo.lua differs from editors/lua/kelvo.lua');
  const manifest = fs.readFileSync(path.join(unpacked, 'extension.vsixmanifest'), 'utf8');
  assert.match(manifest, /Id="kelvo-script-game"/);
}

const LAUNCH_ATTRIBUTES = ['program', 'input', 'frames', 'seed', 'scale', 'window', 'watch',
                           'stopOnEntry', 'cwd'];
// Snippet label to the launch attributes its body must set, beyond type, request and name.
const SNIPPETS = {
  'Debug this game': { program: '^"\\${file}"' },
  'Debug with an input file': { program: '^"\\${file}"', input: '^"\\${fileDirname}/${1:input.txt}"' },
  'Debug in the window': { program: '^"\\${file}"', window: true, watch: true },
};

function checkManifest() {
  const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, 'package.json'), 'utf8'));
  assert.equal(manifest.main, './extension.js');
  assert.ok(manifest.activationEvents.includes('onDebugResolve:kelvo'));
  assert.deepEqual(manifest.contributes.breakpoints, [{ language: 'lua' }]);
  assert.equal(manifest.contributes.debuggers.length, 1);
  const debuggerEntry = manifest.contributes.debuggers[0];
  assert.equal(debuggerEntry.type, 'kelvo');
  assert.equal(debuggerEntry.label, 'kelvo script game');
  const launch = debuggerEntry.configurationAttributes.launch;
  assert.deepEqual(launch.required, ['program']);
  assert.deepEqual(Object.keys(launch.properties), LAUNCH_ATTRIBUTES);
  for (const [name, attribute] of Object.entries(launch.properties)) {
    assert.ok(attribute.description && attribute.description.length > 10, `${name} has no description`);
    assert.ok(['string', 'integer', 'boolean'].includes(attribute.type), `${name} has no type`);
  }
  for (const flag of ['window', 'watch', 'stopOnEntry'])
    assert.equal(launch.properties[flag].type, 'boolean', flag);
  assert.deepEqual(debuggerEntry.configurationSnippets.map((snippet) => snippet.label), Object.keys(SNIPPETS));
  for (const snippet of debuggerEntry.configurationSnippets) {
    assert.deepEqual(snippet.body, Object.assign({ type: 'kelvo', request: 'launch', name: snippet.label },
                                                 SNIPPETS[snippet.label]), snippet.label);
    for (const key of Object.keys(snippet.body))
      assert.ok(['type', 'request', 'name'].includes(key) || LAUNCH_ATTRIBUTES.includes(key), key);
  }
  const settings = manifest.contributes.configuration.properties;
  assert.equal(settings['kelvo.runPath'].default, 'kelvo_run');
  assert.equal(settings['kelvo.luaLanguageServer'].default, true);
}

// A stand-in for the vscode module: settings per section, workspace folders on disk, and a
// record of the debugger parts registered.
function fakeVscode(world) {
  const settingsOf = (section) => (world.settings[section] = world.settings[section] || {});
  class RelativePattern {
    constructor(base, pattern) { this.base = base; this.pattern = pattern; }
  }
  class DebugAdapterExecutable {
    constructor(command, args, options) { Object.assign(this, { command, args, options }); }
  }
  const findLua = (folder, found) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const file = path.join(folder, entry.name);
      if (entry.isDirectory() && entry.name !== 'node_modules') findLua(file, found);
      else if (entry.name.endsWith('.lua')) found.push({ fsPath: file });
    }
    return found;
  };
  return {
    RelativePattern,
    DebugAdapterExecutable,
    ConfigurationTarget: { Global: 1, Workspace: 2, WorkspaceFolder: 3 },
    Uri: { file: (fsPath) => ({ fsPath }) },
    extensions: { getExtension: (id) => (world.extensions.includes(id) ? { id } : undefined) },
    window: {
      activeTextEditor: world.editor,
      createOutputChannel: () => ({ appendLine: (line) => world.log.push(line), dispose() {} }),
      showInformationMessage: (text) => world.log.push(text),
    },
    debug: {
      registerDebugAdapterDescriptorFactory: (type, factory) => { world.factories[type] = factory; return {}; },
      registerDebugConfigurationProvider: (type, provider) => { world.providers[type] = provider; return {}; },
    },
    workspace: {
      workspaceFolders: world.folders.map((fsPath) => ({ uri: { fsPath } })),
      onDidChangeWorkspaceFolders: () => ({}),
      findFiles: async (pattern, exclude, max) => findLua(pattern.base.uri.fsPath, []).slice(0, max),
      getConfiguration: (section) => ({
        get: (key) => settingsOf(section)[key],
        inspect: (key) => ({ workspaceFolderValue: settingsOf(section)[key] }),
        update: async (key, value, target) => {
          assert.equal(target, 3, 'settings go to the workspace folder');
          world.writes.push(`${section}.${key}`);
          settingsOf(section)[key] = value;
        },
      }),
    },
  };
}

async function activate(world) {
  world = Object.assign({ log: [], writes: [], factories: {}, providers: {} }, world);
  if (!world.extensions) world.extensions = ['sumneko.lua'];
  world.settings = world.settings || { kelvo: { runPath: 'kelvo_run', luaLanguageServer: true } };
  const fake = fakeVscode(world);
  const load = Module._load;
  Module._load = function (request, ...rest) {
    return request === 'vscode' ? fake : load.call(this, request, ...rest);
  };
  const file = require.resolve(path.join(extensionDir, 'extension.js'));
  delete require.cache[file];
  try {
    const api = require(file).activate({ extensionPath: '/ext/kelvo.kelvo-script-game-0.2.0', subscriptions: [] });
    await api.configured;
  } finally {
    Module._load = load;
  }
  return world;
}

function folderWith(files) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvo_vscode_'));
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
  return folder;
}

const LIBRARY = '/ext/kelvo.kelvo-script-game-0.2.0/library';
const BUILTIN_OFF = { io: 'disable', os: 'disable' };

const SET_UP = { 'workspace.library': [LIBRARY], 'runtime.builtin': BUILTIN_OFF, 'runtime.version': 'Lua 5.4' };

// The Lua settings of one workspace folder before activation (none unless given) and after.
const LIBRARY_CASES = [
  { name: 'a project with games/lua_examples',
    files: { 'games/lua_examples/snake.lua': 'function draw() end\n' }, want: SET_UP },
  { name: 'a script named by its header',
    files: { 'src/my_game.lua': '-- a game\n-- NAME: Mine\nfunction draw() end\n' }, want: SET_UP },
  { name: 'a header past the bytes the emulator reads',
    files: { 'late.lua': '-- ' + 'x'.repeat(600) + '\n-- NAME: Late\n' }, want: {} },
  { name: 'Lua that is no kelvo game',
    files: { 'init.lua': 'return {}\n', 'node_modules/x/game.lua': '-- NAME: Not ours\n' }, want: {} },
  { name: 'settings of its own kept, an older copy of ours replaced',
    files: { 'games/lua_examples/a.lua': '' },
    given: { 'workspace.library': ['/libs', '/old/kelvo.kelvo-script-game-0.1.0/library'],
             'runtime.builtin': { io: 'enable', utf8: 'default' }, 'runtime.version': 'Lua 5.3' },
    want: { 'workspace.library': ['/libs', LIBRARY], 'runtime.builtin': { io: 'enable', utf8: 'default', os: 'disable' },
            'runtime.version': 'Lua 5.3' } },
  { name: 'already set up: nothing written',
    files: { 'games/lua_examples/a.lua': '' }, given: SET_UP, want: SET_UP, writes: [] },
  { name: 'switched off', kelvo: { luaLanguageServer: false },
    files: { 'games/lua_examples/a.lua': '' }, want: {} },
  { name: 'no Lua extension', extensions: [],
    files: { 'games/lua_examples/a.lua': '' }, want: {} },
];

async function checkLuaLibrary() {
  for (const testCase of LIBRARY_CASES) {
    const folder = folderWith(testCase.files);
    try {
      const world = await activate({
        folders: [folder],
        extensions: testCase.extensions,
        settings: { kelvo: Object.assign({ luaLanguageServer: true }, testCase.kelvo),
                    Lua: JSON.parse(JSON.stringify(testCase.given || {})) },
      });
      assert.deepEqual(world.settings.Lua, testCase.want, testCase.name);
      if (testCase.writes) assert.deepEqual(world.writes, testCase.writes, testCase.name);
      assert.deepEqual(world.log, [], testCase.name);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  }
}

// The setting kelvo.runPath to the program the adapter runs, from the workspace folder /w.
const ADAPTER_CASES = [
  { runPath: undefined, command: 'kelvo_run' },
  { runPath: 'kelvo_run', command: 'kelvo_run' },
  { runPath: '${workspaceFolder}/build/kelvo_run', command: '/w/build/kelvo_run' },
  { runPath: 'build/kelvo_run', command: '/w/build/kelvo_run' },
  { runPath: '/opt/kelvo/kelvo_run', command: '/opt/kelvo/kelvo_run' },
];

async function checkAdapter() {
  for (const testCase of ADAPTER_CASES) {
    const world = await activate({ folders: [], settings: { kelvo: { runPath: testCase.runPath } } });
    const adapter = world.factories.kelvo.createDebugAdapterDescriptor({ workspaceFolder: { uri: { fsPath: '/w' } } });
    assert.deepEqual({ command: adapter.command, args: adapter.args, options: adapter.options },
                     { command: testCase.command, args: ['--dap'], options: { cwd: '/w' } }, `runPath ${testCase.runPath}`);
  }
  const world = await activate({ folders: [], editor: { document: { languageId: 'lua' } } });
  const provider = world.providers.kelvo;
  assert.deepEqual(provider.resolveDebugConfiguration(undefined, {}),
                   { type: 'kelvo', request: 'launch', name: 'Debug this game', program: '${file}' });
  const given = { type: 'kelvo', request: 'launch', name: 'mine', program: 'snake.lua', seed: 3 };
  assert.deepEqual(provider.resolveDebugConfiguration(undefined, Object.assign({}, given)), given);
  assert.equal(provider.resolveDebugConfiguration(undefined, { type: 'kelvo', request: 'launch', name: 'x' }), undefined);
  assert.equal(world.log.length, 1, 'a configuration with no program is refused with a message');
}

(async () => {
  checkContents();
  checkManifest();
  await checkLuaLibrary();
  await checkAdapter();
  console.log('vscode extension: contents, manifest, Lua library cases and adapter cases pass');
})().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
