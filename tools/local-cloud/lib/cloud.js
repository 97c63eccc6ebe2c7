'use strict';
// Wires the services together behind one HTTP server and routes requests by path prefix.

const fs = require('fs');
const http = require('http');
const path = require('path');
const { Clock, readBody, parseObjectBody, sendJson, bearerToken } = require('./util');
const { Database } = require('./db');
const { TokenSigner } = require('./jwt');
const { AuthService, AuthError, sendAuthError } = require('./auth');
const { DataService } = require('./data');
const { GraphqlService } = require('./graphql');
const { DocumentStore } = require('./docstore');
const { StorageService } = require('./storage');
const { MakerApi } = require('./maker_api');
const { Admin } = require('./admin');

const DEFAULTS = {
  projectId: 'kelvora-local',
  projectNumber: '000000000000',
  apiKey: '',
  bucket: 'kelvora-local.appspot.com',
  // The same default as the application's cloud/deleteGuardWord setting.
  deleteGuardWord: 'kelvora-delete-account',
  claimsNamespace: 'https://hasura.io/jwt/claims',
  tokenLifetimeSeconds: 3600,
  refreshLifetimeSeconds: 0,
  claimsMode: 'normal',
  quiet: false,
};

async function createCloud(userOptions = {}) {
  const options = { ...DEFAULTS };
  for (const [k, v] of Object.entries(userOptions)) if (v !== undefined) options[k] = v;
  if (options.dataDir) fs.mkdirSync(options.dataDir, { recursive: true });
  const clock = new Clock();
  const signerReady = TokenSigner.create(clock, options.projectId);
  const db = await Database.open(options.dataDir);
  const signer = await signerReady;
  const auth = new AuthService({ db, clock, signer, options });
  const data = new DataService({ db, clock });
  const graphql = new GraphqlService({ data, auth, signer, options });
  const docs = new DocumentStore({ db, clock, auth, options });
  const storage = new StorageService({ db, clock, auth, options });
  const maker = new MakerApi({ auth, data, docs, options });
  const cloud = new Cloud({ options, clock, db, signer, auth, data, graphql, docs, storage, maker });
  cloud.admin = new Admin(cloud);
  return cloud;
}

class Cloud {
  constructor(parts) {
    Object.assign(this, parts);
    this.faults = [];
    this.requestLog = [];
    this.server = http.createServer((req, res) => this.handle(req, res));
    this.server.keepAliveTimeout = 2000;
    // A request that is not HTTP gets a 400 and the connection is closed; the server goes on.
    this.server.on('clientError', (err, socket) => {
      if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
      else socket.destroy();
    });
    this.sockets = new Set();
    this.server.on('connection', (s) => { this.sockets.add(s); s.on('close', () => this.sockets.delete(s)); });
    this.baseUrl = null;
  }

