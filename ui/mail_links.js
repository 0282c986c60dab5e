// Mail links that would make the mail client attach a file: a mailto: address whose query names a
// parameter attach, attachment or attachments (percent-decoded, any case, after any number of
// leading "amp;", which a mail client reading the link as HTML-escaped text skips). The host
// refuses to open them, and the page neither makes links of them nor opens them.

const ATTACHING_NAMES = new Set(['attach', 'attachment', 'attachments']);

const asciiLower = (text) => text.replace(/[A-Z]+/g, (letters) => letters.toLowerCase());
const percentDecoded = (text) =>
  text.replace(/%([0-9A-Fa-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
const withoutLeadingAmp = (name) => name.replace(/^(?:amp;)+/, '');

// Everything after the first "?" counts, a "#" included, as the host reads it.
export function mailLinkAttachesFiles(address) {
  if (asciiLower(address.slice(0, 7)) !== 'mailto:') return false;
  const query = address.indexOf('?');
  if (query === -1) return false;
  return address
    .slice(query + 1)
    .split('&')
    .some((pair) => ATTACHING_NAMES.has(withoutLeadingAmp(asciiLower(percentDecoded(pair.split('=')[0])))));
}

// The host's refusal text for such a link, for the page's own status lines.
export function mailLinkRefusal(address) {
  return 'Refusing to open "' + address + '": mail links that attach files are not opened';
}
