'use strict';
// The maker's REST API (user records, account deletion, firmware catalogue) and the cloud
// function that registers the GraphQL claims on a user's tokens.

const crypto = require('crypto');
const { readBody, parseObjectBody, sendJson, bearerToken } = require('./util');
const { AuthError } = require('./auth');

// Firmware images are made here, deterministically, so the catalogue's checksums are real.
function makeImage(family, version, size) {
  const out = Buffer.alloc(size);
  const seed = crypto.createHash('sha256').update(`${family}:${version}`).digest();
  for (let i = 0; i < size; i++) out[i] = seed[i % seed.length] ^ (i & 0xff);
  return out;
}

function defaultCatalogue() {
  const entry = (family, version, id, beta, size = 4096) => {
    const image = makeImage(family, version, size);
    return { family, version, id, beta, image, checksum: crypto.createHash('md5').update(image).digest('hex'),
      sha256: crypto.createHash('sha256').update(image).digest('hex') };
  };
  return [
    entry('tessik', '1.1.0', 110, false),
    entry('tessik', '1.0.0', 100, false),
    entry('tessik', '1.2.0', 120, true),
    entry('pellix', '1.2.4', 124, false),
    entry('pellix', '1.3.0', 130, true),
    entry('quindle', '0.9.0', 90, false),
  ];
}

class MakerApi {
  constructor({ auth, data, docs, options }) {
    this.auth = auth;
    this.data = data;
    this.docs = docs;
    this.options = options;
    this.firmware = defaultCatalogue();
  }

  resetFirmware() { this.firmware = defaultCatalogue(); }

  // Replaces the catalogue (tests only). Throws a TypeError naming the first malformed entry,
  // and then leaves the catalogue as it was.
  setFirmware(entries) {
    entries.forEach((e, i) => {
      const problem = firmwareEntryProblem(e);
      if (problem) throw new TypeError(`entries[${i}]: ${problem}`);
    });
    this.firmware = entries.map((e) => {
      const image = e.imageBase64 ? Buffer.from(e.imageBase64, 'base64') : makeImage(e.family, String(e.version), e.size || 4096);
      return { family: String(e.family), version: e.version, id: Number(e.id), beta: !!e.beta, image,
        checksum: e.checksum ?? crypto.createHash('md5').update(image).digest('hex'),
        sha256: e.sha256 ?? crypto.createHash('sha256').update(image).digest('hex') };
    });
  }

  // The caller's identity comes from the verified bearer token only.
  authenticate(req) {
    try {
      return this.auth.verifyIdToken(bearerToken(req));
    } catch (e) {
      if (e instanceof AuthError) return null;
      throw e;
    }
  }

  async handleApi(req, res, url) {
    const p = url.pathname.slice('/api'.length);
    const fw = /^\/firmware\/([a-z0-9_-]+)(?:\/(\d+))?\/?$/i.exec(p);
    if (fw && req.method === 'GET') return this.firmwareRoute(res, url, fw[1].toLowerCase(), fw[2]);

    if (p === '/users/create-user' || p === '/users/delete') {
      if (req.method !== 'POST') return sendJson(res, 405, { message: 'Method not allowed' });
      const who = this.authenticate(req);
      if (!who) return sendJson(res, 401, { message: 'Unauthorized' });
      const body = parseObjectBody(await readBody(req), req.headers['content-type']);
      if (!body) return sendJson(res, 400, { message: 'Body must be a JSON object' });
      const uid = who.account.uid;
      if (p === '/users/create-user') {
        if (body.id !== undefined && body.id !== uid) return sendJson(res, 403, { message: 'id does not match the signed-in user' });
        const email = typeof body.email === 'string' ? body.email : who.account.email;
        const user = this.data.createUserRecord(uid, email);
        this.docs.ensureUserSettings(uid, email);
        return sendJson(res, 200, { success: true, user });
      }
      // Deletion needs the guard word; the account, its rows and its settings go.
      if (typeof body.superSecretKey !== 'string' || !safeEqual(body.superSecretKey, this.options.deleteGuardWord)) {
        return sendJson(res, 403, { message: 'Forbidden' });
      }
      this.data.deleteUserData(uid);
      this.docs.deleteUserDocuments(uid);
      this.auth.removeAccount(uid);
      return sendJson(res, 200, { success: true });
    }
    return sendJson(res, 404, { message: 'Not Found' });
  }

