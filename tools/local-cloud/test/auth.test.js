'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { startCloud, decodeJwt } = require('../testkit');

test('authentication REST', async (t) => {
  const c = await startCloud();
  t.after(() => c.close());
  const errorOf = (r) => r.json && r.json.error && r.json.error.message;

  await t.test('sign-up gives signed tokens with the standard claims and no GraphQL claims yet', async () => {
    const r = await c.auth('signUp', { email: 'Ada@Example.com', password: 'secret123', returnSecureToken: true });
    assert.equal(r.status, 200);
    assert.equal(r.json.email, 'ada@example.com');
    assert.ok(r.json.refreshToken);
    assert.equal(r.json.expiresIn, '3600');
    const p = decodeJwt(r.json.idToken);
    assert.equal(p.sub, r.json.localId);
    assert.equal(p.user_id, r.json.localId);
    assert.equal(p.aud, 'kelvora-local');
    assert.equal(p.iss, 'https://securetoken.google.com/kelvora-local');
    assert.equal(p.firebase.sign_in_provider, 'password');
    assert.deepEqual(p.firebase.identities.email, ['ada@example.com']);
    assert.equal(p.exp - p.iat, 3600);
    assert.equal(p['https://hasura.io/jwt/claims'], undefined);
  });

  await t.test('sign-up and sign-in errors carry the service codes', async () => {
    const cases = [
      ['signUp', { email: 'ada@example.com', password: 'secret123' }, 'EMAIL_EXISTS'],
      ['signUp', { email: 'not-an-email', password: 'secret123' }, 'INVALID_EMAIL'],
      ['signUp', { email: 'new@example.com', password: '123' }, 'WEAK_PASSWORD : Password should be at least 6 characters'],
      ['signUp', { email: 'new@example.com' }, 'MISSING_PASSWORD'],
      ['signInWithPassword', { email: 'nobody@example.com', password: 'secret123' }, 'EMAIL_NOT_FOUND'],
      ['signInWithPassword', { email: 'ada@example.com', password: 'wrong-one' }, 'INVALID_PASSWORD'],
      ['sendOobCode', { requestType: 'PASSWORD_RESET', email: 'nobody@example.com' }, 'EMAIL_NOT_FOUND'],
      ['lookup', { idToken: 'a.b.c' }, 'INVALID_ID_TOKEN'],
    ];
    for (const [method, body, message] of cases) {
      const r = await c.auth(method, body);
      assert.equal(r.status, 400, `${method} ${JSON.stringify(body)}`);
      assert.equal(errorOf(r), message, `${method} ${JSON.stringify(body)}`);
      assert.equal(r.json.error.code, 400);
    }
    const noKey = await c.post('/identitytoolkit/v1/accounts:signInWithPassword', { email: 'ada@example.com', password: 'secret123' });
    assert.equal(noKey.status, 400);
  });

  await t.test('sign-in, lookup, password reset mail, refresh', async () => {
    const s = await c.auth('signInWithPassword', { email: 'ada@example.com', password: 'secret123', returnSecureToken: true });
    assert.equal(s.status, 200);
    assert.equal(s.json.registered, true);
    const l = await c.auth('lookup', { idToken: s.json.idToken });
    assert.equal(l.status, 200);
    assert.equal(l.json.users[0].localId, s.json.localId);
    assert.equal(l.json.users[0].email, 'ada@example.com');

    const reset = await c.auth('sendOobCode', { requestType: 'PASSWORD_RESET', email: 'ada@example.com' });
    assert.equal(reset.status, 200);
    const oob = await c.call('GET', '/__admin/oob');
    assert.equal(oob.json.messages.at(-1).email, 'ada@example.com');

    // Form-encoded, as the Secure Token service is usually called.
    const form = await c.post('/securetoken/v1/token?key=k', `grant_type=refresh_token&refresh_token=${encodeURIComponent(s.json.refreshToken)}`,
      { 'Content-Type': 'application/x-www-form-urlencoded' });
    assert.equal(form.status, 200);
    assert.equal(form.json.user_id, s.json.localId);
    assert.equal(decodeJwt(form.json.id_token).sub, s.json.localId);
    const bad = await c.post('/securetoken/v1/token?key=k', { grant_type: 'refresh_token', refresh_token: 'nope' });
    assert.equal(bad.status, 400);
    assert.equal(errorOf(bad), 'INVALID_REFRESH_TOKEN');
    const grant = await c.post('/securetoken/v1/token?key=k', { grant_type: 'password', refresh_token: 'nope' });
    assert.equal(errorOf(grant), 'INVALID_GRANT_TYPE');
  });

  await t.test('claims registration puts the GraphQL claims on the next tokens', async () => {
    const user = await c.signUp('claims@example.com', 'secret123', { claims: false });
    const other = await c.post('/functions/registerUserClaims', { data: 'someone-else' }, { Authorization: `Bearer ${user.idToken}` });
    assert.equal(other.status, 403);
    const none = await c.post('/functions/registerUserClaims', { data: user.uid });
    assert.equal(none.status, 401);
    const ok = await c.post('/functions/registerUserClaims', { data: user.uid }, { Authorization: `Bearer ${user.idToken}` });
    assert.equal(ok.status, 200);
    const fresh = await c.refreshed(user);
    assert.deepEqual(decodeJwt(fresh.idToken)['https://hasura.io/jwt/claims'], {
      'x-hasura-user-id': user.uid, 'x-hasura-default-role': 'user', 'x-hasura-allowed-roles': ['user'],
    });
  });

  await t.test('forced expiry, disabled users and account deletion', async () => {
    const user = await c.signUp('expire@example.com');
    await c.post('/__admin/expire-tokens', { uid: user.uid });
    const l = await c.auth('lookup', { idToken: user.idToken });
    assert.equal(errorOf(l), 'TOKEN_EXPIRED');
    // A token made after the expiry works at once.
    const fresh = await c.refreshed(user);
    assert.equal((await c.auth('lookup', { idToken: fresh.idToken })).status, 200);

    await c.post('/__admin/users/disable', { uid: user.uid });
    const s = await c.auth('signInWithPassword', { email: 'expire@example.com', password: 'secret123' });
    assert.equal(errorOf(s), 'USER_DISABLED');
    await c.post('/__admin/users/disable', { uid: user.uid, disabled: false });

    assert.equal((await c.auth('delete', { idToken: fresh.idToken })).status, 200);
    const gone = await c.auth('signInWithPassword', { email: 'expire@example.com', password: 'secret123' });
    assert.equal(errorOf(gone), 'EMAIL_NOT_FOUND');
    const refresh = await c.post('/securetoken/v1/token?key=k', { grant_type: 'refresh_token', refresh_token: user.refreshToken });
    assert.equal(errorOf(refresh), 'INVALID_REFRESH_TOKEN');
  });

  await t.test('clock moves past the token lifetime', async () => {
    const user = await c.signUp('clock@example.com');
    await c.post('/__admin/clock', { advanceSeconds: 3601 });
    const l = await c.auth('lookup', { idToken: user.idToken });
    assert.equal(errorOf(l), 'TOKEN_EXPIRED');
    await c.post('/__admin/reset', {});
  });
});
