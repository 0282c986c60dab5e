import { test } from 'node:test';
import assert from 'node:assert/strict';
import { websiteLabel } from '../../ui/website.js';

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
