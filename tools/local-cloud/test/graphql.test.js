'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startCloud } = require('../testkit');

const CREATE_SHOW = `mutation CreateShow($object: shows_insert_input!) {
  insert_shows_one(object: $object, on_conflict: {constraint: shows_client_uuid_key, update_columns: [client_uuid]}) { id created_by_id } }`;
const UPDATE_SHOW = `mutation UpdateShow($id: Int!, $changes: shows_set_input!) {
  update_shows_by_pk(pk_columns: {id: $id}, _set: $changes) { id name updated_on } }`;
const DELETE_SHOW = 'mutation DeleteShow($id: Int!) { delete_shows_by_pk(id: $id) { id } }';
const CREATE_PATCH = `mutation CreatePatch($object: patches_insert_input!) {
  insert_patches_one(object: $object, on_conflict: {constraint: patches_client_uuid_key, update_columns: [client_uuid]}) { id } }`;

test('GraphQL API', async (t) => {
  const c = await startCloud();
  t.after(() => c.close());
  const ada = await c.signUp('ada@example.com');
  const bob = await c.signUp('bob@example.com');
  const message = (r) => r.errors && r.errors[0].message;
  const patchOf = async (user, name, uuid) => (await c.gql(user, CREATE_PATCH, { object: { name, client_uuid: uuid } })).data.insert_patches_one.id;

  await t.test('token errors say JWT', async () => {
    const q = '{ patches { id } }';
    assert.match(message(await c.gql(null, q)), /JWT/);
    assert.match(message(await c.gql('not.a.token', q)), /JWT/);
    const noClaims = await c.signUp('plain@example.com', 'secret123', { claims: false });
    const r = await c.gql(noClaims, q);
    assert.match(message(r), /JWT/);
    assert.equal(r.errors[0].extensions.code, 'jwt-invalid-claims');

    // Expired: by the clock, and by a forced expiry; a refreshed token works again.
    await c.post('/__admin/expire-tokens', { uid: ada.uid });
    const expired = await c.gql(ada, q);
    assert.equal(message(expired), 'Could not verify JWT: JWTExpired');
    assert.equal(expired.errors[0].extensions.code, 'invalid-jwt');
    Object.assign(ada, await c.refreshed(ada));
    assert.ok((await c.gql(ada, q)).data);
    await c.post('/__admin/clock', { advanceSeconds: 4000 });
    assert.equal(message(await c.gql(bob, q)), 'Could not verify JWT: JWTExpired');
    await c.post('/__admin/clock', { advanceSeconds: -4000 });
  });

  await t.test('create is idempotent on the client UUID key; update of a missing row answers null', async () => {
    const patchId = await patchOf(ada, 'Stage', 'p-1');
    const first = await c.gql(ada, CREATE_SHOW, { object: { name: 'Opening', patch_id: patchId, client_uuid: 's-1' } });
    const again = await c.gql(ada, CREATE_SHOW, { object: { name: 'Opening', patch_id: patchId, client_uuid: 's-1' } });
    assert.equal(first.data.insert_shows_one.created_by_id, ada.uid);
    assert.equal(again.data.insert_shows_one.id, first.data.insert_shows_one.id);
    const id = first.data.insert_shows_one.id;

    const u = await c.gql(ada, UPDATE_SHOW, { id, changes: { name: 'Renamed', playback_rate: 2 } });
    assert.equal(u.data.update_shows_by_pk.name, 'Renamed');
    assert.deepEqual(await c.gql(ada, DELETE_SHOW, { id }), { data: { delete_shows_by_pk: { id } } });
    assert.deepEqual(await c.gql(ada, UPDATE_SHOW, { id, changes: { name: 'x' } }), { data: { update_shows_by_pk: null } });
    assert.deepEqual(await c.gql(ada, DELETE_SHOW, { id }), { data: { delete_shows_by_pk: null } });
  });

  await t.test('constraint errors name the constraint', async () => {
    const patchId = await patchOf(ada, 'Club', 'p-2');
    const plain = 'mutation ($o: shows_insert_input!) { insert_shows_one(object: $o) { id } }';
    await c.gql(ada, plain, { o: { name: 'A', patch_id: patchId, client_uuid: 'dup' } });
    const dup = await c.gql(ada, plain, { o: { name: 'B', patch_id: patchId, client_uuid: 'dup' } });
    assert.equal(message(dup), 'Uniqueness violation. duplicate key value violates unique constraint "shows_client_uuid_key"');
    const fk = await c.gql(ada, plain, { o: { name: 'C', patch_id: 987654 } });
    assert.equal(message(fk), 'Foreign key violation. insert or update on table "shows" violates foreign key constraint "shows_patch_id_fkey"');
    const missing = await c.gql(ada, plain, { o: { name: 'D' } });
    assert.match(message(missing), /Not-NULL violation/);
    // A failing field undoes the fields before it in the same request.
    const both = await c.gql(ada, `mutation ($a: patches_insert_input!, $b: shows_insert_input!) {
      insert_patches_one(object: $a) { id } insert_shows_one(object: $b) { id } }`,
    { a: { name: 'Rolled back', client_uuid: 'rb' }, b: { name: 'E', patch_id: 987654 } });
    assert.ok(both.errors && !both.data);
    assert.deepEqual((await c.gql(ada, '{ patches(where: {client_uuid: {_eq: "rb"}}) { id } }')).data.patches, []);
  });

  await t.test('each user sees and changes only their own rows, and System rows read-only', async () => {
    const adaPatch = await patchOf(ada, 'Ada private', 'p-ada');
    const bobView = await c.gql(bob, '{ patches { id name } patches_by_pk(id: 1) { id } }');
    assert.ok(bobView.data.patches.every((p) => p.name !== 'Ada private'));
    assert.equal(bobView.data.patches_by_pk, null);

    assert.deepEqual(await c.gql(bob, 'mutation ($id: Int!) { update_patches_by_pk(pk_columns: {id: $id}, _set: {name: "mine"}) { id } }', { id: adaPatch }),
      { data: { update_patches_by_pk: null } });
    assert.deepEqual(await c.gql(bob, 'mutation ($id: Int!) { delete_patches(where: {id: {_eq: $id}}) { affected_rows } }', { id: adaPatch }),
      { data: { delete_patches: { affected_rows: 0 } } });
    // Bob may not hang his rows under Ada's patch, nor write rows in Ada's name.
    const fk = await c.gql(bob, 'mutation ($o: shows_insert_input!) { insert_shows_one(object: $o) { id } }', { o: { name: 'X', patch_id: adaPatch } });
    assert.match(message(fk), /Foreign key violation.*shows_patch_id_fkey/);
    for (const [doc, vars] of [
      ['mutation ($o: patches_insert_input!) { insert_patches_one(object: $o) { id } }', { o: { name: 'X', created_by_id: ada.uid } }],
      ['mutation ($o: patches_insert_input!) { insert_patches_one(object: $o) { id } }', { o: { name: 'X', created_by_id: 'System' } }],
      ['mutation ($id: Int!) { update_patches_by_pk(pk_columns: {id: $id}, _set: {created_by_id: "someone"}) { id } }', { id: await patchOf(bob, 'B', 'p-bob') }],
      ['mutation ($o: queue_playback_panels_insert_input!) { insert_queue_playback_panels_one(object: $o) { id } }', { o: { name: 'Q', patch_id: adaPatch, creator_id: ada.uid } }],
    ]) {
      const r = await c.gql(bob, doc, vars);
      assert.equal(r.errors[0].extensions.code, 'permission-error', JSON.stringify(vars));
    }

    // The System library: visible to all, changed by nobody.
    const lib = await c.gql(bob, `{ fixtures(where: {created_by_id: {_eq: "System"}}, order_by: {id: asc}) {
      id name brand { name } active_profile { name channels color_mode } profiles { id } } brands { id name } }`);
    const names = lib.data.fixtures.map((f) => f.name);
    assert.deepEqual(names, ['Dimmer', 'RGB Par', 'RGBW Par', 'RGBWA+UV Par', 'Spot Moving Head', 'Generic']);
    const head = lib.data.fixtures[4];
    assert.deepEqual(head.active_profile.channels.slice(0, 4).map((ch) => ch.name), ['Pan', 'Pan Fine', 'Tilt', 'Tilt Fine']);
    assert.equal(lib.data.fixtures[3].active_profile.color_mode, 'rgbawu');
    assert.deepEqual(await c.gql(bob, 'mutation ($id: Int!) { update_fixtures_by_pk(pk_columns: {id: $id}, _set: {name: "Mine"}) { id } }', { id: head.id }),
      { data: { update_fixtures_by_pk: null } });
    assert.match(message(await c.gql(bob, 'mutation { insert_channel_names_one(object: {name: "X"}) { id } }')), /insert_channel_names_one/);

    // A brand upsert by name gives back the library's brand, unchanged.
    const brand = await c.gql(bob, `mutation CreateBrand($object: brands_insert_input!) {
      insert_brands_one(object: $object, on_conflict: {constraint: brands_name_key, update_columns: [name]}) { id name created_by_id } }`,
    { object: { name: 'Lumaro' } });
    assert.equal(brand.data.insert_brands_one.created_by_id, 'System');
  });

  await t.test('an upsert that updates a json column stores the value, not its text', async () => {
    const upsert = `mutation ($o: effects_insert_input!) { insert_effects_one(object: $o,
      on_conflict: {constraint: effects_pkey, update_columns: [channel_updates, name]}) { id name channel_updates } }`;
    const made = await c.gql(ada, upsert, { o: { name: 'Red', channel_updates: [{ channelName: 'red', value: 1 }] } });
    const id = made.data.insert_effects_one.id;
    const again = await c.gql(ada, upsert, { o: { id, name: 'Red 2', channel_updates: [{ channelName: 'red', value: 2 }] } });
    assert.deepEqual(again.data.insert_effects_one, { id, name: 'Red 2', channel_updates: [{ channelName: 'red', value: 2 }] });
  });

  await t.test('the download and change-check queries run as the app sends them', async () => {
    const patchId = await patchOf(ada, 'Tour', 'p-tour');
    const groupMade = await c.gql(ada, `mutation ($o: fixture_groups_insert_input!) { insert_fixture_groups_one(object: $o) { id } }`,
      { o: { name: 'Front', patch_id: patchId, client_uuid: 'g-1' } });
    const groupId = groupMade.data.insert_fixture_groups_one.id;
    const fixture = await c.gql(ada, `mutation ($o: fixtures_insert_input!) { insert_fixtures_one(object: $o) { id } }`,
      { o: { name: 'Par 1', patch_id: patchId, parent_fixture_id: 2, client_uuid: 'f-1', universe: 0, starting_dmx_address: 1 } });
    const fixtureId = fixture.data.insert_fixtures_one.id;
    const link = `mutation CreateFixtureGroupFixture($object: fixture_group_fixtures_insert_input!) {
      insert_fixture_group_fixtures_one(object: $object, on_conflict: {constraint: fixture_group_fixtures_pkey, update_columns: []}) { fixture_group_id } }`;
    assert.equal((await c.gql(ada, link, { object: { fixture_group_id: groupId, fixture_id: fixtureId } })).data.insert_fixture_group_fixtures_one.fixture_group_id, groupId);
    assert.deepEqual((await c.gql(ada, link, { object: { fixture_group_id: groupId, fixture_id: fixtureId } })).data, { insert_fixture_group_fixtures_one: null });

    const effect = await c.gql(ada, 'mutation ($o: effects_insert_input!) { insert_effects_one(object: $o) { id } }',
      { o: { name: 'Fade', channel_updates: '[{"name":"Dimmer","value":255}]', client_uuid: 'e-1' } });
    const effectId = effect.data.insert_effects_one.id;
    const shows = await c.gql(ada, `mutation ($o: shows_insert_input!) { insert_shows_one(object: $o) { id } }`, { o: {
      name: 'Main', patch_id: patchId, client_uuid: 's-main',
      timeline_rows: { data: [{ name: 'Row', fixture_group_id: groupId, frames: { data: [{ name: 'F1', effect_id: effectId, duration: 500 }] } }] },
    } });
    assert.ok(shows.data.insert_shows_one.id);

    const summary = await c.gql(ada, `query RemoteChangeCheck($userId: String!) {
      patches(where: {created_by_id: {_eq: $userId}}) { id updated_on }
      fixture_groups(where: {created_by_id: {_eq: $userId}}) { id updated_on }
      effect_presets(where: {created_by_id: {_eq: $userId}, fennick_copy: {_eq: false}}) { id updated_on }
      queue_playback_panels(where: {creator_id: {_eq: $userId}}) { id updated_at }
      panel_item_presets(where: {created_by_id: {_eq: $userId}}) { id updated_at }
      shows(where: {created_by_id: {_eq: $userId}}) { id updated_on timeline_rows { id updated_on timeline_frames: frames { id updated_on } } }
    }`, { userId: ada.uid });
    assert.ok(summary.data, JSON.stringify(summary));
    assert.equal(summary.data.shows.find((s) => s.id === shows.data.insert_shows_one.id).timeline_rows[0].timeline_frames.length, 1);

    const groups = await c.gql(ada, `query LoadMyFixtureGroups($userId: String!) {
      fixture_groups(where: {created_by_id: {_eq: $userId}}) { id name patch_id updated_on fixtures { fixture_id } } }`, { userId: ada.uid });
    assert.deepEqual(groups.data.fixture_groups.find((x) => x.id === groupId).fixtures, [{ fixture_id: fixtureId }]);

    const profiles = await c.gql(ada, `query LoadMyProfiles($userId: String!) { fixture_profiles(where: {_or: [
      {created_by_id: {_eq: $userId}},
      {_and: [{fixture_id: {_is_null: false}}, {shared: {_eq: true}}, {fixture: {_or: [{created_by_id: {_eq: $userId}},
        {_and: [{parent_fixture_id: {_is_null: true}}, {_or: [{shared: {_eq: true}}, {verified: {_eq: true}}]}]}]}}]}]}) { id fixture_id } }`,
    { userId: ada.uid });
    // The library's eight profiles and the four templates; the user's own fixture has none.
    assert.equal(profiles.data.fixture_profiles.length, 12);

    const effects = await c.gql(ada, `query LoadMyEffects($userId: String!) {
      effects(where: {created_by_id: {_in: [$userId, "System"]}}) { id channel_updates } }`, { userId: ada.uid });
    // A JSON column sent as text comes back as that text.
    assert.equal(effects.data.effects.find((e) => e.id === effectId).channel_updates, '[{"name":"Dimmer","value":255}]');

    // Deleting the patch takes its shows, rows, frames and groups with it.
    await c.gql(ada, 'mutation ($id: Int!) { delete_patches_by_pk(id: $id) { id } }', { id: patchId });
    const after = await c.gql(ada, `{ shows(where: {patch_id: {_eq: ${patchId}}}) { id } timeline_rows { id } fixture_groups(where: {id: {_eq: ${groupId}}}) { id } }`);
    assert.deepEqual(after.data.shows, []);
    assert.deepEqual(after.data.fixture_groups, []);
  });

  await t.test('malformed requests answer errors, not failures', async () => {
    for (const body of ['not json', '{"query": 12}', '{"query": "{ nope }"}', '{"query": "{ patches { id "}']) {
      const r = await c.post('/v1/graphql', body, { Authorization: `Bearer ${ada.idToken}` });
      assert.equal(r.status, 200);
      assert.ok(r.json.errors && r.json.errors[0].message, body);
    }
    const badVar = await c.gql(ada, 'query ($id: Int!) { shows_by_pk(id: $id) { id } }', { id: 'seven' });
    assert.ok(badVar.errors);
  });
});

