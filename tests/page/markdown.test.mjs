import { test } from 'node:test';
import assert from 'node:assert/strict';
import { renderLinks, renderMarkdown, renderTable } from '../../ui/markdown.js';
import { checkFragment } from './html_check.mjs';
import { randomReplies } from './reply_generator.mjs';

const CASES = [
  ['empty text', '', ''],
  ['missing text', undefined, ''],
  ['heading levels', '# A\n## B\n### C', '<h1>A</h1>\n<h2>B</h2>\n<h3>C</h3>\n'],
  ['no blank after #, four #', '#A\n#### D', '<p>#A</p>\n<p>#### D</p>\n'],
  ['strong and em together', '***x***', '<p><strong><em>x</em></strong></p>\n'],
  ['strong then em in one line', '**a** and *b*', '<p><strong>a</strong> and <em>b</em></p>\n'],
  ['emphasis stays within a line', '*a\nb*', '<p>*a</p>\n<p>b*</p>\n'],
  ['"* " item with a later asterisk loses its marker', '* a *b*', '<p><em> a </em>b*</p>\n'],
  ['hyphen items form one list', '- a\n- b', '<ul><li>a</li><li>b</li></ul>\n'],
  ['numbered items, empty line between', '1. a\n\n2. b', '<ul><li>a</li><li>b</li></ul>\n'],
  ['numbered and bulleted join', '1. a\n- b', '<ul><li>a</li><li>b</li></ul>\n'],
  ['quote lines', '> a\n> b', '<blockquote>a</blockquote>\n<blockquote>b</blockquote>\n'],
  ['rule', '---\n----', '<hr>\n<p>----</p>\n'],
  [
    'table with header, separator and one row; the next line follows the table',
    '| h1 | h2 |\n|---|:-:|\n| a | b |\nafter',
    '<table><thead><tr><th>h1</th><th>h2</th></tr></thead><tbody><tr><td>a</td><td>b</td></tr></tbody></table>after\n',
  ],
  ['separator row alone', '|---|---|', ''],
  ['uneven rows are kept as they are', '|a|b|\n|c|\n|', '<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>c</td></tr><tr></tr></tbody></table>'],
  ['indented table line', '   | a |   ', '<table><thead><tr><th>a</th></tr></thead><tbody></tbody></table>'],
  [
    'fenced block: language dropped, lines kept as written',
    '```python\n  x = 1\n# T\n*e*\n```',
    '<pre><code>  x = 1\n# T\n*e*</code></pre>\n',
  ],
  ['text after closing fence is a paragraph after pre', '```\na\n``` tail', '<pre><code>a</code></pre>\n<p>tail</p>\n'],
  ['inline code at line start is not a paragraph', '`x` y', '<code>x</code> y\n'],
  ['bold at line start is a paragraph', '**x** y', '<p><strong>x</strong> y</p>\n'],
  ['inline code may span lines', '`a\nb`', '<code>a\n<p>b</code></p>\n'],
  ['typed markup shown literally', '<img src=x onerror="alert(1)">', '<p>&lt;img src=x onerror=&quot;alert(1)&quot;></p>\n'],
  ['ampersand', 'R&D &amp;', '<p>R&amp;D &amp;amp;</p>\n'],
  ['https link', '[site](https://e.com/a)', '<p><a href="https://e.com/a" target="_blank">site</a></p>\n'],
  ['mailto and http links', '[m](mailto:a@b.c) [h](http://x)', '<p><a href="mailto:a@b.c" target="_blank">m</a> <a href="http://x" target="_blank">h</a></p>\n'],
  ['a phone number stays literal, though the host opens one', '[call](tel:+4912345)', '<p>[call](tel:+4912345)</p>\n'],
  ['other targets stay literal', '[x](javascript:alert(1)) [y](/rel) [z](HTTPS://x)', '<p>[x](javascript:alert(1)) [y](/rel) [z](HTTPS://x)</p>\n'],
  ['quotes in a target cannot close the attribute', '[x](https://a" onmouseover="b)', '<p><a href="https://a&quot; onmouseover=&quot;b" target="_blank">x</a></p>\n'],
  ['unsafe link consumed before a later safe one', '[a](b)[c](https://d)', '<p>[a](b)<a href="https://d" target="_blank">c</a></p>\n'],
  ['brackets without closers', '[[[a](https://x)', '<p><a href="https://x" target="_blank">[[a</a></p>\n'],
  ['empty label or target is no link', '[](https://x) [a]()', '<p>[](https://x) [a]()</p>\n'],
  ['white-space only lines stay empty', ' \t\n\u00a0', '\n\n'],
  ['carriage returns end lines for the line rules', 'a\rb', '<p>a</p>\r<p>b</p>\n'],
];

