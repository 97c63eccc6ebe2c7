'use strict';
// Test-only control endpoints under /__admin. The server listens on loopback only, and these
// calls also refuse any peer that is not a loopback address.

const { readBody, parseObjectBody, sendJson } = require('./util');
const { AlreadyExists } = require('./docstore');

const SETTINGS = ['deleteGuardWord', 'tokenLifetimeSeconds', 'refreshLifetimeSeconds', 'claimsMode', 'apiKey'];

class Admin {
  constructor(cloud) { this.cloud = cloud; }

  async handle(req, res, url) {
    const peer = req.socket.remoteAddress || '';
    if (!(peer.startsWith('127.') || peer === '::1' || peer === '::ffff:127.0.0.1')) {
      return sendJson(res, 403, { error: 'admin calls are for loopback peers only' });
    }
    const c = this.cloud;
    const route = url.pathname.replace(/^\/__admin\/?/, '').replace(/\/$/, '');
    const body = req.method === 'GET' ? {} : parseObjectBody(await readBody(req), req.headers['content-type']);
    if (body === null) return sendJson(res, 400, { error: 'body must be a JSON object' });
    const uidOf = () => {
      if (body.uid) return String(body.uid);
      if (body.email) {
        const a = c.auth.accountByEmail(body.email);
        return a ? a.uid : null;
      }
      return null;
    };

    switch (`${req.method} ${route}`) {
      case 'GET health': return sendJson(res, 200, { ok: true, baseUrl: c.baseUrl });
      case 'POST reset':
        // Back to a fresh cloud: accounts, rows, documents and files gone, System rows reseeded.
        c.auth.reset();
        c.data.reset();
        c.docs.reset();
        c.storage.reset();
        c.maker.resetFirmware();
        c.faults = [];
        c.requestLog = [];
        c.clock.reset();
        return sendJson(res, 200, { ok: true });
      case 'POST fault': {
        // {path, count=1 (-1: until cleared), skip=0, method?, action: status|hang|close|cut|malformed|delay|redirect,
        //  status=500 (redirect: 307), body?, contentType?, delayMs=0, chunked=false (cut: no length, chunks),
        //  location (redirect: where to)}
        if (typeof body.path !== 'string' || !body.path.startsWith('/')) return sendJson(res, 400, { error: 'path must start with /' });
        const fault = {
          path: body.path, method: body.method || null, count: Number.isInteger(body.count) ? body.count : 1,
          skip: Number(body.skip) || 0, action: body.action || 'status', status: Number(body.status) || 0,
          body: typeof body.body === 'string' ? body.body : undefined, contentType: body.contentType,
          delayMs: Number(body.delayMs) || 0, chunked: body.chunked === true,
          location: typeof body.location === 'string' ? body.location : undefined,
        };
        if (!['status', 'hang', 'close', 'cut', 'malformed', 'delay', 'redirect'].includes(fault.action)) return sendJson(res, 400, { error: 'unknown action' });
        if (fault.count === 0) return sendJson(res, 400, { error: 'count must not be 0' });
        if (fault.action === 'redirect' && !fault.location) return sendJson(res, 400, { error: 'a redirect needs a location' });
        c.faults.push(fault);
        return sendJson(res, 200, { ok: true, armed: c.faults.length });
      }
      case 'POST delay':
        c.faults.push({ path: body.path || '/', method: body.method || null, count: Number.isInteger(body.count) ? body.count : 1,
          skip: 0, action: 'delay', delayMs: Number(body.ms ?? body.delayMs) || 0 });
        return sendJson(res, 200, { ok: true });
      case 'GET faults': return sendJson(res, 200, { faults: c.faults });
      case 'DELETE faults': case 'POST clear-faults':
        c.faults = [];
        return sendJson(res, 200, { ok: true });
      case 'POST expire-tokens':
        // Every ID token made until now (for one user, or for everyone) answers as expired.
        c.auth.expireTokens(uidOf());
        return sendJson(res, 200, { ok: true });
      case 'POST clock':
        c.clock.advance(Number(body.advanceSeconds) || 0);
        return sendJson(res, 200, { ok: true, offsetSeconds: c.clock.offsetMs / 1000 });
      case 'GET settings': {
        const out = {};
        for (const k of SETTINGS) out[k] = k === 'deleteGuardWord' ? '(set)' : c.options[k];
        return sendJson(res, 200, out);
      }
      case 'POST settings':
        for (const k of SETTINGS) if (body[k] !== undefined) c.options[k] = body[k];
        return sendJson(res, 200, { ok: true });
      case 'GET users': return sendJson(res, 200, { users: c.auth.listAccounts() });
      case 'POST users/disable': {
        const uid = uidOf();
        if (!uid) return sendJson(res, 404, { error: 'no such user' });
        c.auth.setDisabled(uid, body.disabled !== false);
        return sendJson(res, 200, { ok: true });
      }
      case 'POST users/claims': {
        // {uid|email, claims: object|null}: sets the custom claims directly (null removes them).
        const uid = uidOf();
        if (!uid) return sendJson(res, 404, { error: 'no such user' });
        c.auth.setCustomClaims(uid, body.claims ?? null);
        return sendJson(res, 200, { ok: true });
      }
      case 'GET oob': return sendJson(res, 200, { messages: c.auth.oobOutbox });
      case 'GET requests': return sendJson(res, 200, { requests: c.requestLog });
      case 'DELETE requests':
        c.requestLog = [];
        return sendJson(res, 200, { ok: true });
      case 'GET documents': {
        const collection = url.searchParams.get('collection');
        return sendJson(res, 200, { documents: c.docs.listPlain(collection) });
      }
      case 'POST documents': {
        if (typeof body.collection !== 'string' || !body.data || typeof body.data !== 'object') {
          return sendJson(res, 400, { error: 'collection and data are needed' });
        }
        try {
          return sendJson(res, 200, { id: c.docs.addPlain(body.collection, body.data, body.id) });
        } catch (e) {
          if (e instanceof AlreadyExists) return sendJson(res, 409, { error: `document ${body.collection}/${e.message} already exists` });
          throw e;
        }
      }
      case 'POST firmware':
        if (!Array.isArray(body.entries)) return sendJson(res, 400, { error: 'entries must be a list' });
        try {
          c.maker.setFirmware(body.entries);
        } catch (e) {
          if (e instanceof TypeError) return sendJson(res, 400, { error: e.message });
          throw e;
        }
        return sendJson(res, 200, { ok: true });
      case 'POST sql': {
        // Read-only peek at the cloud's tables for test assertions.
        if (typeof body.sql !== 'string' || !/^\s*select\b/i.test(body.sql)) return sendJson(res, 400, { error: 'only SELECT' });
        try {
          return sendJson(res, 200, { rows: c.db.all(body.sql, Array.isArray(body.params) ? body.params : []) });
        } catch (e) {
          return sendJson(res, 400, { error: e.message });
        }
      }
      default:
        return sendJson(res, 404, { error: `unknown admin call ${req.method} /__admin/${route}` });
    }
  }
}

module.exports = { Admin };
