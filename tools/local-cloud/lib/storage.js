'use strict';
// File storage's REST subset under /storage/v0/b/{bucket}/o: upload (media or multipart with
// metadata), metadata read and change, download, delete. Rules: "playback_files/{uid}/..." is
// read and written by that user; "playback_files/public/..." is read by every signed-in user
// and written by nobody. A download through the object's download token needs no sign-in.

const crypto = require('crypto');
const { randomId, readBody, sendJson, bearerToken } = require('./util');
const { AuthError } = require('./auth');

function notFound(res) { sendJson(res, 404, { error: { code: 404, message: 'Not Found.' } }); }
function denied(res, status = 403) {
  sendJson(res, status, { error: { code: status, message: status === 401 ? 'Unauthorized.' : 'Permission denied. Could not perform this operation' } });
}

function parseMultipart(buf, contentType) {
  const m = /boundary="?([^";]+)"?/i.exec(contentType || '');
  if (!m) return null;
  const boundary = Buffer.from(`--${m[1]}`);
  const parts = [];
  let pos = buf.indexOf(boundary);
  while (pos !== -1) {
    const start = pos + boundary.length;
    if (buf.slice(start, start + 2).toString() === '--') break;
    const next = buf.indexOf(boundary, start);
    if (next === -1) break;
    let chunk = buf.slice(start, next);
    if (chunk.slice(0, 2).toString() === '\r\n') chunk = chunk.slice(2);
    if (chunk.slice(-2).toString() === '\r\n') chunk = chunk.slice(0, -2);
    const headerEnd = chunk.indexOf('\r\n\r\n');
    if (headerEnd === -1) return null;
    const headers = {};
    for (const line of chunk.slice(0, headerEnd).toString().split('\r\n')) {
      const i = line.indexOf(':');
      if (i > 0) headers[line.slice(0, i).trim().toLowerCase()] = line.slice(i + 1).trim();
    }
    parts.push({ headers, body: chunk.slice(headerEnd + 4) });
    pos = next;
  }
  return parts;
}

class StorageService {
  constructor({ db, clock, auth, options }) {
    this.db = db;
    this.clock = clock;
    this.auth = auth;
    this.options = options;
    db.run(`CREATE TABLE IF NOT EXISTS storage_objects (bucket TEXT NOT NULL, name TEXT NOT NULL, data BLOB NOT NULL,
      content_type TEXT, md5 TEXT NOT NULL, size INTEGER NOT NULL, metadata TEXT, content_language TEXT,
      generation TEXT NOT NULL, metageneration INTEGER NOT NULL, time_created TEXT NOT NULL, updated TEXT NOT NULL,
      token TEXT NOT NULL, PRIMARY KEY (bucket, name))`);
  }

  reset() { this.db.run('DELETE FROM storage_objects'); }

  canRead(uid, name) {
    const parts = name.split('/');
    return uid && parts[0] === 'playback_files' && parts.length >= 3 && (parts[1] === uid || parts[1] === 'public');
  }
  canWrite(uid, name) {
    const parts = name.split('/');
    return uid && parts[0] === 'playback_files' && parts.length >= 3 && parts[1] === uid && !parts.includes('..');
  }

  uid(req) {
    const token = bearerToken(req);
    if (!token) return null;
    try {
      return this.auth.verifyIdToken(token).account.uid;
    } catch (e) {
      if (e instanceof AuthError) return undefined; // a token was sent and is not valid
      throw e;
    }
  }

  render(row) {
    return {
      name: row.name, bucket: row.bucket, generation: row.generation, metageneration: String(row.metageneration),
      contentType: row.content_type || 'application/octet-stream', timeCreated: row.time_created, updated: row.updated,
      storageClass: 'STANDARD', size: String(row.size), md5Hash: row.md5, contentEncoding: 'identity',
      contentDisposition: `inline; filename*=utf-8''${encodeURIComponent(row.name.split('/').pop())}`,
      contentLanguage: row.content_language || undefined, crc32c: undefined, etag: row.md5,
      downloadTokens: row.token, metadata: row.metadata ? JSON.parse(row.metadata) : undefined,
    };
  }

  get(bucket, name) { return this.db.get('SELECT * FROM storage_objects WHERE bucket = ? AND name = ?', [bucket, name]); }

