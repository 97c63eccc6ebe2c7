'use strict';
// What the local cloud refuses, as the services it stands in for refuse it: one table of
// requests and the errors they must get, then the checks that the refusals are fast and leave
// the application's own requests alone.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const g = require('graphql');
const { startCloud } = require('../testkit');
const { buildSchema, measureDocument, LIMITS } = require('../lib/graphql');
const { BODY_LIMIT } = require('../lib/util');

const FS = '/firestore/v1/projects/kelvora-local/databases/(default)/documents';
const DOC = (id) => `projects/kelvora-local/databases/(default)/documents/feedback/${id}`;
const bearer = (u) => ({ Authorization: `Bearer ${typeof u === 'string' ? u : u.idToken}` });

// `root { a { b { a { ... } } } }`, `levels` fields deep: through lists
// (patches, fixtures, patch) or through single rows (fixtures, active_profile, fixture).
function cyclic(levels, [root, a, b] = ['patches', 'fixtures', 'patch']) {
  let q = 'id';
  for (let i = levels - 1; i >= 1; i--) q = `${i % 2 ? a : b} { ${q} }`;
  return `{ ${root} { ${q} } }`;
}

test('refusals', async (t) => {
  const c = await startCloud();
  t.after(() => c.close());
  const ada = await c.signUp('ada@example.com');
  const bob = await c.signUp('bob@example.com');
  const signer = c.cloud.signer;
  const payload = JSON.parse(Buffer.from(ada.idToken.split('.')[1], 'base64url').toString('utf8'));
  const otherProject = signer.sign({ ...payload, aud: 'another-project', iss: 'https://securetoken.google.com/another-project' });
  const otherIssuer = signer.sign({ ...payload, iss: 'https://securetoken.google.com/another-project' });

  // Sessions whose credentials change under them.
  const cara = await c.signUp('cara@example.com');
  const dan = await c.signUp('dan@example.com');
  const caraOther = (await c.auth('signInWithPassword', { email: 'cara@example.com', password: 'secret123' })).json.refreshToken;
  const changedPassword = await c.auth('update', { idToken: cara.idToken, password: 'another-secret', returnSecureToken: true });
  assert.equal(changedPassword.status, 200, changedPassword.text);
  assert.equal((await c.auth('update', { idToken: dan.idToken, email: 'daniel@example.com' })).status, 200);

  // Ada's feedback document, which Bob then tries to create again under the same id.
  const first = await c.post(`${FS}/feedback?documentId=fixed-id`, { fields: { message: { stringValue: 'mine' } } }, bearer(ada));
  assert.equal(first.status, 200, first.text);
  const commit = (writes, user = bob) => c.post(`${FS}:commit`, { writes }, bearer(user));
  const create = (id, extra = {}) => ({ update: { name: DOC(id), fields: { message: { stringValue: 'theirs' } } }, ...extra });

  const gqlAs = (user, body) => c.post('/v1/graphql', body, bearer(user));
  const aliases = (n) => `{ ${Array.from({ length: n }, (_, i) => `a${i}: patches { id }`).join(' ')} }`;
  const refresh = (token) => c.post('/securetoken/v1/token?key=test-key', { grant_type: 'refresh_token', refresh_token: token });
  const firmware = (entries) => c.post('/__admin/firmware', { entries });

  const cases = [
    // ID tokens of another project, validly signed.
    ['token for another project, GraphQL', () => gqlAs(otherProject, { query: '{ patches { id } }' }), 200, 'Could not verify JWT: JWTNotInAudience'],
    ['token of another issuer, GraphQL', () => gqlAs(otherIssuer, { query: '{ patches { id } }' }), 200, 'Could not verify JWT: JWTNotInIssuer'],
    ['token for another project, accounts', () => c.auth('lookup', { idToken: otherProject }), 400, 'INVALID_ID_TOKEN'],
    ['token for another project, documents', () => c.post(`${FS}/feedback`, { fields: {} }, bearer(otherProject)), 401, 'Request had invalid authentication credentials.'],
    // Sessions end with a new password or e-mail address.
    ['refresh token of before a password change', () => refresh(cara.refreshToken), 400, 'TOKEN_EXPIRED'],
    ['other session of before a password change', () => refresh(caraOther), 400, 'TOKEN_EXPIRED'],
    ['refresh token of before an e-mail change', () => refresh(dan.refreshToken), 400, 'TOKEN_EXPIRED'],
    // A create never replaces a document.
    ['create of an existing id', () => c.post(`${FS}/feedback?documentId=fixed-id`, { fields: {} }, bearer(bob)), 409, `Document already exists: ${DOC('fixed-id')}`],
    ['commit create of an existing id', () => commit([create('fixed-id', { currentDocument: { exists: false } })]), 409, `Document already exists: ${DOC('fixed-id')}`],
    ['commit update of an existing document', () => commit([create('fixed-id')]), 403, 'Missing or insufficient permissions.'],
    ['commit creating one id twice', () => commit([create('twice'), create('twice')]), 409, `Document already exists: ${DOC('twice')}`],
    ['commit of another collection', () => c.post(`${FS}:commit`, { writes: [{ update: { name: DOC('x').replace('feedback', 'userSettings'), fields: {} } }] }, bearer(bob)), 403, 'Missing or insufficient permissions.'],
    ['commit with an unknown transform', () => commit([create('y', { updateTransforms: [{ fieldPath: 'n', increment: { integerValue: '1' } }] })]), 400, /Only setToServerValue REQUEST_TIME/],
    ['commit without writes', () => commit([]), 400, 'A commit needs from 1 to 500 writes'],
    ['document id with a slash', () => c.post(`${FS}/feedback?documentId=${encodeURIComponent('a/b')}`, { fields: {} }, bearer(bob)), 400, 'Invalid document id: a/b'],
    // Bodies over the limit are read to their end and answered.
    ['body over the limit', () => c.post('/v1/graphql', Buffer.alloc(BODY_LIMIT + 1024, 0x20), bearer(ada)), 413, `The request body is larger than ${BODY_LIMIT} bytes`],
    // GraphQL documents beyond the limits.
    ['40,000 aliases in 1.3 MB', () => gqlAs(ada, { query: aliases(40000) }), 200, /20000 tokens/],
    [`${LIMITS.aliases + 1} aliases`, () => gqlAs(ada, { query: aliases(LIMITS.aliases + 1) }), 200, /the query has more than 100 aliases/],
    ['a cyclic relation 30 levels deep', () => gqlAs(ada, { query: cyclic(30, ['fixtures', 'active_profile', 'fixture']) }), 200, /nested deeper than 12 levels/],
    ['five lists within each other', () => gqlAs(ada, { query: cyclic(10) }), 200, /the query costs more than 100000/],
    [`${LIMITS.fields + 1} fields`, () => gqlAs(ada, { query: `{ patches { ${'id '.repeat(LIMITS.fields)} } }` }), 200, /selects more than 2000 fields/],
    ['fragments that multiply', () => gqlAs(ada, {
      query: `{ patches { ...F5 } } ${[1, 2, 3, 4, 5].map((i) => `fragment F${i} on patches { ${i === 1 ? 'id name' : `a: fixtures { ...F${i - 1} } b: fixtures { ...F${i - 1} }`} }`).join(' ')}`,
    }), 200, /the query costs more than 100000/],
    // Malformed requests get a 400 that says what is wrong.
    ['variables as a text', () => gqlAs(ada, { query: '{ patches { id } }', variables: 'x' }), 400, '"variables" must be a JSON object'],
    ['variables as a list', () => gqlAs(ada, { query: '{ patches { id } }', variables: [1] }), 400, '"variables" must be a JSON object'],
    ['variables as a number', () => gqlAs(ada, { query: '{ patches { id } }', variables: 5 }), 400, '"variables" must be a JSON object'],
    ['operation name as a number', () => gqlAs(ada, { query: '{ patches { id } }', operationName: 1 }), 400, '"operationName" must be a text'],
    ['firmware entry that is not an object', () => firmware([null]), 400, 'entries[0]: must be an object'],
    ['firmware entry without an id', () => firmware([{ family: 'tessik', version: '1.0' }]), 400, 'entries[0]: id must be a whole number from 0'],
    ['firmware entry with an image of 1e12 bytes', () => firmware([{ family: 'tessik', version: '1.0', id: 1 }, { family: 'tessik', version: '2', id: 2, size: 1e12 }]), 400, /entries\[1\]: size must be/],
    ['firmware entry with an image that is no text', () => firmware([{ family: 'tessik', version: '1.0', id: 1, imageBase64: {} }]), 400, 'entries[0]: imageBase64 must be a text'],
  ];

  for (const [name, send, status, expected] of cases) {
    await t.test(name, async () => {
      const r = await send();
      assert.equal(r.status, status, r.text.slice(0, 300));
      const e = r.json && (r.json.errors ? r.json.errors[0].message : typeof r.json.error === 'string' ? r.json.error : r.json.error && r.json.error.message);
      if (expected instanceof RegExp) assert.match(String(e), expected);
      else assert.equal(e, expected);
      if (status === 409) assert.equal(r.json.error.status, 'ALREADY_EXISTS');
    });
  }

  await t.test('after the refusals: documents, sessions and the catalogue are as they were', async () => {
    const docs = (await c.call('GET', '/__admin/documents?collection=feedback')).json.documents;
    assert.deepEqual(docs.map((d) => [d.id, d.data.message]), [['fixed-id', 'mine']]);
    // The tokens handed out with the change work; the account's new address signs in.
    assert.equal((await refresh(changedPassword.json.refreshToken)).status, 200);
    assert.equal((await c.auth('signInWithPassword', { email: 'daniel@example.com', password: 'secret123' })).status, 200);
    assert.equal((await c.call('GET', '/api/firmware/tessik')).json.length, 2);
    // The body over the limit left the server serving.
    assert.equal((await c.call('GET', '/healthz')).status, 200);
  });

  await t.test('a huge document is refused at once, and health answers meanwhile', async () => {
    const started = Date.now();
    const [big, health] = await Promise.all([gqlAs(ada, { query: aliases(40000) }), c.call('GET', '/healthz')]);
    assert.equal(health.status, 200);
    assert.match(big.json.errors[0].message, /tokens/);
    // Before the limits this took over three seconds.
    assert.ok(Date.now() - started < 1500, `took ${Date.now() - started} ms`);
  });

  await t.test('a commit creates with the request time, once', async () => {
    await c.post('/__admin/clock', { advanceSeconds: 1800 });
    const w = create('new-one', { currentDocument: { exists: false }, updateTransforms: [{ fieldPath: 'createdAt', setToServerValue: 'REQUEST_TIME' }] });
    const r = await commit([w]);
    assert.equal(r.status, 200, r.text);
    const stamp = r.json.writeResults[0].transformResults[0].timestampValue;
    assert.equal(stamp, r.json.commitTime);
    assert.ok(Math.abs(Date.parse(stamp) - (Date.now() + 1800e3)) < 60e3, stamp);
    const stored = (await c.call('GET', '/__admin/documents?collection=feedback')).json.documents.find((d) => d.id === 'new-one');
    assert.deepEqual(stored.data, { message: 'theirs', createdAt: { __timestamp: stamp } });
    await c.post('/__admin/clock', { advanceSeconds: -1800 });
  });
});

