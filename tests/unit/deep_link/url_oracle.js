// Reads a JSON array of strings on standard input and answers, for each, how Node's
// URL and URLSearchParams see it: null when it does not parse.
'use strict';

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => (input += chunk));
process.stdin.on('end', () => {
  const results = JSON.parse(input).map((text) => {
    let url;
    try {
      url = new URL(text);
    } catch {
      return null;
    }
    return {
      href: url.href,
      protocol: url.protocol,
      hostname: url.hostname,
      pathname: url.pathname,
      pairs: [...url.searchParams],
      params: Object.fromEntries(url.searchParams),
    };
  });
  process.stdout.write(JSON.stringify(results));
});
