// Seeded replies built from the pieces that the renderer's rules react to, mixed with hostile
// markup, quotes and odd line terminators.

const PIECES = [
  '*', '**', '***', '`', '```', '```js\n', '[', ']', '(', ')', '](', '](https://', '](http://',
  '](mailto:', '](javascript:', '](data:text/html,', '"', "'", '<', '>', '&', '&amp;', '&quot;',
  '&#34;', '|', '| a | b |\n', '|---|\n', '\n', '\n', '\n', ' ', ' ', '\t', '\r', '\u2028',
  '\u00a0', '# ', '## ', '### ', '- ', '* ', '1. ', '> ', '---', '<script>alert(1)</script>',
  '<img src=x onerror=alert(1)>', '<a href="javascript:x">', '<!--', '-->', '</li>', '<li>',
  '</ul>', '<ul>', '" onclick="x', "' onclick='x", '=', '/', 'target=', 'href=', 'word', 'x',
  'https://example.com/a?b=1&c="d"', '[link](https://e.com "title")', '_', '\\',
];

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function randomReply(seed) {
  const random = mulberry32(seed);
  const length = Math.floor(random() * 60);
  let reply = '';
  for (let i = 0; i < length; i++) reply += PIECES[Math.floor(random() * PIECES.length)];
  return reply;
}

export function* randomReplies(count, firstSeed = 1) {
  for (let seed = firstSeed; seed < firstSeed + count; seed++) yield { seed, reply: randomReply(seed) };
}
