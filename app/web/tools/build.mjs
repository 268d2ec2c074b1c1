// Builds the five pages: the German catalogue, the notices list, a type
// check, the bundles (one entry per page, shared code in common chunks), the
// page files with preload links, every file Brotli-compressed, and the C++
// source that compiles them into the program.
//
//   node tools/build.mjs --out <dir> [--cpp <file>]
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { parseArgs } from 'node:util';
import { constants, brotliCompressSync } from 'node:zlib';
import * as esbuild from 'esbuild';
import { renderAssetsSource } from './cpp-assets.mjs';
import { buildCatalogue } from './localize.mjs';
import { collectNotices, nativeNotices } from './notices.mjs';
import { DATA_SET_NOTICES, GENERATED_DIR, WEB_DIR } from './paths.mjs';

/** The pages: file name under screen/ and page element. */
export const PAGES = [
  { name: 'main', element: 'vantory-main' },
  { name: 'notices', element: 'vantory-notices' },
  { name: 'preferences', element: 'vantory-preferences' },
  { name: 'filter_rules', element: 'vantory-filter-rules' },
  { name: 'discovery_errors', element: 'vantory-discovery-errors' },
];

const NOTICES_MODULE = join(GENERATED_DIR, 'notices.json');

function bundleOptions(outdir) {
  return {
    absWorkingDir: WEB_DIR,
    entryPoints: PAGES.map((page) => ({ in: `src/pages/${page.element}.ts`, out: page.name })),
    outdir,
    entryNames: '[name]',
    chunkNames: 'chunks/[name]-[hash]',
    bundle: true,
    splitting: true,
    format: 'esm',
    platform: 'browser',
    target: ['es2022', 'safari16'],
    loader: { '.svg': 'text' },
    minify: true,
    legalComments: 'none', // the notices page carries every licence in full
    metafile: true,
    logLevel: 'warning',
  };
}

function writeIfChanged(path, text) {
  if (existsSync(path) && readFileSync(path, 'utf8') === text) return;
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, text);
}

function typecheck() {
  execFileSync(process.execPath, [join(WEB_DIR, 'node_modules/typescript/bin/tsc'), '-p', 'tsconfig.json'], {
    cwd: WEB_DIR,
    stdio: 'inherit',
  });
}

/** Every chunk an entry imports statically, directly or through other chunks: the page preloads them. */
function staticImports(metafile, output) {
  const found = new Set();
  const visit = (file) => {
    for (const { path, kind } of metafile.outputs[file]?.imports ?? []) {
      if (kind === 'import-statement' && !found.has(path)) {
        found.add(path);
        visit(path);
      }
    }
  };
  visit(output);
  return [...found].sort();
}

function pageHtml(page, scripts, preloads) {
  const href = (path) => `../${path}`;
  return `<!doctype html>
<html lang="en">
  <head>
    <meta charset="utf-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1" />
    <title>Vantory</title>
    <link rel="stylesheet" href="${href('assets/tokens.css')}" />
${preloads.map((path) => `    <link rel="modulepreload" href="${href(path)}" />\n`).join('')}    <script type="module" src="${href(scripts)}"></script>
  </head>
  <body>
    <${page.element}></${page.element}>
  </body>
</html>
`;
}

function listFiles(dir, base = dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? listFiles(path, base) : [relative(base, path).replaceAll('\\', '/')];
  });
}

export async function buildPages({ out, cpp }) {
  await buildCatalogue();

  // The notices name the packages whose code ends up in the pages, so the
  // bundle is planned once before the list is written into it; the native
  // program's packages are read from the system it is built on.
  if (!existsSync(NOTICES_MODULE)) writeIfChanged(NOTICES_MODULE, '[]\n');
  const plan = await esbuild.build({ ...bundleOptions(join(out, 'assets')), write: false });
  const notices = collectNotices(WEB_DIR, Object.keys(plan.metafile.inputs), DATA_SET_NOTICES, nativeNotices());
  writeIfChanged(NOTICES_MODULE, `${JSON.stringify(notices, null, 1)}\n`);

  typecheck();

  rmSync(out, { recursive: true, force: true });
  const outdir = join(out, 'assets');
  const result = await esbuild.build(bundleOptions(outdir));
  copyFileSync(join(WEB_DIR, 'src/ui/tokens.css'), join(outdir, 'tokens.css'));
  mkdirSync(join(out, 'screen'), { recursive: true });
  for (const page of PAGES) {
    const entry = relative(WEB_DIR, join(outdir, `${page.name}.js`)).replaceAll('\\', '/');
    const preloads = staticImports(result.metafile, entry).map((path) =>
      relative(out, join(WEB_DIR, path)).replaceAll('\\', '/'),
    );
    const script = relative(out, join(WEB_DIR, entry)).replaceAll('\\', '/');
    writeFileSync(join(out, 'screen', `${page.name}.html`), pageHtml(page, script, preloads));
  }

  const files = listFiles(out)
    .sort()
    .map((path) => {
      const bytes = readFileSync(join(out, path));
      return {
        path,
        size: bytes.length,
        brotli: brotliCompressSync(bytes, {
          params: {
            [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
            [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
          },
        }),
      };
    });
  if (cpp) writeIfChanged(cpp, renderAssetsSource(files));
  const raw = files.reduce((sum, file) => sum + file.size, 0);
  const compressed = files.reduce((sum, file) => sum + file.brotli.length, 0);
  console.log(`pages: ${files.length} files, ${raw} bytes, ${compressed} bytes compressed, ${notices.length} notices`);
  return files;
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].replaceAll('\\', '/').split('/').pop())) {
  const { values } = parseArgs({ options: { out: { type: 'string' }, cpp: { type: 'string' } } });
  if (!values.out) {
    console.error('usage: node tools/build.mjs --out <dir> [--cpp <file>]');
    process.exit(2);
  }
  try {
    await buildPages({ out: values.out, cpp: values.cpp });
  } catch (error) {
    console.error(error instanceof Error ? error.message : error);
    process.exit(1);
  }
}
