// The page's one way to drop a stale answer. Requests of one kind count only until a newer one
// begins or they are dropped: a slow answer for an earlier website, list, sign-in or chat start
// then finds itself stale and is not shown.
//   const loads = latestOnly();
//   const stale = loads.begin(); // a new request: every earlier one is stale from now on
//   const answer = await ...;
//   if (stale()) return;
// `join()` answers the check of the requests already running without making them stale (work
// that belongs to them), `drop()` makes all of them stale. `round` counts the rounds begun or
// dropped.
export function latestOnly() {
  let round = 0;
  const staleUnless = (mine) => () => mine !== round;
  return {
    begin: () => staleUnless(++round),
    join: () => staleUnless(round),
    drop() {
      round++;
    },
    get round() {
      return round;
    },
  };
}
