import { test } from 'node:test';
import assert from 'node:assert/strict';
import { recentDirs, saveChatDir } from '../../ui/chat/recent_dirs.js';
import { pickChannelPort } from '../../ui/chat/session.js';
import { lastPathSegment } from '../../ui/chat/view.js';
import { matchingSkills, SKILLS } from '../../ui/composer.js';
import { deepLinkCommand } from '../../ui/deep_links.js';
import { installPageGlobals, memoryStorage } from './page_globals.mjs';

test('deep links become command lines', async (t) => {
  const CASES = [
    ['generate-article', {}, '/generate-article'],
    ['generate-article', { query: 'best crm' }, '/generate-article query="best crm"'],
    ['generate-article', { title: 'From title' }, '/generate-article query="From title"'],
    ['generate-article', { query: 'q', title: 't' }, '/generate-article query="q"'],
    ['generate-article', { query: '', title: 't' }, '/generate-article query="t"'],
    ['generate-article', { query: 'say "hi" \\ now' }, '/generate-article query="say \\"hi\\" \\ now"'],
    [
      'generate-article',
      { opportunityId: 'o1', websiteId: 'w1', query: 'x', extra: 'ignored' },
      '/generate-article query="x" websiteId="w1" opportunityId="o1"',
    ],
    ['generate-article', { websiteId: 'w"1' }, '/generate-article websiteId="w"1"'],
    ['rewrite-page', {}, '/rewrite-page'],
    ['rewrite-page', { articleId: 'a1' }, '/rewrite-page'],
    ['rewrite-page', { pageUrl: 'https://e.com/p?x=1' }, '/rewrite-page https://e.com/p?x=1'],
    ['rewrite-page', { pageUrl: 'https://e.com/p', articleId: 'a1' }, '/rewrite-page https://e.com/p articleId="a1"'],
    ['Generate-Article', { query: 'x' }, null],
    ['publish', {}, null],
  ];
  for (const [action, params, expected] of CASES) {
    await t.test(`${action} ${JSON.stringify(params)}`, () => assert.equal(deepLinkCommand(action, params), expected));
  }
});

test('the autocomplete matches typed command prefixes', async (t) => {
  const names = (content) => [...matchingSkills(content).map((skill) => skill.cmd)];
  await t.test('"/" lists all twelve in table order', () => {
    assert.deepEqual(names('/'), [...SKILLS.map((skill) => skill.cmd)]);
    assert.equal(names('/').length, 12);
  });
  await t.test('letters in any case', () => assert.deepEqual(names('/GeN'), ['/generate-article']));
  await t.test('no command begins so', () => assert.deepEqual(names('/z'), []));
  await t.test('a blank ends the command word', () => assert.deepEqual(names('/generate-article '), []));
  await t.test('text without a slash', () => assert.deepEqual(names('gen'), []));
  await t.test('slash later in the text', () => assert.deepEqual(names('a/'), []));
});

test('recent folders: most recent first, no copies, at most five', () => {
  const storage = memoryStorage();
  installPageGlobals({ localStorage: storage });
  for (const dir of ['/a', '/b', '/c', '/d', '/e', '/f']) saveChatDir(dir);
  assert.deepEqual(JSON.parse(storage.getItem('varno-recent-dirs')), ['/f', '/e', '/d', '/c', '/b']);
  saveChatDir('/c');
  assert.deepEqual(JSON.parse(storage.getItem('varno-recent-dirs')), ['/c', '/f', '/e', '/d', '/b']);
});

test('an unreadable recent-folder entry is read as empty and never overwritten', async (t) => {
  for (const stored of ['not json', '{"a":1}', '"/x"']) {
    await t.test(stored, () => {
      const storage = memoryStorage({ 'varno-recent-dirs': stored });
      installPageGlobals({ localStorage: storage });
      assert.deepEqual([...recentDirs()], []);
      saveChatDir('/new');
      assert.equal(storage.getItem('varno-recent-dirs'), stored);
    });
  }
});

test('ports come from 8787 to 8886', () => {
  assert.equal(pickChannelPort(0), 8787);
  assert.equal(pickChannelPort(0.999999), 8886);
});

test('folder labels use the last path segment', () => {
  assert.equal(lastPathSegment('/home/u/varno'), 'varno');
  assert.equal(lastPathSegment('/home/u/'), '');
  assert.equal(lastPathSegment('plain'), 'plain');
});
