import { test } from 'node:test';
import assert from 'node:assert/strict';
import { prefillChat } from '../../ui/composer.js';
import { createDraftStore, DRAFT_SAVE_DELAY_MS } from '../../ui/drafts.js';
import { fakePage, settle } from './fake_page.mjs';

const named = (calls, name) => calls.filter((call) => call.name === name).map((call) => call.args);

// A store of drafts over `answers`, with its toasts collected.
function draftStore(page, answers) {
  const toasts = [];
  const invoke = (name, args) => {
    page.calls.push({ name, args });
    return answers[name](args);
  };
  const drafts = createDraftStore({ invoke, toast: (text) => toasts.push(text), errorText: String });
  return { drafts, toasts };
}

test('the store of drafts', async (t) => {
  await t.test('writes each key once typing pauses, with its latest text', async () => {
    const page = fakePage();
    const { drafts } = draftStore(page, { save_draft: () => null });
    drafts.set('composer:/a', 'h');
    await page.clock.advance(DRAFT_SAVE_DELAY_MS - 1);
    drafts.set('composer:/a', 'hi');
    drafts.set('composer:/b', 'other');
    await page.clock.advance(DRAFT_SAVE_DELAY_MS - 1);
    assert.deepEqual(named(page.calls, 'save_draft'), [], 'nothing while typing goes on');
    await page.clock.advance(1);
    assert.deepEqual(named(page.calls, 'save_draft'), [
      { key: 'composer:/a', text: 'hi' },
      { key: 'composer:/b', text: 'other' },
    ]);
  });

  await t.test('flush writes at once, and nothing is written twice', async () => {
    const page = fakePage();
    const { drafts } = draftStore(page, { save_draft: () => null });
    drafts.set('k', 'text');
    await drafts.flush();
    assert.deepEqual(named(page.calls, 'save_draft'), [{ key: 'k', text: 'text' }]);
    await page.clock.advance(DRAFT_SAVE_DELAY_MS * 2);
    assert.equal(named(page.calls, 'save_draft').length, 1);
  });

  await t.test('a failing store is said once, and again after it worked in between', async () => {
    const page = fakePage();
    let fail = true;
    const { drafts, toasts } = draftStore(page, {
      save_draft: () => (fail ? Promise.reject('Could not save to History: No space left on device (os error 28)') : null),
    });
    for (const text of ['a', 'ab', 'abc']) {
      drafts.set('k', text);
      await drafts.flush();
    }
    assert.deepEqual(toasts, ['Could not save to History: No space left on device (os error 28)']);
    fail = false;
    drafts.set('k', 'abcd');
    await drafts.flush();
    fail = true;
    drafts.set('k', 'abcde');
    await drafts.flush();
    assert.equal(toasts.length, 2);
  });

  await t.test('reads see text not written yet; listing adds and removes it', async () => {
    const page = fakePage();
    const stored = { 'article:w/1': 'one', 'article:w/2': 'two' };
    const { drafts } = draftStore(page, {
      get_draft: ({ key }) => stored[key] ?? null,
      list_drafts: ({ prefix }) => Object.keys(stored).filter((key) => key.startsWith(prefix)),
      save_draft: () => null,
    });
    drafts.set('article:w/1', '');
    drafts.set('article:w/3', 'three');
    drafts.set('article:x/9', 'elsewhere');
    assert.equal(await drafts.get('article:w/1'), null);
    assert.equal(await drafts.get('article:w/2'), 'two');
    assert.equal(await drafts.get('article:w/3'), 'three');
    assert.deepEqual((await drafts.keys('article:w/')).sort(), ['article:w/2', 'article:w/3']);
  });

  await t.test('a store that cannot be read or listed answers nothing kept', async () => {
    const page = fakePage();
    const { drafts } = draftStore(page, { get_draft: () => Promise.reject('boom'), list_drafts: () => Promise.reject('boom') });
    assert.equal(await drafts.get('k'), null);
    assert.deepEqual(await drafts.keys('k'), []);
  });
});

// A page whose composer listens, in a chat of folder `dir` whose start does not go further.
async function composerIn(dir, drafts = {}) {
  const page = fakePage({ start_channel_session: () => new Promise(() => {}) });
  for (const [key, text] of Object.entries(drafts)) page.drafts.set(key, text);
  page.composer.bind();
  page.session.startWithDir(dir);
  await settle();
  return page;
}

function type(page, text) {
  const input = page.byId('chat-input');
  input.value = text;
  input.dispatchEvent({ type: 'input' });
}

const restoreBarShown = (page) => !page.byId('draft-restore').classList.contains('hidden');

