// The pages' message catalogue: extraction of the English messages from the
// sources, the German translations (xliff/de.xlf) and the generated German
// module (generated/locales/de.ts).
import { join } from 'node:path';
import { readConfigFileAndWriteSchema } from '@lit/localize-tools/lib/config.js';
import { RuntimeLitLocalizer } from '@lit/localize-tools/lib/modes/runtime.js';
import { WEB_DIR } from './paths.mjs';

export function localizer() {
  return new RuntimeLitLocalizer(readConfigFileAndWriteSchema(join(WEB_DIR, 'lit-localize.json')));
}

/** Writes generated/locales/de.ts; fails when a translation does not fit its source. */
export async function buildCatalogue() {
  const tool = localizer();
  const { errors } = tool.validateTranslations();
  if (errors.length > 0) {
    throw new Error(`Translations that do not fit their English source:\n${errors.join('\n')}`);
  }
  await tool.build();
}
