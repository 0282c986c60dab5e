import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  answerError, articleListArgs, commentFor, commentRange, competitorLines, contentOffset, firstPageNote, isFullWebAddress,
  opportunityText, readArticle, readArticles, readComments, readOpportunities, readVisibility, shortDate, textChanged,
  visibilityBars, visibilityIsEmpty,
} from '../../ui/insights/read.js';

test('answers of any shape read without throwing, missing members as null', async (t) => {
  const ODD = [undefined, null, 'text', 42, [], {}, { data: null }, { data: 'x' }, { data: [null, 3, 'a'] }];
  for (const answer of ODD) {
    await t.test(JSON.stringify(answer) ?? 'undefined', () => {
      assert.deepEqual(readOpportunities(answer), []);
      assert.deepEqual(readArticles(answer), []);
      assert.deepEqual(readComments(answer), []);
      const visibility = readVisibility(answer);
      assert.equal(visibility.score, null);
      assert.deepEqual(visibility.competitors, []);
      assert.ok(visibilityIsEmpty(visibility));
    });
  }
  await t.test('an article without members', () => {
    assert.deepEqual(readArticle({ data: {} }), {
      id: null, title: null, status: null, updatedAt: null, publishedUrl: null, content: null,
    });
    assert.equal(readArticle({ data: [] }), null);
  });
});

test('the service error member comes out as text', async (t) => {
  const CASES = [
    [{ error: 'Website not found' }, 'Website not found'],
    [{ error: { message: 'Forbidden' } }, 'Forbidden'],
    [{ error: 42 }, '42'],
    [{ error: null, data: [] }, null],
    [{ data: [] }, null],
    ['plain', null],
  ];
  for (const [answer, expected] of CASES) {
    await t.test(JSON.stringify(answer), () => assert.equal(answerError(answer), expected));
  }
});

test('visibility: figures as received, bars capped at 100 with ours first', () => {
  const visibility = readVisibility({
    score: 125, ourMentions: 5, ourRank: 0, totalMentions: 4, totalCompanies: 3,
    topCompetitors: [{ company: 'Globex', mentions: 8, rank: 1 }, { mentions: 1 }, 'junk'],
  });
  assert.equal(visibility.score, 125);
  assert.equal(visibility.ourRank, 0);
  assert.deepEqual(visibility.competitors, [
    { company: 'Globex', mentions: 8, rank: 1 },
    { company: null, mentions: 1, rank: null },
  ]);
  assert.deepEqual(visibilityBars(visibility, 'Acme'), [
    { label: 'Acme', share: 100, own: true },
    { label: 'Globex', share: 100, own: false },
    { label: '', share: 25, own: false },
  ]);
  assert.deepEqual(visibilityBars(readVisibility({ score: 0, totalMentions: 0, topCompetitors: [{ company: 'B', mentions: 3 }] }), 'A')
    .map((b) => b.share), [0, 0]);
});

test('an opportunity is named by the first text among prompt, title, query and topic', async (t) => {
  const CASES = [
    [{ prompt: 'p', title: 't', query: 'q', topic: 'x' }, 'p'],
    [{ prompt: '', title: 't' }, 't'],
    [{ prompt: 7, query: 'q' }, 'q'],
    [{ topic: 'x' }, 'x'],
    [{ id: 'o' }, null],
  ];
  for (const [opportunity, expected] of CASES) {
    await t.test(JSON.stringify(opportunity), () => assert.equal(opportunityText(opportunity), expected));
  }
  await t.test('score and cited competitors only when present', () => {
    assert.deepEqual(readOpportunities({ data: [{ id: 'o1', prompt: 'p', score: 3, competitorsCited: ['A', 5, ''] }, { topic: 't' }] }), [
      { id: 'o1', text: 'p', score: 3, competitorsCited: ['A'] },
      { id: null, text: 't', score: null, competitorsCited: null },
    ]);
  });
});

test('article status filter: All sends no status', () => {
  assert.deepEqual(articleListArgs('w1', ''), { websiteId: 'w1' });
  assert.deepEqual(articleListArgs('w1', 'draft'), { websiteId: 'w1', status: 'draft' });
  assert.equal(firstPageNote(19), '');
  assert.equal(firstPageNote(20), 'Showing the first 20');
});

test('"Showing the first 20" only when exactly a full first page came back', () => {
  for (const [count, note] of [[0, ''], [1, ''], [19, ''], [20, 'Showing the first 20'], [21, ''], [100000, '']]) {
    assert.equal(firstPageNote(count), note, String(count));
  }
});

