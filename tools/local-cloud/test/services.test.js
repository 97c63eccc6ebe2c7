'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('crypto');
const { startCloud } = require('../testkit');

const FS = '/firestore/v1/projects/kelvora-local/databases/(default)/documents';

test('document store, file storage, maker API and faults', async (t) => {
  const c = await startCloud({ deleteGuardWord: 'guard-for-tests' });
  t.after(() => c.close());
  const ada = await c.signUp('ada@example.com');
  const bob = await c.signUp('bob@example.com');
  const bearer = (u) => ({ Authorization: `Bearer ${u.idToken}` });

  await t.test('user record: created once, then found by the GraphQL query of the sign-in', async () => {
    const q = 'query GetMyBasicUserData($currentUserId: String!) { current_user_id(where: {id: {_eq: $currentUserId}}) { email name id username user_supplied_email } }';
    assert.deepEqual((await c.gql(ada, q, { currentUserId: ada.uid })).data.current_user_id, []);
    assert.equal((await c.post('/api/users/create-user', { id: ada.uid, email: ada.email }, bearer(ada))).status, 200);
    assert.equal((await c.post('/api/users/create-user', { id: ada.uid, email: ada.email }, bearer(ada))).status, 200);
    const rows = (await c.gql(ada, q, { currentUserId: ada.uid })).data.current_user_id;
    assert.equal(rows.length, 1);
    assert.equal(rows[0].email, 'ada@example.com');
    // Nobody sees another user's record, nor creates one in another's name.
    assert.deepEqual((await c.gql(bob, q, { currentUserId: ada.uid })).data.current_user_id, []);
    assert.equal((await c.post('/api/users/create-user', { id: ada.uid }, bearer(bob))).status, 403);
    assert.equal((await c.post('/api/users/create-user', { id: ada.uid })).status, 401);
  });

  await t.test('userSettings is read by its own user only; feedback is written', async () => {
    const query = (uid) => ({ structuredQuery: { from: [{ collectionId: 'userSettings' }],
      where: { fieldFilter: { field: { fieldPath: 'userId' }, op: 'EQUAL', value: { stringValue: uid } } } } });
    const own = await c.post(`${FS}:runQuery`, query(ada.uid), bearer(ada));
    assert.equal(own.status, 200);
    assert.equal(own.json[0].document.fields.userId.stringValue, ada.uid);
    const none = await c.post(`${FS}:runQuery`, query(bob.uid), bearer(bob));
    assert.equal(none.status, 200);
    assert.equal(none.json.length, 1);
    assert.equal(none.json[0].document, undefined);
    assert.equal((await c.post(`${FS}:runQuery`, query(ada.uid), bearer(bob))).status, 403);
    assert.equal((await c.post(`${FS}:runQuery`, query(ada.uid))).status, 403);

    const fb = await c.post(`${FS}/feedback`, { fields: { userId: { stringValue: bob.uid }, message: { stringValue: 'Nice' }, rating: { integerValue: '5' } } }, bearer(bob));
    assert.equal(fb.status, 200);
    assert.match(fb.json.name, /documents\/feedback\//);
    const stored = await c.call('GET', '/__admin/documents?collection=feedback');
    assert.deepEqual(stored.json.documents[0].data, { userId: bob.uid, message: 'Nice', rating: 5 });
    assert.equal((await c.post(`${FS}/feedback`, { fields: { userId: { stringValue: ada.uid } } }, bearer(bob))).status, 403);
    assert.equal((await c.post(`${FS}/userSettings`, { fields: {} }, bearer(bob))).status, 403);
  });

  await t.test('file storage under playback_files', async () => {
    const name = `playback_files/${ada.uid}/show one.bin`;
    const data = crypto.randomBytes(3000);
    const up = await c.post(`/storage/v0/b/b/o?name=${encodeURIComponent(name)}&uploadType=media`, data,
      { ...bearer(ada), 'Content-Type': 'application/octet-stream' });
    assert.equal(up.status, 200);
    assert.equal(up.json.size, '3000');
    assert.equal(up.json.md5Hash, crypto.createHash('md5').update(data).digest('base64'));

    // Multipart with metadata replaces the object.
    const boundary = 'xyz';
    const meta = JSON.stringify({ name, contentType: 'application/octet-stream', contentLanguage: 'en', metadata: { frames: '12' } });
    const body = Buffer.concat([Buffer.from(`--${boundary}\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n${meta}\r\n--${boundary}\r\nContent-Type: application/octet-stream\r\n\r\n`),
      data, Buffer.from(`\r\n--${boundary}--\r\n`)]);
    const mp = await c.post('/storage/v0/b/b/o?uploadType=multipart', body, { ...bearer(ada), 'Content-Type': `multipart/related; boundary=${boundary}` });
    assert.equal(mp.status, 200, mp.text);
    assert.deepEqual(mp.json.metadata, { frames: '12' });
    assert.equal(mp.json.contentLanguage, 'en');

    const path = `/storage/v0/b/b/o/${encodeURIComponent(name)}`;
    const meta2 = await c.call('GET', path, undefined, bearer(ada));
    assert.equal(meta2.status, 200);
    assert.ok(Date.parse(meta2.json.updated) > 0);
    const dl = await fetch(`${c.baseUrl}${path}?alt=media`, { headers: bearer(ada) });
    assert.deepEqual(Buffer.from(await dl.arrayBuffer()), data);
    // The download address works with its token alone.
    const byToken = await fetch(`${c.baseUrl}${path}?alt=media&token=${meta2.json.downloadTokens}`);
    assert.equal(byToken.status, 200);

    assert.equal((await c.call('GET', path, undefined, bearer(bob))).status, 403);
    assert.equal((await c.post(`/storage/v0/b/b/o?name=${encodeURIComponent(name)}`, 'x', bearer(bob))).status, 403);
    assert.equal((await c.post(`/storage/v0/b/b/o?name=${encodeURIComponent('playback_files/public/x.bin')}`, 'x', bearer(ada))).status, 403);
    const missing = await c.call('GET', `/storage/v0/b/b/o/${encodeURIComponent(`playback_files/${ada.uid}/none.bin`)}`, undefined, bearer(ada));
    assert.equal(missing.status, 404);
  });

  await t.test('firmware catalogue: newest first, beta on request, images match their checksums', async () => {
    const list = await c.call('GET', '/api/firmware/tessik');
    assert.equal(list.status, 200);
    assert.equal(list.json[0].version, '1.1.0');
    assert.equal((await c.call('GET', '/api/firmware/tessik?beta=true')).json[0].version, '1.2.0');
    const img = await fetch(`${c.baseUrl}/api/firmware/tessik/${list.json[0].id}`);
    const bytes = Buffer.from(await img.arrayBuffer());
    assert.equal(crypto.createHash('md5').update(bytes).digest('hex'), list.json[0].checksum);
    assert.equal(crypto.createHash('sha256').update(bytes).digest('hex'), list.json[0].sha256);
    assert.deepEqual((await c.call('GET', '/api/firmware/unknown')).json, []);
    assert.equal((await c.call('GET', '/api/firmware/tessik/999')).status, 404);
  });

  await t.test('faults: status, malformed body, delay, then normal again', async () => {
    await c.post('/__admin/fault', { path: '/identitytoolkit/', status: 500, count: 2 });
    const body = { email: 'ada@example.com', password: 'secret123' };
    assert.equal((await c.auth('signInWithPassword', body)).status, 500);
    assert.equal((await c.auth('signInWithPassword', body)).status, 500);
    assert.equal((await c.auth('signInWithPassword', body)).status, 200);
    await c.post('/__admin/fault', { path: '/v1/graphql', action: 'malformed' });
    const bad = await c.post('/v1/graphql', { query: '{ brands { id } }' }, bearer(ada));
    assert.equal(bad.json, null);
    await c.post('/__admin/delay', { path: '/api/firmware', ms: 300 });
    const t0 = Date.now();
    assert.equal((await c.call('GET', '/api/firmware/pellix')).status, 200);
    assert.ok(Date.now() - t0 >= 280);
    await c.post('/__admin/fault', { path: '/api/firmware', action: 'close' });
    await assert.rejects(fetch(`${c.baseUrl}/api/firmware/pellix`));
  });

  await t.test('account deletion needs the guard word and removes the account and its rows', async () => {
    const carl = await c.signUp('carl@example.com');
    await c.post('/api/users/create-user', { id: carl.uid, email: carl.email }, bearer(carl));
    await c.gql(carl, 'mutation { insert_patches_one(object: {name: "Gone"}) { id } }');
    assert.equal((await c.post('/api/users/delete', { superSecretKey: 'wrong' }, bearer(carl))).status, 403);
    assert.equal((await c.post('/api/users/delete', {}, bearer(carl))).status, 403);
    assert.equal((await c.post('/api/users/delete', { superSecretKey: 'guard-for-tests' }, bearer(carl))).status, 200);
    const rows = await c.post('/__admin/sql', { sql: 'SELECT COUNT(*) AS n FROM patches WHERE created_by_id = ?', params: [carl.uid] });
    assert.equal(rows.json.rows[0].n, 0);
    assert.equal((await c.auth('signInWithPassword', { email: 'carl@example.com', password: 'secret123' })).json.error.message, 'EMAIL_NOT_FOUND');
  });
});
