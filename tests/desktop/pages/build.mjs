// Builds the test pages beside a copy of the application's built pages, so
// the page test host serves both from one folder:
//
//   node build.mjs --web <app/web> --app-pages <built pages> --out <dir>
//
// The test pages are type-checked and bundled with the pages' own
// TypeScript settings and esbuild, and load the same stylesheet with the
// design tokens.
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: { web: { type: 'string' }, 'app-pages': { type: 'string' }, out: { type: 'string' } },
});
const here = dirname(fileURLToPath(import.meta.url));
const web = resolve(values.web);
const esbuild = createRequire(join(web, 'package.json'))('esbuild');

const PAGES = [
  { name: 'kit', element: 'test-kit' },
  { name: 'veto', element: 'test-veto' },
];

execFileSync(process.execPath, [join(web, 'node_modules/typescript/bin/tsc'), '-p', join(here, 'tsconfig.json')], {
  stdio: 'inherit',
});

rmSync(values.out, { recursive: true, force: true });
cpSync(values['app-pages'], values.out, { recursive: true });
mkdirSync(join(values.out, 'test'), { recursive: true });
await esbuild.build({
  absWorkingDir: here,
  entryPoints: PAGES.map((page) => ({ in: join(here, `${page.name}.ts`), out: page.name })),
  outdir: join(values.out, 'test'),
  bundle: true,
  splitting: true,
  format: 'esm',
  platform: 'browser',
  target: ['es2022', 'safari16'],
  loader: { '.svg': 'text' },
  nodePaths: [join(web, 'node_modules')],
  tsconfig: join(web, 'tsconfig.json'),
  logLevel: 'warning',
});
for (const page of PAGES) {
  writeFileSync(
    join(values.out, 'test', `${page.name}.html`),
    `<!doctype html>
<html lang="en">
  <head>
    <meta charset="utf-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1" />
    <link rel="stylesheet" href="../assets/tokens.css" />
    <script type="module" src="./${page.name}.js"></script>
  </head>
  <body>
    <${page.element}></${page.element}>
  </body>
</html>
`,
  );
}
