// The chat's ports: a start picks one of CHANNEL_PORT_COUNT ports from CHANNEL_PORT_FIRST.
// The host starts on CHANNEL_PORT_FIRST when a call names no port; its build reads the
// number from this line, so the two cannot drift apart.
export const CHANNEL_PORT_FIRST = 8787;
export const CHANNEL_PORT_COUNT = 100;