test('dates read as toLocaleDateString writes them; other text as it came; absent as null', () => {
  for (const value of ['2025-05-30T10:00:00Z', '2024-12-31T23:59:59.999Z', '2025-01-01', '1999-02-28T12:00:00+05:00']) {
    assert.equal(shortDate(value), new Date(value).toLocaleDateString(), value);
  }
  assert.equal(shortDate('yesterday'), 'yesterday');
  assert.equal(shortDate(''), null);
  assert.equal(shortDate(null), null);
  assert.equal(shortDate(42), null);
});

test('a review comment carries the selected text and its JavaScript string positions', async (t) => {
  const content = 'Café 🤖 naïve';
  const CASES = [
    ['start', 0, 4, 'Café'],
    ['backwards selection', 4, 0, 'Café'],
    ['surrogate pair', 5, 7, '🤖'],
    ['end', 8, content.length, 'naïve'],
  ];
  for (const [name, start, end, selected] of CASES) {
    await t.test(name, () => {
      const comment = commentFor(content, start, end, 'c');
      assert.equal(comment.selectedText, selected);
      assert.equal(content.slice(comment.startOffset, comment.endOffset), selected);
      assert.equal(comment.comment, 'c');
    });
  }
  await t.test('nothing selected', () => assert.equal(commentFor(content, 3, 3, 'c'), null));
  await t.test('past the end', () => assert.equal(commentFor(content, 3, content.length + 1, 'c'), null));
});

test('a comment is placed where its positions still hold its text, and told changed otherwise', async (t) => {
  const content = 'Café 🤖 naïve';
  const read = (c) => readComments({ data: [{ id: 'c', comment: 'x', resolved: false, ...c }] })[0];
  const CASES = [
    ['still there', { selectedText: '🤖', startOffset: 5, endOffset: 7 }, [5, 7], false],
    ['the text at its positions changed', { selectedText: 'robot', startOffset: 5, endOffset: 10 }, null, true],
    ['positions past the end', { selectedText: 'naïve', startOffset: 20, endOffset: 25 }, null, true],
    ['no positions: neither placed nor told changed', { selectedText: 'Café' }, null, false],
    ['positions of another type', { selectedText: 'Café', startOffset: '0', endOffset: 4 }, null, false],
  ];
  for (const [name, fields, range, changed] of CASES) {
    await t.test(name, () => {
      const comment = read(fields);
      assert.deepEqual(commentRange(comment, content), range);
      assert.equal(textChanged(comment, content), changed);
    });
  }
});

test('text-area positions map back to content positions across CR LF and lone CR', async (t) => {
  const content = 'a\r\nb\rc\nd';
  const field = content.replace(/\r\n?/g, '\n'); // what a text area holds
  for (let i = 0; i <= field.length; i++) {
    await t.test(`position ${i}`, () => {
      const mapped = contentOffset(content, i);
      assert.equal(content.slice(mapped).replace(/\r\n?/g, '\n'), field.slice(i));
    });
  }
  assert.equal(contentOffset('plain', 3), 3);
});

test('competitors one a line, blanks dropped', () => {
  assert.deepEqual(competitorLines(' Globex \n\n  \nInitech\r\n'), ['Globex', 'Initech']);
  assert.deepEqual(competitorLines(''), []);
});

test('a published address must be an absolute http or https URL with a host, written out in full', async (t) => {
  const CASES = [
    ['https://acme.example/blog/five-signs', true],
    ['http://a', true],
    ['HTTPS://Acme.example/x?y=1#z', true],
    ['https://[::1]:8080/', true],
    ['https://user@acme.example/', true],
    ['not a url', false],
    ['ftp://x', false],
    ['https://', false],
    ['https:', false],
    ['', false],
    ['acme.example/blog', false],
    ['//acme.example/blog', false],
    ['https:acme.example', false],
    ['https:///acme.example', false],
    ['https:\\\\acme.example', false],
    ['https://?q', false],
    ['https://:443', false],
    ['https://exa mple.com', false],
    ['mailto:a@b.c', false],
    ['javascript://acme.example/%0Aalert(1)', false],
    ['file:///etc/passwd', false],
    ['varno://x', false],
  ];
  for (const [address, taken] of CASES) {
    await t.test(JSON.stringify(address), () => assert.equal(isFullWebAddress(address), taken));
  }
});
