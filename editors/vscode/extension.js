'use strict';
// Debugs kelvo script games through `kelvo_run --dap`, and in kelvo workspaces points the Lua
// language server at the script API's definition file (library/kelvo.lua, copied in when the
// extension is packed).
//
// A kelvo workspace is a folder that holds games/lua_examples/, or a .lua file (among the
// first FILES_LOOKED_AT found) whose first HEADER_BYTES bytes hold a line starting
// "-- NAME:", the header the emulator reads to name a script game.
const fs = require('fs');
const path = require('path');
const vscode = require('vscode');

const DEBUG_TYPE = 'kelvo';
const LUA_EXTENSION = 'sumneko.lua';
const HEADER_BYTES = 511;
const NAME_MARKER = '-- NAME:';
const FILES_LOOKED_AT = 100;
// The library folder of this extension in any version, so an update replaces the old entry.
const OUR_LIBRARY = /[\\/]kelvo\.kelvo-script-game-[^\\/]*[\\/]library$/;

function kelvoSettings(scope) {
  return vscode.workspace.getConfiguration('kelvo', scope);
}

// The setting kelvo.runPath: a bare name is looked up on PATH; ${workspaceFolder} is expanded
// and a relative path with a folder in it is taken from the workspace folder.
function runCommand(folder) {
  let command = kelvoSettings(folder ? vscode.Uri.file(folder) : undefined).get('runPath');
  if (!command) command = 'kelvo_run';
  if (!folder) return command;
  command = command.replace(/\$\{workspaceFolder\}/g, folder);
  if (/[\\/]/.test(command) && !path.isAbsolute(command)) command = path.join(folder, command);
  return command;
}

function sessionFolder(session) {
  if (session.workspaceFolder) return session.workspaceFolder.uri.fsPath;
  const folders = vscode.workspace.workspaceFolders;
  return folders && folders.length ? folders[0].uri.fsPath : undefined;
}

const adapterFactory = {
  createDebugAdapterDescriptor(session) {
    const folder = sessionFolder(session);
    return new vscode.DebugAdapterExecutable(runCommand(folder), ['--dap'],
                                             folder ? { cwd: folder } : {});
  },
};

// F5 with no launch.json debugs the script in the editor.
const configurationProvider = {
  resolveDebugConfiguration(folder, config) {
    if (!config.type && !config.request && !config.name) {
      const editor = vscode.window.activeTextEditor;
      if (editor && editor.document.languageId === 'lua') {
        config.type = DEBUG_TYPE;
        config.request = 'launch';
        config.name = 'Debug this game';
        config.program = '${file}';
      }
    }
    if (!config.program) {
      vscode.window.showInformationMessage(
        'kelvo: open a script game (.lua) to debug it, or give "program" in launch.json.');
      return undefined;
    }
    return config;
  },
};

function isDirectory(file) {
  try {
    return fs.statSync(file).isDirectory();
  } catch (error) {
    return false;
  }
}

function hasNameHeader(file) {
  let fd;
  try {
    // Not blocking, so a FIFO named like a script is not waited on.
    fd = fs.openSync(file, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK);
    if (!fs.fstatSync(fd).isFile()) return false;
    const buffer = Buffer.alloc(HEADER_BYTES);
    const length = fs.readSync(fd, buffer, 0, HEADER_BYTES, 0);
    return buffer.toString('latin1', 0, length).split('\n').some((line) => line.startsWith(NAME_MARKER));
  } catch (error) {
    return false;
  } finally {
    if (fd !== undefined) fs.closeSync(fd);
  }
}

async function isKelvoFolder(folder) {
  if (isDirectory(path.join(folder.uri.fsPath, 'games', 'lua_examples'))) return true;
  const files = await vscode.workspace.findFiles(new vscode.RelativePattern(folder, '**/*.lua'),
                                                 '**/node_modules/**', FILES_LOOKED_AT);
  return files.some((uri) => hasNameHeader(uri.fsPath));
}

// Lua.workspace.library is a list of paths (older servers also took an object of path: true).
function withLibrary(value, library) {
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    const kept = {};
    for (const [entry, on] of Object.entries(value)) if (!OUR_LIBRARY.test(entry)) kept[entry] = on;
    kept[library] = true;
    return kept;
  }
  const list = Array.isArray(value) ? value : [];
  return list.filter((entry) => entry === library || !OUR_LIBRARY.test(entry))
    .concat(list.includes(library) ? [] : [library]);
}

// Script games have no io and no os; the server then calls their use undefined.
function withoutAbsentLibraries(value) {
  const builtin = Object.assign({}, value || {});
  for (const name of ['io', 'os']) if (!(name in builtin)) builtin[name] = 'disable';
  return builtin;
}

// Writes a folder setting only when it changes, so settings.json is not rewritten each start.
async function updateFolderSetting(lua, key, value) {
  const inspected = lua.inspect(key);
  const current = inspected ? inspected.workspaceFolderValue : undefined;
  if (JSON.stringify(current) === JSON.stringify(value)) return;
  await lua.update(key, value, vscode.ConfigurationTarget.WorkspaceFolder);
}

async function addLuaLibrary(context, folder) {
  const lua = vscode.workspace.getConfiguration('Lua', folder.uri);
  const folderValue = (key) => {
    const inspected = lua.inspect(key);
    return inspected ? inspected.workspaceFolderValue : undefined;
  };
  const library = path.join(context.extensionPath, 'library');
  await updateFolderSetting(lua, 'workspace.library', withLibrary(folderValue('workspace.library'), library));
  await updateFolderSetting(lua, 'runtime.builtin', withoutAbsentLibraries(folderValue('runtime.builtin')));
  if (folderValue('runtime.version') === undefined)
    await updateFolderSetting(lua, 'runtime.version', 'Lua 5.4');
}

async function configureFolders(context, folders, log) {
  // The settings belong to the Lua extension: without it there is nothing to write them to.
  if (!vscode.extensions.getExtension(LUA_EXTENSION)) return;
  for (const folder of folders) {
    if (!kelvoSettings(folder.uri).get('luaLanguageServer')) continue;
    try {
      if (await isKelvoFolder(folder)) await addLuaLibrary(context, folder);
    } catch (error) {
      log(`kelvo: could not set up the Lua language server for ${folder.uri.fsPath}: ${error.message}`);
    }
  }
}

function activate(context) {
  const output = vscode.window.createOutputChannel('kelvo');
  const log = (line) => output.appendLine(line);
  context.subscriptions.push(
    output,
    vscode.debug.registerDebugAdapterDescriptorFactory(DEBUG_TYPE, adapterFactory),
    vscode.debug.registerDebugConfigurationProvider(DEBUG_TYPE, configurationProvider),
    vscode.workspace.onDidChangeWorkspaceFolders((change) => configureFolders(context, change.added, log)));
  // Not awaited: looking for kelvo scripts must not hold up a debug session starting.
  return { configured: configureFolders(context, vscode.workspace.workspaceFolders || [], log) };
}

function deactivate() {}

module.exports = { activate, deactivate };
