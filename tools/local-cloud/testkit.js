'use strict';
// Starts a cloud in this process on a free loopback port, with small JSON call helpers.

const { createCloud } = require('./lib/cloud');

async function startCloud(options = {}) {
  const cloud = await createCloud({ quiet: true, ...options });
  const { baseUrl } = await cloud.listen(0);

  async function call(method, path, body, headers = {}) {
    const init = { method, headers: { ...headers } };
    if (body !== undefined) {
      init.body = typeof body === 'string' || Buffer.isBuffer(body) ? body : JSON.stringify(body);
      if (!init.headers['Content-Type']) init.headers['Content-Type'] = 'application/json';
    }
    const res = await fetch(baseUrl + path, init);
    const text = await res.text();
    let json = null;
    try { json = JSON.parse(text); } catch { /* not JSON */ }
    return { status: res.status, json, text, headers: res.headers };
  }

  const post = (path, body, headers) => call('POST', path, body, headers);
  const auth = (method, body) => post(`/identitytoolkit/v1/accounts:${method}?key=test-key`, body);

  async function signUp(email, password = 'secret123', { claims = true } = {}) {
    const r = await auth('signUp', { email, password, returnSecureToken: true });
    if (r.status !== 200) throw new Error(`sign-up failed: ${r.text}`);
    let user = { uid: r.json.localId, idToken: r.json.idToken, refreshToken: r.json.refreshToken, email };
    if (claims) {
      const c = await post('/functions/registerUserClaims', { data: user.uid }, { Authorization: `Bearer ${user.idToken}` });
      if (c.status !== 200) throw new Error(`claims failed: ${c.text}`);
      user = await refreshed(user);
    }
    return user;
  }

  async function refreshed(user) {
    const r = await post('/securetoken/v1/token?key=test-key', { grant_type: 'refresh_token', refresh_token: user.refreshToken });
    if (r.status !== 200) throw new Error(`refresh failed: ${r.text}`);
    return { ...user, idToken: r.json.id_token };
  }

  async function gql(user, query, variables) {
    const headers = user ? { Authorization: `Bearer ${typeof user === 'string' ? user : user.idToken}` } : {};
    const r = await post('/v1/graphql', { query, variables }, headers);
    return r.json;
  }

  return { cloud, baseUrl, call, post, auth, signUp, refreshed, gql, close: () => cloud.close() };
}

function decodeJwt(token) {
  return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

module.exports = { startCloud, decodeJwt };
