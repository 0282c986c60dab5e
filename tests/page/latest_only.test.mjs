import { test } from 'node:test';
import assert from 'node:assert/strict';
import { latestOnly } from '../../ui/latest_only.js';

test('only the latest request counts: a newer one or a drop makes the earlier ones stale', () => {
  const loads = latestOnly();
  const first = loads.begin();
  const joined = loads.join();
  assert.equal(first(), false);
  assert.equal(joined(), false, 'joining does not make the running request stale');
  assert.equal(first(), false);

  const second = loads.begin();
  assert.deepEqual([first(), joined(), second()], [true, true, false]);

  loads.drop();
  assert.equal(second(), true);
  const third = loads.begin();
  assert.equal(third(), false, 'a request after a drop counts');
  assert.equal(latestOnly().begin()(), false, 'each kind of request counts on its own');
});
