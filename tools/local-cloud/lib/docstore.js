'use strict';
// The document store's REST subset: a structured query with one equality filter, a document
// create and a commit of document writes (with the request-time transform). Rules:
// "userSettings" documents are read by their own user only; "feedback" documents are created
// by any signed-in user, and read and changed by nobody.

const { randomId, readBody, parseObjectBody, sendJson, bearerToken } = require('./util');
const { AuthError } = require('./auth');

function toValue(v) {
  if (v === null || v === undefined) return { nullValue: null };
  if (typeof v === 'boolean') return { booleanValue: v };
  if (typeof v === 'number') return Number.isInteger(v) ? { integerValue: String(v) } : { doubleValue: v };
  if (typeof v === 'string') return { stringValue: v };
  if (Array.isArray(v)) return { arrayValue: { values: v.map(toValue) } };
  return { mapValue: { fields: toFields(v) } };
}
function toFields(obj) { return Object.fromEntries(Object.entries(obj).map(([k, v]) => [k, toValue(v)])); }

function fromValue(v) {
  if (!v || typeof v !== 'object') throw new Error('bad value');
  if ('nullValue' in v) return null;
  if ('booleanValue' in v) return !!v.booleanValue;
  if ('integerValue' in v) return Number(v.integerValue);
  if ('doubleValue' in v) return Number(v.doubleValue);
  if ('stringValue' in v) return String(v.stringValue);
  if ('timestampValue' in v) return { __timestamp: String(v.timestampValue) };
  if ('arrayValue' in v) return (v.arrayValue.values || []).map(fromValue);
  if ('mapValue' in v) return fromFields(v.mapValue.fields || {});
  if ('referenceValue' in v) return String(v.referenceValue);
  if ('bytesValue' in v) return String(v.bytesValue);
  if ('geoPointValue' in v) return v.geoPointValue;
  throw new Error('bad value');
}
function fromFields(fields) {
  if (!fields || typeof fields !== 'object') throw new Error('bad fields');
  return Object.fromEntries(Object.entries(fields).map(([k, v]) => [k, fromValue(v)]));
}
// Stored documents keep timestamps marked, so they go back out as timestamps.
function encodeStored(v) {
  if (v && typeof v === 'object' && !Array.isArray(v) && Object.keys(v).length === 1 && '__timestamp' in v) {
    return { timestampValue: v.__timestamp };
  }
  if (Array.isArray(v)) return { arrayValue: { values: v.map(encodeStored) } };
  if (v && typeof v === 'object') return { mapValue: { fields: Object.fromEntries(Object.entries(v).map(([k, x]) => [k, encodeStored(x)])) } };
  return toValue(v);
}

function fsError(res, status, code, message) {
  sendJson(res, status, { error: { code: status, message, status: code } });
}

// A create of an id that is taken; the handler answers it as the store does (409 ALREADY_EXISTS).
class AlreadyExists extends Error {}

// A document id is one path segment, not "." or "..", and not of the reserved __x__ form.
function validDocumentId(id) {
  return typeof id === 'string' && id.length > 0 && id.length <= 1500 && !id.includes('/') &&
    id !== '.' && id !== '..' && !/^__.*__$/.test(id);
}

const REQUEST_TIME = 'REQUEST_TIME';

class DocumentStore {
  constructor({ db, clock, auth, options }) {
    this.db = db;
    this.clock = clock;
    this.auth = auth;
    this.options = options;
    db.run(`CREATE TABLE IF NOT EXISTS fs_documents (collection TEXT NOT NULL, id TEXT NOT NULL, data TEXT NOT NULL,
      create_time TEXT NOT NULL, update_time TEXT NOT NULL, PRIMARY KEY (collection, id))`);
  }

  reset() { this.db.run('DELETE FROM fs_documents'); }

  docName(project, collection, id) { return `projects/${project}/databases/(default)/documents/${collection}/${id}`; }

  requestTime() { return this.clock.iso().replace('Z', '000Z'); }

  exists(collection, id) { return !!this.db.get('SELECT 1 AS x FROM fs_documents WHERE collection = ? AND id = ?', [collection, id]); }

  // A new document; an id that is taken throws AlreadyExists and leaves the document as it was.
  add(collection, data, id, time = this.requestTime()) {
    const docId = id || randomId(15).slice(0, 20);
    if (this.exists(collection, docId)) throw new AlreadyExists(docId);
    this.db.run('INSERT INTO fs_documents (collection, id, data, create_time, update_time) VALUES (?, ?, ?, ?, ?)',
      [collection, docId, JSON.stringify(data), time, time]);
    return this.db.get('SELECT * FROM fs_documents WHERE collection = ? AND id = ?', [collection, docId]);
  }

