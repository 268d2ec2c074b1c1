// The notices list of the pages: every npm package whose code ships in the
// built pages, with the licence it declares and the licence text it ships,
// every Debian package of a library the native program links, with its
// installed version and its copyright file, and the data sets the program
// embeds.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { NATIVE_PACKAGES } from './native-packages.mjs';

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

/** The paragraphs of a Debian control-style file, as field name (lower case) to value; continuation lines are kept. */
function controlParagraphs(text) {
  const paragraphs = [];
  let paragraph = null;
  let field = null;
  for (const line of text.split(/\r?\n/)) {
    if (line.trim() === '') {
      paragraph = null;
      field = null;
    } else if (line.startsWith('#')) {
      continue;
    } else if (/^[ \t]/.test(line)) {
      if (paragraph && field) paragraph[field] += `\n${line.trim()}`;
    } else {
      const colon = line.indexOf(':');
      if (colon <= 0) continue;
      if (!paragraph) paragraphs.push((paragraph = {}));
      field = line.slice(0, colon).trim().toLowerCase();
      paragraph[field] = line.slice(colon + 1).trim();
    }
  }
  return paragraphs;
}

/**
 * The licence a machine-readable Debian copyright file declares for the
 * package as a whole (the short name of its "Files: *" paragraph's License),
 * or null when the file is in another form or declares none.
 */
export function debianCopyrightLicense(text) {
  const [header, ...paragraphs] = controlParagraphs(text);
  if (!header || !/copyright-format|dep-?5/i.test(header.format ?? '')) return null;
  const whole = paragraphs.find((p) => typeof p.files === 'string' && p.files.split(/\s+/).includes('*'));
  const synopsis = whole?.license?.split('\n')[0].trim();
  return synopsis ? synopsis : null;
}

/** The version of an installed Debian package; the build stops when the package is not installed. */
export function installedVersion(name) {
  let output;
  try {
    output = execFileSync('dpkg-query', ['-W', '-f=${db:Status-Status}\t${Version}\n', name], {
      encoding: 'utf8',
      stdio: ['ignore', 'pipe', 'pipe'],
    });
  } catch (error) {
    const reason = error.code === 'ENOENT' ? 'dpkg-query is missing' : `${error.stderr ?? error.message}`.trim();
    throw new Error(`notices: the version of the Debian package ${name} cannot be read (${reason})`);
  }
  const installed = output
    .split('\n')
    .map((line) => line.split('\t'))
    .find(([status, version]) => status === 'installed' && version);
  if (!installed) {
    throw new Error(`notices: the Debian package ${name} is not installed (it is listed in tools/native-packages.mjs)`);
  }
  return installed[1];
}

function readIfPresent(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT' || error.code === 'ENOTDIR') return null;
    throw error;
  }
}

/**
 * The notice of one Debian package: its installed version and its copyright
 * file as the licence text. Minimal systems drop /usr/share/doc: then there
 * is no text and the licence is the one written in our list.
 */
export function debianPackageNotice({ name, license }, { versionOf = installedVersion, docDir = '/usr/share/doc' } = {}) {
  const copyright = readIfPresent(join(docDir, name, 'copyright'));
  return {
    name,
    version: versionOf(name),
    license: (copyright !== null && debianCopyrightLicense(copyright)) || license,
    licenseText: copyright,
  };
}

/** The notices of the packages of the libraries the native program links. */
export function nativeNotices(packages = NATIVE_PACKAGES, options = {}) {
  return packages.map((entry) => debianPackageNotice(entry, options));
}

function byName(a, b) {
  const x = a.name.toLowerCase();
  const y = b.name.toLowerCase();
  return x < y ? -1 : x > y ? 1 : a.version < b.version ? -1 : a.version > b.version ? 1 : 0;
}

/** The whole list, ordered by name: shipped packages, native packages and data sets. */
export function collectNotices(webDir, inputPaths, dataSetNoticesPath, native = []) {
  const packages = shippedPackageDirs(inputPaths).map((dir) => packageNotice(join(webDir, dir)));
  const dataSets = JSON.parse(readFileSync(dataSetNoticesPath, 'utf8'));
  const seen = new Set();
  return [...packages, ...native, ...dataSets]
    .filter((notice) => {
      const key = `${notice.name}@${notice.version}`;
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    })
    .sort(byName);
}
