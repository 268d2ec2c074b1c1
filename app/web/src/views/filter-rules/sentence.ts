// Sentences with controls inside them ("[Ignore] with priority [0] if") are
// translated whole: the message is looked up with a marker text for each
// control, and the translation is cut at the markers. So a language may put
// the controls in another order.

const MARKER_PREFIX = '___SEGMENT_THIS_IS_NOT_CONTAINED_IN_THE_TRANSLATION_';
const MARKER_SUFFIX = '___';

/** The text that stands for a control while its sentence is looked up. */
export function segmentMarker(name: string): string {
  return `${MARKER_PREFIX}${name.toUpperCase()}${MARKER_SUFFIX}`;
}

export type SentencePiece = { type: 'text'; text: string } | { type: 'control'; name: string };

/**
 * The pieces of a translated sentence, in order: texts and the controls named
 * by `names`. Texts that are empty after trimming are dropped.
 */
export function sentencePieces(translated: string, names: readonly string[]): SentencePiece[] {
  const byMarker = new Map(names.map((name) => [segmentMarker(name), name]));
  const escaped = [...byMarker.keys()].map((marker) => marker.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'));
  if (escaped.length === 0) return translated.trim() === '' ? [] : [{ type: 'text', text: translated.trim() }];
  const pieces: SentencePiece[] = [];
  for (const part of translated.split(new RegExp(`(${escaped.join('|')})`))) {
    const name = byMarker.get(part);
    if (name !== undefined) pieces.push({ type: 'control', name });
    else if (part.trim() !== '') pieces.push({ type: 'text', text: part.trim() });
  }
  return pieces;
}
