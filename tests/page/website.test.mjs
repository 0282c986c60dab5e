import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createWebsites, websiteLabel } from '../../ui/website.js';
import { fakePage, settle } from './fake_page.mjs';

test('a website is named by the first present of its company name, name and address', () => {
  const CASES = [
    ['company name first', { companyName: 'Acme', name: 'acme-site', url: 'https://acme.example' }, 'Acme'],
    ['name without a company name', { name: 'acme-site', url: 'https://acme.example' }, 'acme-site'],
    ['an empty company name is not present', { companyName: '', name: 'acme-site' }, 'acme-site'],
    ['address without both', { companyName: null, url: 'https://acme.example' }, 'https://acme.example'],
    ['a number is shown as text', { name: 42 }, '42'],
    ['none of them', { id: 'w1' }, ''],
  ];
  for (const [what, website, label] of CASES) assert.equal(websiteLabel(website), label, what);
});

test('a brand context that comes after its website stopped being the chosen one is dropped', async (t) => {
  const shownText = (el) => [...el.walk()].map((node) => node.textContent).join(' ');
  const CASES = [
    ['another website chosen', (websites) => websites.switchTo('w2'), 'Globex'],
    ['signed out', (websites) => websites.forget(), ''],
  ];
  for (const [what, change, shown] of CASES) {
    await t.test(what, async () => {
      let answerFirst;
      const page = fakePage({
        get_brand_context_from_api: ({ websiteId }) =>
          websiteId === 'w1' ? new Promise((resolve) => (answerFirst = resolve)) : { data: { brandName: 'Globex' } },
      });
      const websites = createWebsites();
      websites.switchTo('w1');
      change(websites);
      await settle();
      answerFirst({ data: { brandName: 'Acme' } });
      await settle();
      const preview = shownText(page.byId('brand-preview'));
      assert.ok(!preview.includes('Acme'), preview);
      assert.ok(preview.includes(shown), preview);
    });
  }
});