test('the composer keeps its text per chat folder', async (t) => {
  await t.test('typed text is kept under the folder once typing pauses', async () => {
    const page = await composerIn('/p/a');
    type(page, 'half a thought');
    await page.clock.advance(DRAFT_SAVE_DELAY_MS);
    assert.deepEqual([...page.drafts], [['composer:/p/a', 'half a thought']]);
  });

  await t.test('a start in a folder puts its kept text back', async () => {
    const page = await composerIn('/p/a', { 'composer:/p/a': 'from last time' });
    assert.equal(page.byId('chat-input').value, 'from last time');
  });

  await t.test('another folder writes the text at once and shows its own (or none)', async () => {
    const page = await composerIn('/p/a', { 'composer:/p/c': 'for c' });
    type(page, 'for a');
    page.session.startWithDir('/p/b');
    await settle();
    assert.equal(page.drafts.get('composer:/p/a'), 'for a', 'written without waiting for the pause');
    assert.equal(page.byId('chat-input').value, '');
    page.session.startWithDir('/p/c');
    await settle();
    assert.equal(page.byId('chat-input').value, 'for c');
    page.session.startWithDir('/p/a');
    await settle();
    assert.equal(page.byId('chat-input').value, 'for a');
  });

  await t.test('text typed while the kept text is read is not overwritten', async () => {
    let answer;
    const page = fakePage({
      start_channel_session: () => new Promise(() => {}),
      get_draft: () => new Promise((resolve) => (answer = resolve)),
    });
    page.composer.bind();
    page.session.startWithDir('/p/a');
    await settle();
    type(page, 'typed meanwhile');
    answer('older');
    await settle();
    assert.equal(page.byId('chat-input').value, 'typed meanwhile');
  });

  await t.test('the kept text of a folder left while it was read is not shown', async () => {
    let answerFirst;
    const page = fakePage({
      start_channel_session: () => new Promise(() => {}),
      // /p/b keeps nothing: the input stays empty, as it was when the read for /p/a began.
      get_draft: ({ key }) => (key === 'composer:/p/a' ? new Promise((resolve) => (answerFirst = resolve)) : null),
    });
    page.composer.bind();
    page.session.startWithDir('/p/a');
    await settle();
    page.session.startWithDir('/p/b');
    await settle();
    answerFirst('for a');
    await settle();
    assert.equal(page.byId('chat-input').value, '');
  });
});

test('the "Restore draft" bar', async (t) => {
  // [what, text in the input, prefilled text, bar shown]
  const cases = [
    ['a half-written message replaced', 'my question', '/generate-article query="crm"', true],
    ['an empty input', '', '/generate-article', false],
    ['white space only', '  \n', '/generate-article', false],
    ['the same text again', '/aeo-audit ', '/aeo-audit ', false],
  ];
  for (const [what, before, prefill, shown] of cases) {
    await t.test(what, async () => {
      const page = await composerIn('/p/a');
      type(page, before);
      prefillChat(prefill, page.session.draft);
      assert.equal(page.byId('chat-input').value, prefill);
      assert.equal(restoreBarShown(page), shown);
    });
  }

  await t.test('"Restore draft" puts the replaced text back and keeps it', async () => {
    const page = await composerIn('/p/a');
    type(page, 'my question');
    prefillChat('/rewrite-page https://e.com', page.session.draft);
    page.session.draft.restore();
    assert.equal(page.byId('chat-input').value, 'my question');
    assert.equal(restoreBarShown(page), false);
    await page.clock.advance(DRAFT_SAVE_DELAY_MS);
    assert.equal(page.drafts.get('composer:/p/a'), 'my question');
  });

  await t.test('it stays while the user types, and goes when dismissed', async () => {
    const page = await composerIn('/p/a');
    type(page, 'my question');
    prefillChat('/aeo-audit ', page.session.draft);
    type(page, '/aeo-audit now');
    assert.equal(restoreBarShown(page), true);
    page.session.draft.dismiss();
    assert.equal(restoreBarShown(page), false);
    page.session.draft.restore();
    assert.equal(page.byId('chat-input').value, '/aeo-audit now', 'nothing left to restore');
  });

  await t.test('sending ends it and removes the kept text', async () => {
    const page = await composerIn('/p/a', { 'composer:/p/a': 'my question' });
    prefillChat('/aeo-audit ', page.session.draft);
    page.session.isOpen = () => true;
    page.session.send = () => true;
    page.composer.sendFromInput();
    assert.equal(restoreBarShown(page), false);
    await page.clock.advance(DRAFT_SAVE_DELAY_MS);
    assert.equal(page.drafts.has('composer:/p/a'), false);
  });
});
