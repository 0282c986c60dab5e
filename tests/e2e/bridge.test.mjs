import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startRig } from './rig.mjs';

describe('the bridge in the served page', () => {
  let rig;
  before(async () => { rig = await startRig(); });
  after(async () => { await rig?.close(); });

  test('a command round trip answers the application version', async () => {
    assert.equal(await rig.bridgeCall('get_app_version', {}), '0.5.4');
  });
});
