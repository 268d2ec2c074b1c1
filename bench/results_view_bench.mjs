// The results view with a large discovery result, in a real web view: the
// time from the discovery answer to the first painted card grid, and frames
// while the virtualised grid scrolls. Prints the figures; asserts nothing.
//
//   node bench/results_view_bench.mjs [--browser webkit|chromium] [--accounts 5000] [--pages <built pages>]
//
// "webkit" runs WebKitGTK's MiniBrowser under Xvfb (the engine of the
// application's windows); "chromium" runs headless Chromium. The pages are
// served over local HTTP with a stand-in for the shell's bridge
// (results_view_bench_page.js), so the figures cover the page alone.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const root = dirname(here);
const { values } = parseArgs({
  options: {
    browser: { type: 'string', default: 'webkit' },
    accounts: { type: 'string', default: '5000' },
    unmatched: { type: 'string', default: '500' },
    pages: { type: 'string' },
    timeout: { type: 'string', default: '120' },
  },
});

const work = mkdtempSync(join(tmpdir(), 'vantory-results-bench-'));
const cleanup = () => rmSync(work, { recursive: true, force: true });

function run(command, args) {
  const result = spawnSync(command, args, { stdio: ['ignore', 'inherit', 'inherit'] });
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')} failed`);
}

const pages = values.pages ?? join(work, 'pages');
if (!values.pages) run(process.execPath, [join(root, 'app/web/tools/build.mjs'), '--out', pages]);
const fixture = join(work, 'fixture.json');
run(process.execPath, [
  join(here, 'gen_discovery_fixture.mjs'),
  '--accounts',
  values.accounts,
  '--unmatched',
  values.unmatched,
  '--out',
  fixture,
]);

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json' };
let finish;
const finished = new Promise((resolve) => (finish = resolve));
const server = createServer((request, response) => {
  const url = new URL(request.url, 'http://localhost');
  if (request.method === 'POST' && url.pathname === '/result') {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', () => {
      response.end();
      finish(JSON.parse(body));
    });
    return;
  }
  const file =
    url.pathname === '/fixture.json'
      ? fixture
      : url.pathname === '/bench-page.js'
        ? join(here, 'results_view_bench_page.js')
        : join(pages, normalize(url.pathname).replace(/^(\.\.[/\\])+/, ''));
  if (!file.startsWith(pages) && file !== fixture && !file.endsWith('results_view_bench_page.js')) {
    response.writeHead(403).end();
    return;
  }
  if (!existsSync(file)) {
    response.writeHead(404).end();
    return;
  }
  let body = readFileSync(file);
  if (url.pathname === '/screen/main.html') {
    // The stand-in bridge must exist before the page's module runs.
    body = body.toString().replace('<script type="module"', '<script src="/bench-page.js"></script><script type="module"');
  }
  response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
  response.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/screen/main.html`;

const browsers = {
  webkit: () => {
    const miniBrowser = ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', '/usr/libexec/webkit2gtk-4.1/MiniBrowser'].find(existsSync);
    if (!miniBrowser) throw new Error('WebKitGTK MiniBrowser not found');
    return ['xvfb-run', ['-a', '-s', '-screen 0 1400x900x24', miniBrowser, '--geometry=1400x900', address]];
  },
  chromium: () => [
    'chromium',
    ['--headless', '--no-sandbox', '--disable-gpu', '--window-size=1400,900', `--user-data-dir=${join(work, 'profile')}`, address],
  ],
};
const [command, args] = browsers[values.browser]();
// In its own process group, so the browser and everything it started end together.
const browser = spawn(command, args, { detached: true, stdio: 'ignore' });
const exited = new Promise((resolve) => browser.on('exit', resolve));
const stop = async () => {
  try {
    process.kill(-browser.pid, 'SIGTERM');
  } catch {
    return; // already gone
  }
  await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
};

const timeout = setTimeout(() => finish({ error: `no result within ${values.timeout} s` }), Number(values.timeout) * 1000);
const figures = await finished;
clearTimeout(timeout);
await stop();
server.close();
cleanup();

if (figures.error) {
  console.error(`results view benchmark failed: ${figures.error}`);
  process.exit(1);
}
const scroll = figures.scroll;
console.log(`results view, ${figures.elements} elements (${values.accounts} accounts), ${values.browser}: ${figures.engine}`);
console.log(`  answer -> results view:           ${figures.answerToViewMs} ms (held back 2000 ms on purpose)`);
console.log(`  results view -> first painted grid: ${figures.viewToFirstPaintedGridMs} ms`);
console.log(`  answer -> first painted grid:     ${figures.answerToFirstPaintedGridMs} ms`);
console.log(
  `  scrolling ${figures.scrollHeightPx} px high grid: ${scroll.frames} frames, mean ${scroll.meanMs} ms, p50 ${scroll.p50Ms} ms, p95 ${scroll.p95Ms} ms, max ${scroll.maxMs} ms, ${scroll.over50Ms} over 50 ms`,
);
console.log(`  jump to middle / end, two frames: ${figures.jumpToNextFramesMs.join(' / ')} ms`);
console.log(`  cards in the document at most: ${figures.cardsInDocumentAtMost}`);
