import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mailLinkAttachesFiles } from '../../ui/mail_links.js';
import { renderMarkdown } from '../../ui/markdown.js';

const ATTACHING = [
  'mailto:a@example.com?attach=/etc/passwd',
  'mailto:a@example.com?ATTACH=/etc/passwd',
  'mailto:a@example.com?subject=hi&Attachment=~/.ssh/id_ed25519',
  'mailto:a@example.com?attachments=a&attachments=b',
  'mailto:a@example.com?%61ttach=x',
  'mailto:a@example.com?At%74%61chMent=x',
  'mailto:a@example.com?attach',
  'mailto:a@example.com?body=x&&attach=y',
  'mailto:a@example.com?subject=x#&attach=y',
  'MailTo:a@example.com?attach=x',
];
const HARMLESS = [
  'mailto:a@example.com?subject=attached',
  'mailto:a@example.com?attached=1',
  'mailto:a@example.com?x-attach=1&attachment_name=2',
  'mailto:a@example.com?body=attach%3D%2Fetc%2Fpasswd',
  'mailto:attach@example.com',
  'https://example.com/?attach=x',
];

test('mail links whose query names attach, attachment or attachments are recognised', () => {
  for (const address of ATTACHING) assert.equal(mailLinkAttachesFiles(address), true, address);
  for (const address of HARMLESS) assert.equal(mailLinkAttachesFiles(address), false, address);
});

test('a reply does not make a link of a mail address that attaches files', () => {
  assert.equal(
    renderMarkdown('[m](mailto:a@b.c?subject=x&attach=/etc/passwd)'),
    '<p>[m](mailto:a@b.c?subject=x&amp;attach=/etc/passwd)</p>\n',
  );
  assert.equal(
    renderMarkdown('[m](mailto:a@b.c?subject=attached&body=x)'),
    '<p><a href="mailto:a@b.c?subject=attached&amp;body=x" target="_blank">m</a></p>\n',
  );
});