// The application's own documents stay well within the limits: each raw query text of the
// initial download, and the launch check's largest query as the application composes it.
test('the application\'s documents are within the limits with margin', () => {
  const schema = buildSchema();
  const root = path.join(__dirname, '..', '..', '..', 'app');
  const source = fs.readFileSync(path.join(root, 'Providers/sync/initial_download_provider.cpp'), 'utf8');
  const texts = [...source.matchAll(/R"\(((?:query|mutation)[\s\S]*?)\)"/g)].map((m) => m[1]);
  assert.ok(texts.length >= 10, `found ${texts.length} documents`);
  texts.push('query RemoteChangeShowDetail($ids: [Int!]!) { shows(where: {id: {_in: $ids}}) { id timeline_rows { id name show_id fixture_id fixture_group_id layout_index timeline_frames: frames { id name effect_id timeline_row_id frame_index duration source_preset_id } } } }');
  for (const text of texts) {
    const doc = g.parse(text, { maxTokens: LIMITS.tokens });
    const m = measureDocument(schema, doc);
    assert.equal(m.breach, null, text);
    assert.deepEqual(g.validate(schema, doc).filter((e) => !/Variable/.test(e.message)).map((e) => e.message), [], text);
    assert.ok(m.depth * 2 <= LIMITS.depth && m.aliases * 10 <= LIMITS.aliases && m.fields * 10 <= LIMITS.fields, text);
    assert.ok(m.cost * 5 <= LIMITS.cost, `cost ${m.cost}: ${text}`);
  }
});