test('renderMarkdown rewrites replies rule by rule', async (t) => {
  for (const [name, input, expected] of CASES) {
    await t.test(name, () => assert.equal(renderMarkdown(input), expected));
  }
});

// Inside a fenced block every line stands as written: no rule rewrites it, no line is added.
const FENCED = [
  ['indentation and blank lines', '```py\ndef f(a):\n    if a != 1:\n\n        return a\n```',
    '<pre><code>def f(a):\n    if a != 1:\n\n        return a</code></pre>\n'],
  ['markup characters', '```\n*a* _b_ [c](https://x) # d\n> e\n| f | g |\n- h\n---\n```',
    '<pre><code>*a* _b_ [c](https://x) # d\n> e\n| f | g |\n- h\n---</code></pre>\n'],
  ['indented fences, text around', 'before\n  ```\n  x\n  ```\nafter', '<p>before</p>\n<pre><code>  x</code></pre>\n<p>after</p>\n'],
  ['escaped like all text', '```\n<b>"&"</b>\n```', '<pre><code>&lt;b>&quot;&amp;&quot;&lt;/b></code></pre>\n'],
  ['empty block', '```\n```', '<pre><code></code></pre>\n'],
  ['two blocks', '```\na\n```\n```\nb\n```', '<pre><code>a</code></pre>\n<pre><code>b</code></pre>\n'],
  ['an unclosed fence is text', '```\n*a*', '<p>```</p>\n<p><em>a</em></p>\n'],
];

// Emphasis never reaches into a link's target or an inline code span.
const EMPHASIS_BOUNDS = [
  ['emphasis around a link keeps its target', '*[a](https://e.example/*x*)*',
    '<p><em><a href="https://e.example/*x*" target="_blank">a</a></em></p>\n'],
  ['stars in a target beside emphasis', '[a](https://e.example/**b**) **c**',
    '<p><a href="https://e.example/**b**" target="_blank">a</a> <strong>c</strong></p>\n'],
  ['code span keeps its stars', 'x `a*b*c` and `**d**`', '<p>x <code>a*b*c</code> and <code>**d**</code></p>\n'],
  ['emphasis around a code span', '*`a*b`*', '<p><em><code>a*b</code></em></p>\n'],
  ['emphasis in a label still applies', '[**a**](https://x)', '<p><a href="https://x" target="_blank"><strong>a</strong></a></p>\n'],
];

test('fenced blocks keep their lines; emphasis stays out of targets and code', async (t) => {
  for (const [table, cases] of [['fenced', FENCED], ['emphasis bounds', EMPHASIS_BOUNDS]]) {
    for (const [name, input, expected] of cases) {
      await t.test(`${table}: ${name}`, () => assert.equal(renderMarkdown(input), expected));
    }
  }
});

test('renderTable writes one header row and one row per later line', () => {
  assert.equal(
    renderTable(['| a | b |', '|1|2|3|']),
    '<table><thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>1</td><td>2</td><td>3</td></tr></tbody></table>',
  );
});

test('rendered replies hold only the allowed elements and safe links', () => {
  for (const { seed, reply } of randomReplies(4000)) {
    const html = renderMarkdown(reply);
    const problem = checkFragment(html);
    assert.equal(problem, null, `seed ${seed}: ${problem}\nreply: ${JSON.stringify(reply)}\nhtml: ${html}`);
  }
});

test('the link scanner finds the same links as the plain pattern', () => {
  const plain = (text) =>
    text.replace(/\[([^\]]+)\]\(([^)]+)\)/g, (match, label, target) =>
      /^(https?:\/\/|mailto:)/.test(target) ? `<a href="${target}" target="_blank">${label}</a>` : match);
  for (const { seed, reply } of randomReplies(4000, 100000)) {
    assert.equal(renderLinks(reply), plain(reply), `seed ${seed}: ${JSON.stringify(reply)}`);
  }
});

test('the fragment check rejects what it must', async (t) => {
  const BAD = [
    '<img src=x>',
    '<p class="x">a</p>',
    '<a href="javascript:x" target="_blank">a</a>',
    '<a href="https://x" onclick="y" target="_blank">a</a>',
    "<a href='https://x' target='_blank'>a</a>",
    '<a href="https://x">a</a>',
    '<a href="https://x" target="_top">a</a>',
    '<!-- x -->',
    '<p>&#34;</p>',
    '<p>a <b</p>',
    '<p',
  ];
  for (const html of BAD) await t.test(html, () => assert.notEqual(checkFragment(html), null));
  assert.equal(checkFragment('<p><a href="mailto:a&amp;b" target="_blank">&lt;x&quot;</a></p>'), null);
});
