'use strict';
// Small shared helpers: the server clock (tests can move it), time stamps and body reading.

const crypto = require('crypto');

class Clock {
  constructor() { this.offsetMs = 0; this._lastMicros = 0; }
  nowMs() { return Date.now() + this.offsetMs; }
  nowSeconds() { return Math.floor(this.nowMs() / 1000); }
  advance(seconds) { this.offsetMs += Math.round(Number(seconds) * 1000); }
  reset() { this.offsetMs = 0; }
  // The app keeps the newest change stamp it has seen as a watermark, so every stamp this
  // server hands out is strictly later than the one before, even within one millisecond.
  stampMicros() {
    let micros = this.nowMs() * 1000;
    if (micros <= this._lastMicros) micros = this._lastMicros + 1;
    this._lastMicros = micros;
    return micros;
  }
  // The database's timestamp form: microseconds and an explicit +00:00 zone.
  timestamp() { return formatMicros(this.stampMicros()); }
  iso() { return new Date(this.nowMs()).toISOString(); }
}

function pad(n, width) { return String(n).padStart(width, '0'); }

function formatMicros(micros) {
  const ms = Math.floor(micros / 1000);
  const d = new Date(ms);
  const frac = pad(((ms % 1000) + 1000) % 1000, 3) + pad(((micros % 1000) + 1000) % 1000, 3);
  return `${pad(d.getUTCFullYear(), 4)}-${pad(d.getUTCMonth() + 1, 2)}-${pad(d.getUTCDate(), 2)}` +
    `T${pad(d.getUTCHours(), 2)}:${pad(d.getUTCMinutes(), 2)}:${pad(d.getUTCSeconds(), 2)}.${frac}+00:00`;
}

// Parses an ISO-8601 text into the database's timestamp form; null when it does not parse.
function normalizeTimestamp(text) {
  if (typeof text !== 'string') return null;
  const m = /^([+-]?\d{4,6})-?(\d{2})-?(\d{2})(?:[T ](\d{2}):?(\d{2})?:?(\d{2})?(?:[.,](\d+))?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$/.exec(text.trim());
  if (!m) return null;
  const [, y, mo, d, h = '00', mi = '00', s = '00', fracRaw = '', zone] = m;
  const frac = (fracRaw + '000000').slice(0, 6);
  let offsetMin = 0;
  if (zone && zone !== 'Z' && zone !== 'z') {
    const sign = zone[0] === '-' ? -1 : 1;
    const digits = zone.slice(1).replace(':', '');
    offsetMin = sign * (Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2, 4) || 0));
  }
  const ms = Date.UTC(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s)) - offsetMin * 60000;
  if (!Number.isFinite(ms)) return null;
  return formatMicros(ms * 1000 + Number(frac));
}

function randomId(bytes = 20) {
  return crypto.randomBytes(bytes).toString('base64url').replace(/[-_]/g, 'x').slice(0, Math.ceil(bytes * 1.3));
}

const BODY_LIMIT = 64 * 1024 * 1024;

// The whole body, or a rejection with status 413 past `limit`. A client that sends too much
// reads the 413 only if its upload is taken to the end: a socket closed under a sender that is
// still writing resets, and the reset throws away the answer. So the rest is read and dropped,
// and the rejection comes at its end; a sender that goes on far beyond the limit is cut off.
function readBody(req, limit = BODY_LIMIT) {
  return new Promise((resolve, reject) => {
    const tooLarge = () => Object.assign(new Error(`The request body is larger than ${limit} bytes`), { status: 413 });
    let chunks = [];
    let size = 0;
    let settled = false;
    const settle = (fn, value) => { if (!settled) { settled = true; fn(value); } };
    const declared = Number(req.headers['content-length']);
    if (Number.isFinite(declared) && declared > 4 * limit) {
      // Draining that much is not worth it: answer at once and close.
      req.pause();
      settle(reject, tooLarge());
      return;
    }
    req.on('data', (c) => {
      size += c.length;
      if (chunks === null) {
        if (size > 4 * limit) req.destroy();
        return;
      }
      if (size > limit) { chunks = null; return; }
      chunks.push(c);
    });
    req.on('end', () => (chunks === null ? settle(reject, tooLarge()) : settle(resolve, Buffer.concat(chunks))));
    req.on('error', (e) => settle(reject, e));
    req.on('close', () => settle(reject, Object.assign(new Error('the client went away'), { status: 400 })));
  });
}

// A JSON object body, or form fields for form-encoded bodies; null when it cannot be read.
function parseObjectBody(buf, contentType) {
  const text = buf.toString('utf8');
  if (text.trim() === '') return {};
  // JSON first whatever the header says: clients often leave the form type on JSON bodies.
  if (/^\s*[{[]/.test(text)) {
    try {
      const v = JSON.parse(text);
      return v && typeof v === 'object' && !Array.isArray(v) ? v : null;
    } catch {
      return null;
    }
  }
  if (/application\/x-www-form-urlencoded/i.test(contentType || '') || /^[\w.%-]+=/.test(text)) {
    return Object.fromEntries(new URLSearchParams(text));
  }
  return null;
}

function sendJson(res, status, value, extraHeaders = {}) {
  const body = Buffer.from(JSON.stringify(value));
  res.writeHead(status, { 'Content-Type': 'application/json; charset=UTF-8', 'Content-Length': body.length, ...extraHeaders });
  res.end(body);
}

function bearerToken(req) {
  const h = req.headers['authorization'];
  if (typeof h !== 'string') return null;
  const m = /^Bearer\s+(.+)$/i.exec(h.trim());
  return m ? m[1].trim() : null;
}

module.exports = { Clock, formatMicros, normalizeTimestamp, randomId, BODY_LIMIT, readBody, parseObjectBody, sendJson, bearerToken };
