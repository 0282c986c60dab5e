// What the host and the page must agree on, written once, here. The host's build reads this file
// and makes a C++ header of it (`shared/constants.hpp`, CHANNEL_PORT_FIRST as
// kChannelPortFirst), so keep each value on one line: `export const NAME = <integer>;` or
// `export const NAME = ['text', ...];`.

// The chat's ports: a start picks one of CHANNEL_PORT_COUNT ports from CHANNEL_PORT_FIRST, and
// the host starts on CHANNEL_PORT_FIRST when a call names no port.
export const CHANNEL_PORT_FIRST = 8787;
export const CHANNEL_PORT_COUNT = 100;

// The articles the host asks the service for at once; the page says when the list is that full.
export const ARTICLE_PAGE_SIZE = 20;

// The schemes of the addresses the host opens (open_url, and links the page opens in a new
// window); reply links are made only of these.
export const OPENED_LINK_SCHEMES = ['http://', 'https://', 'mailto:', 'tel:'];