  firmwareRoute(res, url, family, id) {
    const beta = url.searchParams.get('beta') === 'true';
    const entries = this.firmware.filter((e) => e.family === family && (beta || !e.beta));
    if (id !== undefined) {
      const e = entries.find((x) => x.id === Number(id)) || this.firmware.find((x) => x.family === family && x.id === Number(id));
      if (!e) return sendJson(res, 404, { message: 'Not Found' });
      res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': e.image.length });
      return res.end(e.image);
    }
    const sorted = [...entries].sort((a, b) => compareVersions(b.version, a.version));
    return sendJson(res, 200, sorted.map((e) => ({ version: e.version, id: e.id, checksum: e.checksum, sha256: e.sha256, beta: e.beta })));
  }

  async handleFunction(req, res, url) {
    if (url.pathname !== '/functions/registerUserClaims') return sendJson(res, 404, { error: { status: 'NOT_FOUND', message: 'Not Found' } });
    if (req.method !== 'POST') return sendJson(res, 405, { error: { status: 'INVALID_ARGUMENT', message: 'Method not allowed' } });
    const who = this.authenticate(req);
    if (!who) return sendJson(res, 401, { error: { status: 'UNAUTHENTICATED', message: 'Unauthenticated' } });
    const body = parseObjectBody(await readBody(req), req.headers['content-type']);
    const asked = body && (typeof body.data === 'string' ? body.data : body.data && body.data.uid);
    if (asked !== who.account.uid) {
      return sendJson(res, 403, { error: { status: 'PERMISSION_DENIED', message: 'data must be the signed-in user id' } });
    }
    const mode = this.options.claimsMode;
    if (mode === 'fail') return sendJson(res, 500, { error: { status: 'INTERNAL', message: 'INTERNAL' } });
    if (mode !== 'ignore') {
      const claims = who.account.custom_claims ? JSON.parse(who.account.custom_claims) : {};
      claims[this.options.claimsNamespace] = {
        'x-hasura-user-id': who.account.uid,
        'x-hasura-default-role': 'user',
        'x-hasura-allowed-roles': ['user'],
      };
      this.auth.setCustomClaims(who.account.uid, claims);
    }
    return sendJson(res, 200, { result: { success: true } });
  }
}

const IMAGE_SIZE_LIMIT = 16 * 1024 * 1024;

function firmwareEntryProblem(e) {
  if (!e || typeof e !== 'object' || Array.isArray(e)) return 'must be an object';
  if (typeof e.family !== 'string' || !/^[a-z0-9_-]+$/i.test(e.family)) return 'family must be a name of letters, digits, "-" or "_"';
  if (typeof e.version !== 'string' && typeof e.version !== 'number') return 'version must be a text or a number';
  if (!Number.isSafeInteger(e.id) || e.id < 0) return 'id must be a whole number from 0';
  if (e.beta !== undefined && typeof e.beta !== 'boolean') return 'beta must be true or false';
  if (e.checksum !== undefined && typeof e.checksum !== 'string') return 'checksum must be a text';
  if (e.sha256 !== undefined && typeof e.sha256 !== 'string') return 'sha256 must be a text';
  if (e.imageBase64 !== undefined && typeof e.imageBase64 !== 'string') return 'imageBase64 must be a text';
  if (e.size !== undefined && !(Number.isSafeInteger(e.size) && e.size > 0 && e.size <= IMAGE_SIZE_LIMIT)) {
    return `size must be a whole number from 1 to ${IMAGE_SIZE_LIMIT}`;
  }
  return null;
}

function safeEqual(a, b) {
  const x = Buffer.from(String(a));
  const y = Buffer.from(String(b));
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

function compareVersions(a, b) {
  const pa = String(a).split('.').map((n) => Number(n) || 0);
  const pb = String(b).split('.').map((n) => Number(n) || 0);
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const d = (pa[i] || 0) - (pb[i] || 0);
    if (d) return d;
  }
  return 0;
}

module.exports = { MakerApi };
