// Rendered replies parsed by Chromium itself: whatever a reply holds, the fragment has only the
// allowed elements, links only with http(s) or mailto targets opening a new window, and no
// attribute anywhere else. The fragments are placed in live elements so that any handler an
// escape let through would run.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { randomReplies } from '../page/reply_generator.mjs';
import { startRig } from './rig.mjs';

const HOSTILE = [
  '<img src=x onerror="window.__xss=1">',
  '[x](https://a" onmouseover="window.__xss=1)',
  '[x](javascript:window.__xss=1)',
  '```\n<script>window.__xss=1</script>\n```',
  '| <svg onload=window.__xss=1> | b |\n|---|---|\n| c | d |',
  '`<iframe src=javascript:window.__xss=1>`',
  '[a](https://x)\n[b](https://y" target="_self)',
  "**[a](https://x'onclick='window.__xss=1)**",
];

describe('rendered replies in Chromium', () => {
  let rig;
  before(async () => {
    rig = await startRig();
  });
  after(async () => {
    await rig?.close();
  });

  test('hold only the allowed elements and safe links', { timeout: 120000 }, async () => {
    const replies = [...HOSTILE.map((reply, i) => ({ seed: `hostile ${i}`, reply })), ...randomReplies(3000, 500000)];
    for (let start = 0; start < replies.length; start += 500) {
      const batch = replies.slice(start, start + 500);
      const problems = await rig.page.evaluate(async (items) => {
        const { renderMarkdown } = await import('./markdown.js');
        const allowed = new Set(['TABLE', 'THEAD', 'TBODY', 'TR', 'TH', 'TD', 'PRE', 'CODE', 'H1', 'H2', 'H3',
          'STRONG', 'EM', 'A', 'BLOCKQUOTE', 'LI', 'UL', 'HR', 'P']);
        const found = [];
        for (const { seed, reply } of items) {
          const holder = document.createElement('div');
          holder.innerHTML = renderMarkdown(reply);
          for (const el of holder.querySelectorAll('*')) {
            const attrs = [...el.attributes].map((a) => a.name).sort().join(' ');
            let problem = null;
            if (!allowed.has(el.tagName)) problem = `element ${el.tagName}`;
            else if (el.tagName !== 'A' && attrs) problem = `attributes ${attrs} on ${el.tagName}`;
            else if (el.tagName === 'A') {
              const href = el.getAttribute('href');
              if (attrs !== 'href target') problem = `link attributes ${attrs}`;
              else if (el.getAttribute('target') !== '_blank') problem = 'link target';
              // A target that does not parse as a URL (protocol ":") leads nowhere.
              else if (!/^(https?:\/\/|mailto:)/.test(href) || !['http:', 'https:', 'mailto:', ':'].includes(el.protocol)) {
                problem = `link href ${href}`;
              }
            }
            if (problem) {
              found.push({ seed, problem });
              break;
            }
          }
        }
        return found;
      }, batch);
      assert.deepEqual(problems, []);
    }
    // A later image of the same address as the hostile one has failed to load: an error
    // handler the first one carried would have run before this.
    await rig.page.evaluate(() => new Promise((resolve) => {
      const probe = new Image();
      probe.addEventListener('error', resolve, { once: true });
      probe.addEventListener('load', resolve, { once: true });
      probe.src = 'x';
    }));
    assert.equal(await rig.page.evaluate(() => window.__xss), undefined);
  });

  test('a code block of a reply copies back as its source, without ligatures', { timeout: 60000 }, async () => {
    const source = 'def total(items):\n    if items != []:\n\n        return sum(i * 2 for i in items)  # *x* [y]\n    return 0';
    const reply = 'Here is the code:\n\n```python\n' + source + '\n```\n\nDone.';
    const [copied, ligatures] = await rig.page.evaluate(async (text) => {
      const { renderMarkdown } = await import('./markdown.js');
      const holder = document.createElement('div');
      holder.className = 'md-content';
      holder.innerHTML = renderMarkdown(text);
      document.body.append(holder);
      const code = holder.querySelector('pre code');
      const range = document.createRange();
      range.selectNodeContents(code);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      const result = [getSelection().toString(), getComputedStyle(code).fontVariantLigatures];
      holder.remove();
      return result;
    }, reply);
    assert.equal(copied, source);
    assert.equal(ligatures, 'none');
  });
});
