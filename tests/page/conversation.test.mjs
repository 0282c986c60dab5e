import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { Conversation, SHOWN_TURNS, turnsStart } from '../../ui/chat/conversation.js';
import { appendChatBubble, clearConversation, showCreatedChat, showJoinedChat, showSentMessage } from '../../ui/chat/view.js';
import { fakePage } from './fake_page.mjs';

// `turns` turns of a user message and a reply each, after `leading` replies before any message.
const chat = (turns, leading = 0) => [
  ...Array.from({ length: leading }, (_, i) => ({ text: `lead ${i}`, kind: 'assistant' })),
  ...Array.from({ length: turns }, (_, i) => [
    { text: `message ${i}`, kind: 'user' },
    { text: `reply ${i}`, kind: 'assistant' },
  ]).flat(),
];

describe('the turns a conversation shows', () => {
  test('the first message of the last turns', () => {
    const cases = [
      // messages, end, turns, start
      [chat(3), 6, 2, 2],
      [chat(3), 6, 3, 0],
      [chat(3), 6, 9, 0],
      [chat(3), 4, 1, 2],
      [chat(3, 2), 8, 3, 2],
      [chat(3, 2), 8, 4, 0], // the replies before any message are a turn of their own
      [[{ kind: 'user' }, { kind: 'user' }, { kind: 'assistant' }], 3, 1, 1], // a message without reply
      [[], 0, 1, 0],
    ];
    for (const [messages, end, turns, start] of cases) {
      assert.equal(turnsStart(messages, end, turns), start, `${messages.length} messages, end ${end}, ${turns} turns`);
    }
  });

  test('adding drops the oldest turns past the limit, and earlier turns come back a batch at a time', () => {
    const conversation = new Conversation();
    const all = chat(SHOWN_TURNS * 2 + 50);
    assert.deepEqual(conversation.add(all.slice(0, 10)), { dropped: 0, from: 0 });
    assert.equal(conversation.hasEarlier(), false);
    // Up to the limit nothing leaves; one turn more drops the first turn's two messages.
    assert.deepEqual(conversation.add(all.slice(10, SHOWN_TURNS * 2)), { dropped: 0, from: 10 });
    // A user message opens turn 201: the first turn's two messages leave.
    assert.deepEqual(conversation.add(all.slice(SHOWN_TURNS * 2, SHOWN_TURNS * 2 + 1)), { dropped: 2, from: 400 });
    assert.deepEqual(conversation.add(all.slice(SHOWN_TURNS * 2 + 1, SHOWN_TURNS * 2 + 2)), { dropped: 0, from: 401 });
    // Many at once (a joined chat): only the shown part is new to the list.
    assert.deepEqual(conversation.add(all.slice(SHOWN_TURNS * 2 + 2)), { dropped: 400, from: 500 });
    assert.equal(conversation.shownFrom, 500);
    assert.equal(conversation.hasEarlier(), true);

    assert.deepEqual(conversation.showEarlier(), { from: 100, to: 500 });
    assert.deepEqual(conversation.showEarlier(), { from: 0, to: 100 });
    assert.equal(conversation.hasEarlier(), false);
    // With all 450 turns shown, the next message trims back to the limit.
    assert.deepEqual(conversation.add([{ text: 'new', kind: 'user' }]), { dropped: 502, from: 900 });
    assert.equal(conversation.messages.length - conversation.shownFrom, SHOWN_TURNS * 2 - 1);
  });

  test('a joined chat larger than the limit shows only its last turns', () => {
    const conversation = new Conversation();
    assert.deepEqual(conversation.add(chat(SHOWN_TURNS * 3)), { dropped: 0, from: SHOWN_TURNS * 4 });
    assert.deepEqual(conversation.showEarlier(), { from: SHOWN_TURNS * 2, to: SHOWN_TURNS * 4 });
  });
});

