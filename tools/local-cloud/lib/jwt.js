'use strict';
// RS256 ID tokens signed with a key pair made when the server starts.

const crypto = require('crypto');

function b64url(buf) { return Buffer.from(buf).toString('base64url'); }

class TokenSigner {
  // The key is made on the thread pool, so start-up work on the main thread runs meanwhile.
  static async create(clock, projectId) {
    const { privateKey, publicKey } = await new Promise((resolve, reject) => {
      crypto.generateKeyPair('rsa', { modulusLength: 2048 }, (err, pub, priv) => (err ? reject(err) : resolve({ publicKey: pub, privateKey: priv })));
    });
    return new TokenSigner(clock, privateKey, publicKey, projectId);
  }

  constructor(clock, privateKey, publicKey, projectId) {
    this.clock = clock;
    // A token made for another project is refused even when its signature holds.
    this.audience = projectId;
    this.issuer = `https://securetoken.google.com/${projectId}`;
    this.privateKey = privateKey;
    this.publicKey = publicKey;
    this.kid = crypto.randomBytes(8).toString('hex');
    // When each token was made, to the millisecond (iat has whole seconds only), so that an
    // expiry forced by a test never hits a token made after it.
    this.issuedMs = new Map();
    // Tokens whose form and signature have been checked: a client sends the same token with
    // every request until it is refreshed. Expiry and revocation are still checked each time.
    this.verified = new Map();
  }

  sign(payload) {
    const header = { alg: 'RS256', kid: this.kid, typ: 'JWT' };
    const signingInput = `${b64url(JSON.stringify(header))}.${b64url(JSON.stringify(payload))}`;
    const signature = crypto.sign('RSA-SHA256', Buffer.from(signingInput), this.privateKey);
    const token = `${signingInput}.${b64url(signature)}`;
    if (this.issuedMs.size > 100000) this.issuedMs.clear();
    this.issuedMs.set(b64url(signature), this.clock.nowMs());
    return token;
  }

  // Checks form, signature, audience, issuer and expiry. Answers {payload} or {error} where error is the engine's
  // own wording after "Could not verify JWT: ".
  verify(token, { revokedBefore } = {}) {
    if (typeof token !== 'string') return { error: 'JWSError (CompactDecodeError Invalid number of parts: Expected 3 parts; got 0)' };
    const parts = token.split('.');
    const known = this.verified.get(token);
    if (known) return this.checkTimes(parts, known, revokedBefore);
    if (parts.length !== 3) {
      return { error: `JWSError (CompactDecodeError Invalid number of parts: Expected 3 parts; got ${parts.length})` };
    }
    let header;
    let payload;
    try {
      header = JSON.parse(Buffer.from(parts[0], 'base64url').toString('utf8'));
      payload = JSON.parse(Buffer.from(parts[1], 'base64url').toString('utf8'));
    } catch {
      return { error: 'JWSError (CompactDecodeError Invalid JSON)' };
    }
    if (!header || header.alg !== 'RS256' || !payload || typeof payload !== 'object') {
      return { error: 'JWSError (JWSInvalidAlgorithm)' };
    }
    const ok = crypto.verify('RSA-SHA256', Buffer.from(`${parts[0]}.${parts[1]}`),
      this.publicKey, Buffer.from(parts[2], 'base64url'));
    if (!ok) return { error: 'JWSError JWSInvalidSignature' };
    if (payload.aud !== this.audience) return { error: 'JWTNotInAudience' };
    if (payload.iss !== this.issuer) return { error: 'JWTNotInIssuer' };
    if (this.verified.size >= 1000) this.verified.delete(this.verified.keys().next().value);
    this.verified.set(token, payload);
    return this.checkTimes(parts, payload, revokedBefore);
  }

  // Expiry (on the server's clock, which tests move) and revocation of a well-formed token.
  checkTimes(parts, payload, revokedBefore) {
    const now = this.clock.nowSeconds();
    if (typeof payload.exp !== 'number' || payload.exp <= now) return { error: 'JWTExpired', expired: true, payload };
    const madeMs = this.issuedMs.get(parts[2]) ?? (typeof payload.iat === 'number' ? payload.iat * 1000 : 0);
    if (revokedBefore && madeMs < revokedBefore) {
      return { error: 'JWTExpired', expired: true, payload };
    }
    return { payload };
  }

  jwks() {
    const jwk = this.publicKey.export({ format: 'jwk' });
    return { keys: [{ ...jwk, kid: this.kid, alg: 'RS256', use: 'sig' }] };
  }
}

module.exports = { TokenSigner };
