import assert from 'node:assert/strict';
import { test } from 'node:test';
import { escapeMarkdown, linkTarget, renderMarkdown } from '../src/ui/markdown.js';

test('Markdown renders without images, raw HTML or unsafe link addresses', () => {
  const cases: Array<{ markdown: string; html: string }> = [
    { markdown: 'Go to **Settings**.', html: '<p>Go to <strong>Settings</strong>.</p>' },
    { markdown: 'Before ![logo](https://example.com/a.png) after', html: '<p>Before  after</p>' },
    // A reference image is not an image either.
    { markdown: '![logo][l]\n\n[l]: https://example.com/a.png', html: '<p>!<a href="https://example.com/a.png">logo</a></p>' },
    { markdown: '<img src=x onerror=alert(1)>', html: '&lt;img src=x onerror=alert(1)&gt;' },
    { markdown: 'a <script>alert(1)</script> b', html: '<p>a &lt;script&gt;alert(1)&lt;/script&gt; b</p>' },
    { markdown: '[click](javascript:alert(1))', html: '<p><a href="">click</a></p>' },
    { markdown: '[delete](https://example.com/delete)', html: '<p><a href="https://example.com/delete">delete</a></p>' },
    { markdown: '[mail](mailto:privacy@example.com)', html: '<p><a href="mailto:privacy@example.com">mail</a></p>' },
  ];
  for (const { markdown, html } of cases) assert.equal(renderMarkdown(markdown).trim(), html, markdown);
});

test('only http, https and mailto links are handed on', () => {
  const cases: Array<[string | null, string | undefined]> = [
    ['https://example.com/', 'https://example.com/'],
    ['  HTTP://example.com  ', 'HTTP://example.com'],
    ['mailto:a@example.com', 'mailto:a@example.com'],
    ['irc://irc.example.net', undefined],
    ['', undefined],
    ['   ', undefined],
    [null, undefined],
    ['#top', undefined],
  ];
  for (const [href, target] of cases) assert.equal(linkTarget(href), target, String(href));
});

test('an escaped value shows exactly as written inside a Markdown template', () => {
  const values = [
    '*bold* _it_ `code`',
    '[link](https://evil.example)',
    '![img](x.png)',
    '<b>tag</b> &amp;',
    '# heading',
    '1. item',
    'C:\\Users\\me\\export.csv',
    'line one\n\n- line two',
  ];
  for (const value of values) {
    const html = renderMarkdown(`File "${escapeMarkdown(value)}" not found.`);
    assert.doesNotMatch(html, /<(strong|em|code|a|img|b|h1|ol|ul|li)\b/, value);
    const text = html
      .replace(/<\/?p>/g, '')
      .replace(/&quot;/g, '"')
      .replace(/&lt;/g, '<')
      .replace(/&gt;/g, '>')
      .replace(/&amp;/g, '&')
      .trim();
    assert.equal(text, `File "${value.replace(/\n/g, ' ')}" not found.`, value);
  }
});