describe('a conversation kept in the store', () => {
  // The store's copy of `chat(turns)`, with texts of its own so that what comes back shows where it came from.
  const storeOf = (turns) => {
    const stored = chat(turns).map(({ text, kind }) => ({ text: `stored ${text}`, kind }));
    const store = { reads: 0, read: async () => (store.reads++, stored) };
    return store;
  };

  test('forgets the turns that leave the list, and reads back only the batch it shows', async () => {
    const store = storeOf(SHOWN_TURNS * 2 + 50);
    const conversation = new Conversation(store.read);
    conversation.add(chat(SHOWN_TURNS * 2 + 50));
    assert.equal(conversation.shownFrom, 500);
    assert.equal(conversation.messages.filter(Boolean).length, SHOWN_TURNS * 2, 'only the shown turns are held');
    assert.equal(store.reads, 0, 'adding reads nothing');

    assert.equal(await conversation.restoreEarlier(), true);
    assert.deepEqual(conversation.showEarlier(), { from: 100, to: 500 });
    assert.equal(conversation.messages[100].text, 'stored message 50');
    assert.equal(conversation.messages[99], null, 'the turns before the batch stay in the store');
    assert.equal(await conversation.restoreEarlier(), true);
    assert.deepEqual(conversation.showEarlier(), { from: 0, to: 100 });
    assert.equal(conversation.messages[0].text, 'stored message 0');
    assert.equal(store.reads, 2);
  });

  test('a store that cannot give the turns leaves them folded', async () => {
    for (const stored of [[], chat(10)]) {
      const conversation = new Conversation(async () => stored);
      conversation.add(chat(SHOWN_TURNS + 20));
      assert.equal(await conversation.restoreEarlier(), false, `${stored.length} stored messages`);
      assert.equal(conversation.shownFrom, 40);
    }
  });

  test('"Show earlier messages" brings back the stored turns, which the page no longer held', async () => {
    const page = fakePage({});
    const list = page.byId('chat-messages');
    const store = storeOf(SHOWN_TURNS + 30);
    showCreatedChat('/work/acme', store.read);
    for (const { text, kind } of chat(SHOWN_TURNS + 30)) appendChatBubble(text, kind);
    const button = list.children.find((child) => child.classes.has('show-earlier'));
    button.dispatchEvent({ type: 'click' });
    assert.equal(button.disabled, true, 'no second press while the store answers');
    await new Promise(setImmediate);
    const bubbles = list.children.filter((child) => child.classes.has('message'));
    assert.equal(bubbles.length, (SHOWN_TURNS + 30) * 2);
    assert.equal(bubbles[0].textContent, 'stored message 0');
    assert.equal(bubbles[60].textContent, 'message 30', 'the turns shown before stay as they were');
    assert.equal(list.children[0], bubbles[0], 'no button once every turn is shown');
    clearConversation();
  });
});

describe('the message list', () => {
  const bubbles = (list) => list.children.filter((child) => child.classes.has('message'));
  const earlierButton = (list) => list.children.find((child) => child.classes.has('show-earlier'));
  // Presses the button and waits until what it started (a read from the store) has settled.
  const press = async (button) => {
    button.dispatchEvent({ type: 'click' });
    await new Promise(setImmediate);
  };

  test('holds the last turns, the rest behind "Show earlier messages" at its top', async () => {
    const page = fakePage({});
    const list = page.byId('chat-messages');
    for (const { text, kind } of chat(SHOWN_TURNS * 2 + 30)) appendChatBubble(text, kind);
    assert.equal(bubbles(list).length, SHOWN_TURNS * 2);
    assert.equal(list.children[0], earlierButton(list));
    assert.equal(earlierButton(list).textContent, 'Show earlier messages');
    assert.equal(bubbles(list)[0].textContent, `message 230`);

    await press(earlierButton(list));
    assert.equal(bubbles(list).length, SHOWN_TURNS * 4);
    assert.equal(bubbles(list)[0].textContent, 'message 30');
    assert.equal(bubbles(list)[1].children[1].innerHTML, '<p>reply 30</p>\n');
    await press(earlierButton(list));
    assert.equal(bubbles(list).length, (SHOWN_TURNS * 2 + 30) * 2);
    assert.equal(bubbles(list)[0].textContent, 'message 0');
    assert.equal(earlierButton(list), undefined);

    // A new message (and the typing indicator after it) trims the list back to the limit.
    showSentMessage('one more');
    assert.equal(bubbles(list).length, SHOWN_TURNS * 2 - 1);
    assert.ok(list.children.at(-1).classes.has('typing-indicator'));
    assert.equal(list.children[0], earlierButton(list));
    assert.equal(bubbles(list).at(-1).textContent, 'one more');
  });

  test('a joined chat shows its last turns; a cleared list starts afresh', () => {
    const page = fakePage({});
    const list = page.byId('chat-messages');
    showJoinedChat(chat(SHOWN_TURNS + 5).map(({ text, kind }) => ({ text, type: kind === 'user' ? 'user' : 'reply' })));
    assert.equal(bubbles(list).length, SHOWN_TURNS * 2);
    assert.ok(earlierButton(list));
    assert.equal(list.scrollTop, list.scrollHeight, 'scrolled to the last message');
    clearConversation();
    assert.equal(list.children.length, 0);
    appendChatBubble('fresh', 'user');
    assert.deepEqual(list.children.map((child) => child.textContent), ['fresh']);
  });
});
