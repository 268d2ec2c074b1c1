// Runs the node tests of the pages' logic: the catalogue is generated, the
// tests are type-checked and bundled, then run by node's test runner.
//
//   node tools/test.mjs [name filter...]
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import * as esbuild from 'esbuild';
import { buildCatalogue } from './localize.mjs';
import { GENERATED_DIR, WEB_DIR } from './paths.mjs';

// Inside node_modules, so the bundles find the packages they leave external.
const OUT_DIR = join(WEB_DIR, 'node_modules', '.cache', 'vantory-web-tests');

await buildCatalogue();
const notices = join(GENERATED_DIR, 'notices.json');
if (!existsSync(notices)) writeFileSync(notices, '[]\n');

execFileSync(process.execPath, [join(WEB_DIR, 'node_modules/typescript/bin/tsc'), '-p', 'test/tsconfig.json'], {
  cwd: WEB_DIR,
  stdio: 'inherit',
});

const filters = process.argv.slice(2);
const tests = readdirSync(join(WEB_DIR, 'test'))
  .filter((file) => file.endsWith('.test.ts'))
  .filter((file) => filters.length === 0 || filters.some((filter) => file.includes(filter)))
  .sort();

rmSync(OUT_DIR, { recursive: true, force: true });
mkdirSync(OUT_DIR, { recursive: true });
await esbuild.build({
  absWorkingDir: WEB_DIR,
  entryPoints: tests.map((file) => join('test', file)),
  outdir: OUT_DIR,
  outExtension: { '.js': '.mjs' },
  bundle: true,
  packages: 'external',
  platform: 'node',
  format: 'esm',
  target: 'node18',
  loader: { '.svg': 'text' },
  logLevel: 'warning',
});

const result = spawnSync(
  process.execPath,
  ['--test', ...tests.map((file) => join(OUT_DIR, file.replace(/\.ts$/, '.mjs')))],
  { cwd: WEB_DIR, stdio: 'inherit' },
);
process.exit(result.status ?? 1);