  addPlain(collection, data, id) { return this.add(collection, data, id).id; }
  listPlain(collection) {
    const rows = collection ? this.db.all('SELECT * FROM fs_documents WHERE collection = ? ORDER BY create_time', [collection])
      : this.db.all('SELECT * FROM fs_documents ORDER BY create_time');
    return rows.map((r) => ({ collection: r.collection, id: r.id, data: JSON.parse(r.data) }));
  }

  ensureUserSettings(uid, email) {
    const has = this.listPlain('userSettings').some((d) => d.data.userId === uid);
    if (!has) this.add('userSettings', { userId: uid, id: uid, uid, email: email ?? null });
  }

  deleteUserDocuments(uid) {
    for (const d of this.listPlain('userSettings')) {
      if (d.data.userId === uid) this.db.run('DELETE FROM fs_documents WHERE collection = ? AND id = ?', ['userSettings', d.id]);
    }
  }

  render(project, row) {
    const data = JSON.parse(row.data);
    return {
      name: this.docName(project, row.collection, row.id),
      fields: Object.fromEntries(Object.entries(data).map(([k, v]) => [k, encodeStored(v)])),
      createTime: row.create_time, updateTime: row.update_time,
    };
  }

  async handle(req, res, url) {
    const m = /^\/firestore\/v1\/projects\/([^/]+)\/databases\/\(default\)\/documents(?::(runQuery|commit)|\/([^/]+))?$/.exec(url.pathname.replace(/%28/g, '(').replace(/%29/g, ')'));
    if (!m) return fsError(res, 404, 'NOT_FOUND', 'Not found');
    const project = decodeURIComponent(m[1]);
    const collection = m[3] ? decodeURIComponent(m[3]) : null;
    const isQuery = m[2] === 'runQuery';
    if (req.method !== 'POST') return fsError(res, 405, 'INVALID_ARGUMENT', 'Method not allowed');
    let uid;
    try {
      uid = this.auth.verifyIdToken(bearerToken(req)).account.uid;
    } catch (e) {
      if (e instanceof AuthError) {
        return fsError(res, e.message === 'TOKEN_EXPIRED' || e.message === 'INVALID_ID_TOKEN' ? 401 : 403,
          e.message === 'TOKEN_EXPIRED' || e.message === 'INVALID_ID_TOKEN' ? 'UNAUTHENTICATED' : 'PERMISSION_DENIED',
          e.message === 'MISSING_ID_TOKEN' ? 'Missing or insufficient permissions.' : 'Request had invalid authentication credentials.');
      }
      throw e;
    }
    const body = parseObjectBody(await readBody(req), 'application/json');
    if (!body) return fsError(res, 400, 'INVALID_ARGUMENT', 'Invalid JSON payload received.');

    if (isQuery) {
      const sq = body.structuredQuery;
      const from = sq && Array.isArray(sq.from) && sq.from[0] && sq.from[0].collectionId;
      const ff = sq && sq.where && sq.where.fieldFilter;
      if (!from || !ff || ff.op !== 'EQUAL' || !ff.field || typeof ff.field.fieldPath !== 'string') {
        return fsError(res, 400, 'INVALID_ARGUMENT', 'Only a query on one collection with one EQUAL field filter is supported');
      }
      let wanted;
      try { wanted = fromValue(ff.value); } catch { return fsError(res, 400, 'INVALID_ARGUMENT', 'Invalid value'); }
      // Only the caller's own settings are readable.
      if (from !== 'userSettings' || ff.field.fieldPath !== 'userId' || wanted !== uid) {
        return fsError(res, 403, 'PERMISSION_DENIED', 'Missing or insufficient permissions.');
      }
      const readTime = this.clock.iso().replace('Z', '000Z');
      let rows = this.db.all('SELECT * FROM fs_documents WHERE collection = ? ORDER BY id', [from])
        .filter((r) => JSON.parse(r.data)[ff.field.fieldPath] === wanted);
      const limit = sq.limit && typeof sq.limit === 'object' ? sq.limit.value : sq.limit;
      if (Number.isInteger(Number(limit)) && Number(limit) > 0) rows = rows.slice(0, Number(limit));
      if (rows.length === 0) return sendJson(res, 200, [{ readTime }]);
      return sendJson(res, 200, rows.map((r) => ({ document: this.render(project, r), readTime })));
    }

    if (m[2] === 'commit') return this.commit(res, project, uid, body);

    if (collection !== 'feedback') return fsError(res, 403, 'PERMISSION_DENIED', 'Missing or insufficient permissions.');
    let data;
    try { data = fromFields(body.fields || {}); } catch { return fsError(res, 400, 'INVALID_ARGUMENT', 'Invalid value'); }
    if (data.userId !== undefined && data.userId !== uid) return fsError(res, 403, 'PERMISSION_DENIED', 'Missing or insufficient permissions.');
    const wantedId = url.searchParams.get('documentId');
    if (wantedId !== null && !validDocumentId(wantedId)) return fsError(res, 400, 'INVALID_ARGUMENT', `Invalid document id: ${wantedId}`);
    try {
      return sendJson(res, 200, this.render(project, this.add(collection, data, wantedId || undefined)));
    } catch (e) {
      if (e instanceof AlreadyExists) return this.alreadyExists(res, project, collection, e.message);
      throw e;
    }
  }

