// Where the page build finds its inputs.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const WEB_DIR = dirname(dirname(fileURLToPath(import.meta.url)));
export const REPO_DIR = dirname(dirname(WEB_DIR));
export const GENERATED_DIR = join(WEB_DIR, 'generated');
/** Attributions of the data sets the service registry is made from. */
export const DATA_SET_NOTICES = join(REPO_DIR, 'libs', 'core', 'data', 'registry-notices.json');
