// The notices list of the pages: every npm package whose code ships in the
// built pages, with the licence it declares and the licence text it ships,
// and the data sets the program embeds.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';

const LICENSE_FILE = /^(licen[cs]e|copying)([-._].*)?$/i;

/** The package directories (relative, "node_modules/…") that the bundle's inputs come from. */
export function shippedPackageDirs(inputPaths) {
  const dirs = new Set();
  for (const input of inputPaths) {
    const normalized = input.replaceAll('\\', '/');
    const at = normalized.lastIndexOf('node_modules/');
    if (at < 0) continue;
    const parts = normalized.slice(at + 'node_modules/'.length).split('/');
    const name = parts[0].startsWith('@') ? `${parts[0]}/${parts[1]}` : parts[0];
    dirs.add(`${normalized.slice(0, at)}node_modules/${name}`);
  }
  return [...dirs];
}

/** A package's declared licence as an expression ("MIT", "MIT OR Apache-2.0"). */
export function licenseExpression(manifest) {
  const { license, licenses } = manifest;
  if (typeof license === 'string') return license;
  if (license && typeof license.type === 'string') return license.type;
  if (Array.isArray(licenses)) {
    return licenses.map((entry) => (typeof entry === 'string' ? entry : entry.type)).join(' OR ');
  }
  return 'UNKNOWN';
}

function licenseText(packageDir) {
  const candidates = readdirSync(packageDir)
    .filter((file) => LICENSE_FILE.test(file) && statSync(join(packageDir, file)).isFile())
    .sort();
  return candidates.length > 0 ? readFileSync(join(packageDir, candidates[0]), 'utf8') : null;
}

export function packageNotice(packageDir) {
  const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
  return {
    name: manifest.name,
    version: manifest.version,
    license: licenseExpression(manifest),
    licenseText: licenseText(packageDir),
  };
}

function byName(a, b) {
  const x = a.name.toLowerCase();
  const y = b.name.toLowerCase();
  return x < y ? -1 : x > y ? 1 : a.version < b.version ? -1 : a.version > b.version ? 1 : 0;
}

/** The whole list, ordered by name: shipped packages and data sets. */
export function collectNotices(webDir, inputPaths, dataSetNoticesPath) {
  const packages = shippedPackageDirs(inputPaths).map((dir) => packageNotice(join(webDir, dir)));
  const dataSets = JSON.parse(readFileSync(dataSetNoticesPath, 'utf8'));
  const seen = new Set();
  return [...packages, ...dataSets]
    .filter((notice) => {
      const key = `${notice.name}@${notice.version}`;
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    })
    .sort(byName);
}
