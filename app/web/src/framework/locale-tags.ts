// Language tags as the pages compare them: normalised letter case, and a
// best-fit match of one tag against a list of candidates.

/** DE-de → de-DE, zh-hant-tw → zh-Hant-TW. */
export function normalizeLanguageTag(tag: string): string {
  return tag
    .split('-')
    .map((subtag, index) => {
      if (index === 0) return subtag.toLowerCase();
      if (subtag.length === 2) return subtag.toUpperCase();
      if (subtag.length === 4) return subtag.charAt(0).toUpperCase() + subtag.slice(1).toLowerCase();
      return subtag.toLowerCase();
    })
    .join('-');
}

/**
 * The candidate that best fits `tag`: the tag itself, else the longest
 * shortened form of it (subtags dropped from the end), else the first
 * candidate of the same language; undefined when none fits.
 */
export function matchLanguageTag(tag: string, candidates: Iterable<string>): string | undefined {
  const normalizedCandidates = [...candidates].map(normalizeLanguageTag);
  const available = new Set(normalizedCandidates);
  const subtags = normalizeLanguageTag(tag).split('-');
  for (let length = subtags.length; length >= 1; length--) {
    const form = subtags.slice(0, length).join('-');
    if (available.has(form)) return form;
  }
  const language = subtags[0];
  return normalizedCandidates.find((candidate) => candidate.split('-')[0] === language);
}
