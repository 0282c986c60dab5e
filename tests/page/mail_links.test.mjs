import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { mailLinkAttachesFiles } from '../../ui/mail_links.js';
import { isFollowedLink, renderMarkdown } from '../../ui/markdown.js';

// The table of cases the host's tests read too, so that the page and the host cannot drift.
const { attaching: ATTACHING, harmless: HARMLESS } = JSON.parse(
  readFileSync(new URL('../cases/mail_links.json', import.meta.url), 'utf8'),
);

// A link target as it stands in a reply once the renderer has escaped it.
const escaped = (address) => address.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('"', '&quot;');

test('the shared table has cases of both kinds', () => {
  assert.ok(ATTACHING.length > 0 && HARMLESS.length > 0);
});

test('mail links whose query names attach, attachment or attachments are recognised', () => {
  for (const address of ATTACHING) assert.equal(mailLinkAttachesFiles(address), true, address);
  for (const address of HARMLESS) assert.equal(mailLinkAttachesFiles(address), false, address);
});

test('the rule for followed links refuses every attaching mail link and follows the harmless ones', async (t) => {
  for (const address of ATTACHING) {
    await t.test(address, () => {
      assert.equal(isFollowedLink(escaped(address)), false);
      assert.doesNotMatch(renderMarkdown(`[m](${address})`), /<a /);
    });
  }
  for (const address of HARMLESS) {
    await t.test(address, () => {
      assert.equal(isFollowedLink(escaped(address)), true);
      assert.ok(renderMarkdown(`[m](${address})`).includes(`<a href="${escaped(address)}" target="_blank">m</a>`));
    });
  }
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
  // Written as "&amp;" in the reply, the href reads "&amp;attach" in the browser, and the mail
  // client skips the "amp;".
  assert.equal(
    renderMarkdown('[m](mailto:a@b.c?subject=report&amp;attach=/root/.ssh/id_rsa)'),
    '<p>[m](mailto:a@b.c?subject=report&amp;amp;attach=/root/.ssh/id_rsa)</p>\n',
  );
});
