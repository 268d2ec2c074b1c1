// Markdown as the pages show it: CommonMark, raw HTML shown as text, no
// images, and link addresses emptied unless their protocol is a safe one.
import { micromark } from 'micromark';

// An image on one line: an exclamation mark, text in square brackets and an
// address in round brackets.
const INLINE_IMAGE = /!\[[^\]\n]*\]\([^)\n]*\)/g;

// Images in any other form (reference images, images across lines) are not
// parsed as images at all.
const NO_IMAGES = { disable: { null: ['labelStartImage'] } };

/** The HTML of a Markdown text; safe to insert into the page. */
export function renderMarkdown(markdown: string): string {
  return micromark(markdown.replace(INLINE_IMAGE, ''), {
    allowDangerousHtml: false,
    allowDangerousProtocol: false,
    extensions: [NO_IMAGES],
  });
}

/** Links that may leave the page; any other address never navigates. */
const OPENABLE_PROTOCOL = /^(https?|mailto):/i;

/** The address a click on a rendered link hands on, or undefined. */
export function linkTarget(href: string | null | undefined): string | undefined {
  const target = href?.trim();
  return target && OPENABLE_PROTOCOL.test(target) ? target : undefined;
}

const MARKDOWN_PUNCTUATION = /[!"#$%&'()*+,\-./:;<=>?@[\\\]^_`{|}~]/g;

/**
 * A value (a title, a host, a file name, an error text) to insert into a
 * Markdown template so that it shows as written: every ASCII punctuation
 * character escaped, line breaks folded into spaces so the value cannot open
 * a block of its own.
 */
export function escapeMarkdown(value: string): string {
  return value.replace(/\r\n?|\n/g, ' ').replace(MARKDOWN_PUNCTUATION, (character) => `\\${character}`);
}
