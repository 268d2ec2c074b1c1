// Runs ruff, in the WebAssembly build that app/web's lock file pins, over
// the given Python files with the settings of ruff.toml:
//   node scripts/ruff.mjs [--fix] FILE...
// Prints each finding as file:line:column: CODE message and exits 1 when
// there is one. With --fix, the fixes ruff offers are written into the files
// first and only what is left is printed.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(join(root, 'app/web/package.json'));
const { Workspace, PositionEncoding } = require('@astral-sh/ruff-wasm-nodejs');

// ruff.toml in the small part of TOML it uses: [tables] and key = value,
// the values written as JSON would write them (strings, numbers, lists).
function readSettings(path) {
  const settings = {};
  let table = settings;
  readFileSync(path, 'utf8').split('\n').forEach((raw, index) => {
    const line = raw.replace(/(^|\s)#.*$/, '').trim();
    if (line === '') return;
    const header = /^\[([a-z.-]+)\]$/.exec(line);
    if (header) {
      table = settings;
      for (const key of header[1].split('.')) table = table[key] ??= {};
      return;
    }
    const pair = /^([a-z-]+)\s*=\s*(.+)$/.exec(line);
    if (!pair) throw new Error(`${path}:${index + 1}: not understood: ${raw}`);
    table[pair[1]] = JSON.parse(pair[2]);
  });
  return settings;
}

// Offsets of a text's lines, so that ruff's (row, column) pairs, both
// counted from 1 in UTF-16 units, become string offsets.
function offsetOf(text) {
  const starts = [0];
  for (let i = 0; i < text.length; i++) if (text[i] === '\n') starts.push(i + 1);
  return ({ row, column }) => (starts[row - 1] ?? text.length) + column - 1;
}

// Applies the fixes that do not overlap an earlier one; returns the new text,
// or null when there was nothing to apply.
function applyFixes(text, diagnostics) {
  const offset = offsetOf(text);
  const edits = [];
  for (const d of diagnostics) {
    if (!d.fix) continue;
    const mine = d.fix.edits.map((e) => ({ from: offset(e.location), to: offset(e.end_location), content: e.content ?? '' }));
    const clashes = mine.some((m) => edits.some((e) => m.from < e.to && e.from < m.to));
    if (!clashes) edits.push(...mine);
  }
  if (edits.length === 0) return null;
  edits.sort((a, b) => b.from - a.from);
  let out = text;
  for (const e of edits) out = out.slice(0, e.from) + e.content + out.slice(e.to);
  return out;
}

const args = process.argv.slice(2);
const fix = args[0] === '--fix';
const files = fix ? args.slice(1) : args;
const workspace = new Workspace(readSettings(join(root, 'ruff.toml')), PositionEncoding.Utf16);

let findings = 0;
for (const file of files) {
  const original = readFileSync(file, 'utf8');
  let text = original;
  let diagnostics = workspace.check(text);
  if (fix) {
    // A fix can make room for another: apply until nothing changes.
    for (let round = 0; round < 10; round++) {
      const fixed = applyFixes(text, diagnostics);
      if (fixed === null || fixed === text) break;
      text = fixed;
      diagnostics = workspace.check(text);
    }
    if (text !== original) writeFileSync(file, text);
  }
  for (const d of diagnostics) {
    findings++;
    const { row, column } = d.start_location;
    console.log(`${file}:${row}:${column}: ${d.code ?? 'error'} ${d.message}`);
  }
}
if (findings > 0) {
  console.log(`ruff ${Workspace.version()}: ${findings} finding${findings === 1 ? '' : 's'}`);
  process.exit(1);
}