test('the product catalogue query with its cache hint', async (t) => {
  const c = await startCloud();
  t.after(() => c.close());
  const user = await c.signUp('shop@example.com');
  const r = await c.gql(user, `query GetProducts @cached(ttl: 600) { products { id name sku downloads associated_fixture_id
    warranty { extendable id lifetime name warranty_days warranty_months warranty_years } } }`);
  assert.equal(r.data.products.length, 2, JSON.stringify(r));
  assert.equal(r.data.products[0].warranty.warranty_years, 2);
});

test('panel items read under the names the legacy documents use', async (t) => {
  const c = await startCloud();
  t.after(() => c.close());
  const ada = await c.signUp('panels@example.com');
  const bob = await c.signUp('other@example.com');
  const one = async (user, q, v) => {
    const r = await c.gql(user, q, v);
    assert.ok(r.data, JSON.stringify(r));
    return r.data;
  };
  const patchId = (await one(ada, 'mutation { insert_patches_one(object: {name: "Main"}) { id } }')).insert_patches_one.id;
  const fixtureId = (await one(ada, 'mutation ($p: Int!) { insert_fixtures_one(object: {name: "Left", patch_id: $p}) { id } }',
    { p: patchId })).insert_fixtures_one.id;
  const queue = (await one(ada, `mutation ($p: Int!) { insert_effects_panels_one(object: {name: "Q", patch_id: $p}) { id } }`,
    { p: patchId })).insert_effects_panels_one.id;
  await one(ada, `mutation ($q: Int!, $f: Int!, $e: effects_insert_input!) { insert_effects_panel_items_one(object:
    {effects_panel_id: $q, target_fixture_id: $f, name: "Over", panel_ui: {color: "red", icon: "bolt"}, effect: {data: $e}}) { id } }`,
  { q: queue, f: fixtureId, e: { name: 'Red', effect_type: 'sliders', duration: 500, channel_updates: [] } });
  const read = await one(ada, `query ($q: Int!) { effects_panels_by_pk(id: $q) { panel_items { name fixture { id name }
    fixture_group { id } effect { name } } } }`, { q: queue });
  assert.deepEqual(read.effects_panels_by_pk.panel_items,
    [{ name: 'Over', fixture: { id: fixtureId, name: 'Left' }, fixture_group: null, effect: { name: 'Red' } }]);

  const panel = (await one(ada, 'mutation ($p: Int!) { insert_queue_playback_panels_one(object: {name: "P", patch_id: $p}) { id } }',
    { p: patchId })).insert_queue_playback_panels_one.id;
  await one(ada, `mutation ($p: Int!) { insert_queue_playback_panel_items_one(object: {queue_playback_panel_id: $p, name: "Cue",
    effects: [{fixture_id: 1, effects: []}], icon_data: {color: "blue", icon: "magic"}}) { id } }`, { p: panel });
  const cues = await one(ada, 'query ($p: Int!) { queue_playback_panels_by_pk(id: $p) { panel_items { name effects } } }', { p: panel });
  assert.deepEqual(cues.queue_playback_panels_by_pk.panel_items, [{ name: 'Cue', effects: [{ fixture_id: 1, effects: [] }] }]);

  // Another user sees neither the panels nor their items, under any name.
  assert.equal((await one(bob, 'query ($p: Int!) { queue_playback_panels_by_pk(id: $p) { id } }', { p: panel }))
    .queue_playback_panels_by_pk, null);
  const foreign = await c.gql(bob, `mutation ($p: Int!) { insert_queue_playback_panel_items_one(object:
    {queue_playback_panel_id: $p, name: "x"}) { id } }`, { p: panel });
  assert.ok(foreign.errors, JSON.stringify(foreign));
  // A field the real service does not have is refused.
  assert.ok((await c.gql(ada, '{ queue_playback_panels { cue_items { id } } }')).errors);
});