  alreadyExists(res, project, collection, id) {
    return fsError(res, 409, 'ALREADY_EXISTS', `Document already exists: ${this.docName(project, collection, id)}`);
  }

  // documents:commit with "update" writes: each names its document, may carry the precondition
  // {exists: false} and request-time transforms. Every write is checked before any is made, so a
  // refused commit changes nothing. Only creates of "feedback" documents pass the rules.
  commit(res, project, uid, body) {
    if (!Array.isArray(body.writes) || body.writes.length === 0 || body.writes.length > 500) {
      return fsError(res, 400, 'INVALID_ARGUMENT', 'A commit needs from 1 to 500 writes');
    }
    const time = this.requestTime();
    const prefix = `projects/${project}/databases/(default)/documents/`;
    const planned = [];
    for (const w of body.writes) {
      const doc = w && typeof w === 'object' ? w.update : null;
      if (!doc || typeof doc !== 'object' || typeof doc.name !== 'string' || !doc.name.startsWith(prefix)) {
        return fsError(res, 400, 'INVALID_ARGUMENT', 'Each write must be an update naming a document of this database');
      }
      const [collection, id, ...rest] = doc.name.slice(prefix.length).split('/');
      if (rest.length || !validDocumentId(id)) return fsError(res, 400, 'INVALID_ARGUMENT', `Invalid document name: "${doc.name}"`);
      let data;
      try { data = fromFields(doc.fields || {}); } catch { return fsError(res, 400, 'INVALID_ARGUMENT', 'Invalid value'); }
      const transforms = w.updateTransforms === undefined ? [] : w.updateTransforms;
      if (!Array.isArray(transforms)) return fsError(res, 400, 'INVALID_ARGUMENT', 'updateTransforms must be a list');
      for (const t of transforms) {
        if (!t || typeof t.fieldPath !== 'string' || !/^[A-Za-z_][A-Za-z0-9_]*$/.test(t.fieldPath) || t.setToServerValue !== REQUEST_TIME) {
          return fsError(res, 400, 'INVALID_ARGUMENT', 'Only setToServerValue REQUEST_TIME on a plain field path is supported');
        }
        data[t.fieldPath] = { __timestamp: time };
      }
      const pre = w.currentDocument;
      if (pre !== undefined && (!pre || typeof pre !== 'object' || typeof pre.exists !== 'boolean')) {
        return fsError(res, 400, 'INVALID_ARGUMENT', 'Only the precondition {exists: true|false} is supported');
      }
      const exists = this.exists(collection, id);
      if (pre && pre.exists === false && exists) return this.alreadyExists(res, project, collection, id);
      if (pre && pre.exists === true && !exists) return fsError(res, 404, 'NOT_FOUND', `No document to update: ${doc.name}`);
      // Rules: a feedback document is created in the caller's own name; nothing else is written.
      if (collection !== 'feedback' || exists || (data.userId !== undefined && data.userId !== uid)) {
        return fsError(res, 403, 'PERMISSION_DENIED', 'Missing or insufficient permissions.');
      }
      planned.push({ collection, id, data, transforms });
    }
    try {
      this.db.transaction(() => { for (const p of planned) this.add(p.collection, p.data, p.id, time); });
    } catch (e) {
      // Two writes of one commit naming the same new document.
      if (e instanceof AlreadyExists) return this.alreadyExists(res, project, 'feedback', e.message);
      throw e;
    }
    return sendJson(res, 200, {
      writeResults: planned.map((p) => ({ updateTime: time, transformResults: p.transforms.map(() => ({ timestampValue: time })) })),
      commitTime: time,
    });
  }
}

module.exports = { DocumentStore, AlreadyExists, toFields, fromFields };
