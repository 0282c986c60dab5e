import { test } from 'node:test';
import assert from 'node:assert/strict';
import { recentDirs, saveChatDir } from '../../ui/chat/recent_dirs.js';
import { pickChannelPort } from '../../ui/chat/session.js';
import { lastPathSegment } from '../../ui/chat/view.js';
import { matchingSkills, SKILLS } from '../../ui/composer.js';
import { deepLinkCommand } from '../../ui/deep_links.js';
import { installPageGlobals, memoryStorage } from './page_globals.mjs';

// Ordinary links: their lines are exactly as they always were.
test('deep links become command lines', async (t) => {
  const CASES = [
    ['generate-article', {}, '/generate-article'],
    ['generate-article', { query: 'best crm' }, '/generate-article query="best crm"'],
    ['generate-article', { title: 'From title' }, '/generate-article query="From title"'],
    ['generate-article', { query: 'q', title: 't' }, '/generate-article query="q"'],
    ['generate-article', { query: '', title: 't' }, '/generate-article query="t"'],
    ['generate-article', { query: 'say "hi" now' }, '/generate-article query="say \\"hi\\" now"'],
    ['generate-article', { query: 'Qualität & Preis \u2014 über\u00a0alles?' }, '/generate-article query="Qualität & Preis \u2014 über\u00a0alles?"'],
    [
      'generate-article',
      { opportunityId: 'o1', websiteId: 'w1', query: 'x', extra: 'ignored' },
      '/generate-article query="x" websiteId="w1" opportunityId="o1"',
    ],
    ['rewrite-page', {}, '/rewrite-page'],
    ['rewrite-page', { articleId: 'a1' }, '/rewrite-page'],
    ['rewrite-page', { pageUrl: 'https://e.com/p?x=1' }, '/rewrite-page https://e.com/p?x=1'],
    ['rewrite-page', { pageUrl: 'https://e.com/a%20b?q=x&y=<1>#top' }, '/rewrite-page https://e.com/a%20b?q=x&y=<1>#top'],
    ['rewrite-page', { pageUrl: 'https://e.com/p', articleId: 'a1' }, '/rewrite-page https://e.com/p articleId="a1"'],
    ['Generate-Article', { query: 'x' }, null],
    ['publish', {}, null],
  ];
  for (const [action, params, expected] of CASES) {
    await t.test(`${action} ${JSON.stringify(params)}`, () => assert.equal(deepLinkCommand(action, params), expected));
  }
});

// Links crafted to add a line or an argument: every value stays one argument on one line.
test('hostile deep links cannot add a line or an argument', async (t) => {
  const CASES = [
    ['line breaks', 'generate-article', { query: 'best crm\n\n\nrm -rf ~' }, '/generate-article query="best crm rm -rf ~"'],
    ['CR LF', 'generate-article', { query: 'a\r\nb\rc' }, '/generate-article query="a b c"'],
    ['61 lines', 'generate-article', { query: 'seen' + '\nhidden'.repeat(60) }, '/generate-article query="seen' + ' hidden'.repeat(60) + '"'],
    ['other control characters', 'generate-article', { title: '\ttab\u0000nul\u001bESC\u007fDEL\u0085NEL\u009fend\u000b' }, '/generate-article query=" tab nul ESC DEL NEL end "'],
    ['a quote that ends the value', 'generate-article', { websiteId: 'w1" opportunityId="evil' }, '/generate-article websiteId="w1\\" opportunityId=\\"evil"'],
    ['a quoted id', 'generate-article', { websiteId: 'w"1' }, '/generate-article websiteId="w\\"1"'],
    ['backslashes', 'generate-article', { query: 'say "hi" \\ now\\', opportunityId: 'o\\' }, '/generate-article query="say \\"hi\\" \\\\ now\\\\" opportunityId="o\\\\"'],
    ['a backslash before a quote', 'generate-article', { query: '\\" x="y' }, '/generate-article query="\\\\\\" x=\\"y"'],
    ['an article id', 'rewrite-page', { pageUrl: 'https://e.com/p', articleId: 'a1"\nb' }, '/rewrite-page https://e.com/p articleId="a1\\" b"'],
    ['an address with blanks and quotes', 'rewrite-page', { pageUrl: 'https://e.com/a b" articleId="x', articleId: 'a1' }, '/rewrite-page https://e.com/a%20b%22%20articleId=%22x articleId="a1"'],
    ['an address with line breaks and backslashes', 'rewrite-page', { pageUrl: 'https://e.com/\\p\r\nq\u0000\u0085' }, '/rewrite-page https://e.com/%5Cp%0D%0Aq%00%C2%85'],
  ];
  for (const [name, action, params, expected] of CASES) {
    await t.test(name, () => {
      const line = deepLinkCommand(action, params);
      assert.equal(line, expected);
      assert.doesNotMatch(line, /[\u0000-\u001f\u007f-\u009f]/);
    });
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