  listen(port, portFile) {
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, '127.0.0.1', () => {
        const actual = this.server.address().port;
        this.baseUrl = `http://127.0.0.1:${actual}`;
        if (portFile) {
          // Written whole and then renamed, so a reader never sees half a file.
          const tmp = `${portFile}.${process.pid}.tmp`;
          fs.writeFileSync(tmp, JSON.stringify({ port: actual, baseUrl: this.baseUrl, pid: process.pid }));
          fs.renameSync(tmp, portFile);
        }
        resolve({ port: actual, baseUrl: this.baseUrl });
      });
    });
  }

  close() {
    return new Promise((resolve) => {
      this.server.close(() => resolve());
      for (const s of this.sockets) s.destroy();
      try { this.db.close(); } catch { /* already closed */ }
    });
  }

  log(line) { if (!this.options.quiet) process.stderr.write(`local-cloud: ${line}\n`); }

  // Test-only faults: the first armed fault whose path prefix matches takes the request.
  takeFault(pathname, method) {
    for (let i = 0; i < this.faults.length; i++) {
      const f = this.faults[i];
      if (!pathname.startsWith(f.path)) continue;
      if (f.method && f.method.toUpperCase() !== method) continue;
      if (f.skip > 0) { f.skip--; continue; }
      if (f.count > 0) f.count--;
      if (f.count === 0) this.faults.splice(i, 1);
      return f;
    }
    return null;
  }

  async handle(req, res) {
    let url;
    try {
      url = new URL(req.url, 'http://127.0.0.1');
    } catch {
      return sendJson(res, 400, { error: { code: 400, message: 'Bad request address' } });
    }
    const pathname = url.pathname;
    const entry = { time: this.clock.iso(), method: req.method, path: pathname, status: 0 };
    const bearer = bearerToken(req);
    if (bearer) {
      try {
        const p = JSON.parse(Buffer.from(bearer.split('.')[1] || '', 'base64url').toString('utf8'));
        entry.tokenSub = p.sub;
        entry.tokenIat = p.iat;
      } catch { entry.tokenSub = null; }
    }
    res.on('finish', () => { entry.status = res.statusCode; });
    if (!pathname.startsWith('/__admin')) {
      this.requestLog.push(entry);
      if (this.requestLog.length > 1000) this.requestLog.shift();
      const fault = this.takeFault(pathname, req.method);
      if (fault) {
        entry.fault = fault.action;
        if (fault.delayMs > 0) await new Promise((r) => setTimeout(r, fault.delayMs));
        if (fault.action === 'hang') { req.on('close', () => res.destroy()); return; }
        if (fault.action === 'close') { req.socket.destroy(); return; }
        if (fault.action === 'cut') {
          // A transfer that breaks off: the headers promise twice the bytes that come (or,
          // chunked, the chunk that would end the body never comes), then the connection goes.
          const part = Buffer.from(fault.body ?? 'the first half of a transfer');
          const headers = { 'Content-Type': fault.contentType || 'application/octet-stream' };
          if (!fault.chunked) headers['Content-Length'] = String(part.length * 2);
          res.writeHead(fault.status || 200, headers);
          res.write(part, () => req.socket.destroy());
          return;
        }
        if (fault.action === 'malformed') {
          res.writeHead(fault.status || 200, { 'Content-Type': 'application/json' });
          res.end(fault.body ?? '{"this is": not json');
          return;
        }
        if (fault.action === 'redirect') {
          // A service that sends its callers elsewhere, as a hostile or broken one may.
          res.writeHead(fault.status || 307, { Location: fault.location, 'Content-Length': '0' });
          res.end();
          return;
        }
        if (fault.action === 'status') {
          res.writeHead(fault.status || 500, { 'Content-Type': fault.contentType || 'application/json' });
          res.end(fault.body ?? JSON.stringify({ error: { code: fault.status || 500, message: 'INTERNAL', status: 'INTERNAL' } }));
          return;
        }
        // 'delay' falls through to the real handler.
      }
    }
    try {
      await this.route(req, res, url);
    } catch (e) {
      if (e instanceof URIError) return sendJson(res, 400, { error: { code: 400, message: 'Bad escape in the address' } });
      if (!e.status) this.log(`error on ${req.method} ${pathname}: ${e.stack || e.message}`);
      // A refused body ends the connection: what is left of it is not a next request.
      const extra = e.status === 413 ? { Connection: 'close' } : {};
      if (!res.headersSent) sendJson(res, e.status || 500, { error: { code: e.status || 500, message: e.status ? e.message : 'INTERNAL' } }, extra);
      else res.destroy();
    }
  }

  checkApiKey(url) {
    const key = url.searchParams.get('key');
    if (!key) {
      const e = new AuthError('API key not valid. Please pass a valid API key.');
      throw e;
    }
    if (this.options.apiKey && key !== this.options.apiKey) {
      throw new AuthError('API key not valid. Please pass a valid API key.');
    }
  }

  async route(req, res, url) {
    const p = url.pathname;
    if (p.startsWith('/__admin/') || p === '/__admin') return this.admin.handle(req, res, url);

    if (p.startsWith('/identitytoolkit/v1/accounts:')) {
      if (req.method !== 'POST') return sendJson(res, 405, { error: { code: 405, message: 'Method not allowed' } });
      const method = p.slice('/identitytoolkit/v1/accounts:'.length);
      const body = parseObjectBody(await readBody(req), req.headers['content-type']);
      try {
        this.checkApiKey(url);
        if (!body) throw new AuthError('INVALID_JSON_PAYLOAD');
        const handlers = {
          signUp: (b) => this.auth.signUp(b),
          signInWithPassword: (b) => this.auth.signInWithPassword(b),
          sendOobCode: (b) => this.auth.sendOobCode(b),
          lookup: (b) => this.auth.lookup(b),
          delete: (b) => this.auth.deleteAccount(b),
          update: (b) => this.auth.update(b),
        };
        const h = handlers[method];
        if (!h) return sendJson(res, 404, { error: { code: 404, message: 'Not Found' } });
        return sendJson(res, 200, h(body));
      } catch (e) {
        if (e instanceof AuthError) return sendAuthError(res, e, 'identitytoolkit');
        throw e;
      }
    }

    if (p === '/securetoken/v1/token') {
      if (req.method !== 'POST') return sendJson(res, 405, { error: { code: 405, message: 'Method not allowed' } });
      const body = parseObjectBody(await readBody(req), req.headers['content-type']);
      try {
        this.checkApiKey(url);
        if (!body) throw new AuthError('INVALID_JSON_PAYLOAD');
        return sendJson(res, 200, this.auth.refresh(body));
      } catch (e) {
        if (e instanceof AuthError) return sendAuthError(res, e, 'securetoken');
        throw e;
      }
    }
    if (p === '/securetoken/v1/jwks') return sendJson(res, 200, this.signer.jwks());

    if (p === '/v1/graphql') return this.graphql.handle(req, res);
    if (p.startsWith('/firestore/v1/')) return this.docs.handle(req, res, url);
    if (p.startsWith('/storage/v0/')) return this.storage.handle(req, res, url);
    if (p.startsWith('/api/')) return this.maker.handleApi(req, res, url);
    if (p.startsWith('/functions/')) return this.maker.handleFunction(req, res, url);
    if (p === '/' || p === '/healthz') return sendJson(res, 200, { ok: true, service: 'local-cloud' });
    return sendJson(res, 404, { error: { code: 404, message: 'Not Found' } });
  }
}

module.exports = { createCloud, DEFAULTS, path };