  put(bucket, name, data, { contentType, metadata, contentLanguage }) {
    const now = this.clock.iso();
    const old = this.get(bucket, name);
    const md5 = crypto.createHash('md5').update(data).digest('base64');
    const generation = String(this.clock.stampMicros());
    this.db.run(`INSERT OR REPLACE INTO storage_objects (bucket, name, data, content_type, md5, size, metadata, content_language,
      generation, metageneration, time_created, updated, token) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?)`,
    [bucket, name, data, contentType || 'application/octet-stream', md5, data.length,
      metadata && Object.keys(metadata).length ? JSON.stringify(metadata) : null, contentLanguage || null, generation,
      now, now, old ? old.token : crypto.randomUUID()]);
    return this.get(bucket, name);
  }

  async handle(req, res, url) {
    const m = /^\/storage\/v0\/b\/([^/]+)\/o(?:\/(.+))?$/.exec(url.pathname);
    if (!m) return notFound(res);
    const bucket = decodeURIComponent(m[1]);
    const uid = this.uid(req);
    if (uid === undefined) return denied(res, 401);

    if (!m[2]) {
      if (req.method !== 'POST') return sendJson(res, 405, { error: { code: 405, message: 'Method not allowed' } });
      const name = url.searchParams.get('name');
      const buf = await readBody(req);
      const type = req.headers['content-type'] || '';
      let data = buf;
      let meta = {};
      if (url.searchParams.get('uploadType') === 'multipart' || /^multipart\//i.test(type)) {
        const parts = parseMultipart(buf, type);
        if (!parts || parts.length < 2) return sendJson(res, 400, { error: { code: 400, message: 'Bad multipart body' } });
        try { meta = JSON.parse(parts[0].body.toString('utf8')); } catch { return sendJson(res, 400, { error: { code: 400, message: 'Bad metadata' } }); }
        data = parts[1].body;
        meta.contentType = meta.contentType || parts[1].headers['content-type'];
      } else {
        meta.contentType = type || undefined;
      }
      const objectName = meta.name || name;
      if (!objectName) return sendJson(res, 400, { error: { code: 400, message: 'Missing name' } });
      if (!uid) return denied(res, 401);
      if (!this.canWrite(uid, objectName)) return denied(res);
      const row = this.put(bucket, objectName, data, {
        contentType: meta.contentType, metadata: meta.metadata || meta.customMetadata, contentLanguage: meta.contentLanguage,
      });
      return sendJson(res, 200, this.render(row));
    }

    const name = decodeURIComponent(m[2]);
    const row = this.get(bucket, name);
    const tokenOk = row && url.searchParams.get('token') === row.token;
    if (req.method === 'GET') {
      if (!tokenOk) {
        if (!uid) return denied(res, 401);
        if (!this.canRead(uid, name)) return denied(res);
      }
      if (!row) return notFound(res);
      if (url.searchParams.get('alt') === 'media') {
        res.writeHead(200, { 'Content-Type': row.content_type || 'application/octet-stream', 'Content-Length': row.data.length });
        return res.end(Buffer.from(row.data));
      }
      return sendJson(res, 200, this.render(row));
    }
    if (!uid) return denied(res, 401);
    if (!this.canWrite(uid, name)) return denied(res);
    if (req.method === 'DELETE') {
      if (!row) return notFound(res);
      this.db.run('DELETE FROM storage_objects WHERE bucket = ? AND name = ?', [bucket, name]);
      res.writeHead(204);
      return res.end();
    }
    if (req.method === 'PATCH') {
      if (!row) return notFound(res);
      let meta;
      try { meta = JSON.parse((await readBody(req)).toString('utf8') || '{}'); } catch { return sendJson(res, 400, { error: { code: 400, message: 'Bad metadata' } }); }
      const custom = meta.metadata === null ? null : { ...(row.metadata ? JSON.parse(row.metadata) : {}), ...(meta.metadata || {}) };
      this.db.run(`UPDATE storage_objects SET content_type = COALESCE(?, content_type), content_language = COALESCE(?, content_language),
        metadata = ?, metageneration = metageneration + 1, updated = ? WHERE bucket = ? AND name = ?`,
      [meta.contentType ?? null, meta.contentLanguage ?? null, custom && Object.keys(custom).length ? JSON.stringify(custom) : null,
        this.clock.iso(), bucket, name]);
      return sendJson(res, 200, this.render(this.get(bucket, name)));
    }
    return sendJson(res, 405, { error: { code: 405, message: 'Method not allowed' } });
  }
}

module.exports = { StorageService, randomId };
