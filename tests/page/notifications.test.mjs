import { test } from 'node:test';
import assert from 'node:assert/strict';
import { BODY_LIMIT, notificationBody, replyNotificationsOn, setReplyNotifications } from '../../ui/notifications.js';
import { installPageGlobals, memoryStorage } from './page_globals.mjs';

test('a notification shows the first non-empty line, cut after 119 characters with "…"', () => {
  const exactly = 'x'.repeat(BODY_LIMIT);
  const cases = [
    ['one line', 'Done.', 'Done.'],
    ['blank lines and spaces before it', '\n  \n\t\n  Here it is  \nand more', 'Here it is'],
    ['only the first of several', 'First\nSecond', 'First'],
    ['exactly the limit: not cut', exactly, exactly],
    ['one over the limit', exactly + 'y', exactly + '…'],
    ['far over the limit', 'z'.repeat(500), 'z'.repeat(BODY_LIMIT) + '…'],
    // Characters above U+FFFF are two UTF-16 units: counted and kept whole.
    ['astral characters', '😀'.repeat(BODY_LIMIT + 1), '😀'.repeat(BODY_LIMIT) + '…'],
    ['nothing but blanks', ' \n\n ', ''],
  ];
  for (const [label, text, expected] of cases) assert.equal(notificationBody(text), expected, label);
  assert.equal(BODY_LIMIT, 119);
});

test('reply notifications are on until switched off, and the choice is kept', () => {
  const storage = memoryStorage();
  installPageGlobals({ localStorage: storage });
  assert.equal(replyNotificationsOn(), true, 'on by default');
  setReplyNotifications(false);
  assert.equal(replyNotificationsOn(), false);
  assert.equal(storage.getItem('varno-reply-notifications'), 'off');
  setReplyNotifications(true);
  assert.equal(replyNotificationsOn(), true);

  // Storage the page cannot use: on, and switching does not throw.
  const broken = { getItem() { throw new Error('denied'); }, setItem() { throw new Error('denied'); } };
  installPageGlobals({ localStorage: broken });
  assert.equal(replyNotificationsOn(), true);
  setReplyNotifications(false);
});
