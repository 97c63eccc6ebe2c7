'use strict';
// The authentication service's REST subset: accounts with e-mail and password, ID tokens,
// refresh tokens, the password-reset mail (kept in an outbox tests can read) and custom claims.

const crypto = require('crypto');
const { randomId, sendJson } = require('./util');

const EMAIL_RE = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

class AuthError extends Error {
  constructor(message, status = 400) { super(message); this.status = status; }
}

function hashPassword(password, salt) {
  return crypto.scryptSync(String(password), salt, 32).toString('base64');
}

class AuthService {
  constructor({ db, clock, signer, options }) {
    this.db = db;
    this.clock = clock;
    this.signer = signer;
    this.options = options;
    this.oobOutbox = [];
    this.revokedBefore = new Map(); // uid -> ms; '*' for everyone
    this.createTables();
  }

  createTables() {
    this.db.run(`CREATE TABLE IF NOT EXISTS auth_accounts (
      uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT NOT NULL,
      salt TEXT NOT NULL, display_name TEXT, email_verified INTEGER NOT NULL DEFAULT 0,
      disabled INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, last_login_at INTEGER,
      password_updated_at INTEGER, custom_claims TEXT)`);
    this.db.run(`CREATE TABLE IF NOT EXISTS auth_refresh_tokens (
      token TEXT PRIMARY KEY, uid TEXT NOT NULL REFERENCES auth_accounts(uid) ON DELETE CASCADE,
      created_at INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)`);
    // A data folder written before revocation existed lacks the column.
    const columns = this.db.all('PRAGMA table_info(auth_refresh_tokens)').map((c) => c.name);
    if (!columns.includes('revoked')) this.db.run('ALTER TABLE auth_refresh_tokens ADD COLUMN revoked INTEGER NOT NULL DEFAULT 0');
  }

  reset() {
    this.db.run('DELETE FROM auth_refresh_tokens');
    this.db.run('DELETE FROM auth_accounts');
    this.oobOutbox = [];
    this.revokedBefore.clear();
  }

  projectId() { return this.options.projectId; }

  account(uid) { return this.db.get('SELECT * FROM auth_accounts WHERE uid = ?', [uid]); }
  accountByEmail(email) { return this.db.get('SELECT * FROM auth_accounts WHERE email = ?', [String(email)]); }
  listAccounts() {
    return this.db.all('SELECT uid, email, disabled, email_verified, custom_claims, created_at FROM auth_accounts ORDER BY created_at')
      .map((a) => ({ uid: a.uid, email: a.email, disabled: !!a.disabled, emailVerified: !!a.email_verified,
        customClaims: a.custom_claims ? JSON.parse(a.custom_claims) : null, createdAt: a.created_at }));
  }

  setCustomClaims(uid, claims) {
    this.db.run('UPDATE auth_accounts SET custom_claims = ? WHERE uid = ?', [claims ? JSON.stringify(claims) : null, uid]);
  }

  setDisabled(uid, disabled) {
    this.db.run('UPDATE auth_accounts SET disabled = ? WHERE uid = ?', [disabled ? 1 : 0, uid]);
  }

  // Forces every ID token made until now (for one user, or for all) to read as expired.
  expireTokens(uid) { this.revokedBefore.set(uid || '*', this.clock.nowMs() + 1); }

  revokedBeforeFor(uid) {
    return Math.max(this.revokedBefore.get('*') || 0, this.revokedBefore.get(uid) || 0);
  }

  issueIdToken(account, authTime) {
    const now = this.clock.nowSeconds();
    const lifetime = this.options.tokenLifetimeSeconds;
    const payload = {
      iss: `https://securetoken.google.com/${this.projectId()}`,
      aud: this.projectId(),
      auth_time: authTime ?? now,
      user_id: account.uid,
      sub: account.uid,
      iat: now,
      exp: now + lifetime,
      email: account.email,
      email_verified: !!account.email_verified,
      firebase: { identities: { email: [account.email] }, sign_in_provider: 'password' },
    };
    if (account.custom_claims) Object.assign(payload, JSON.parse(account.custom_claims));
    return { idToken: this.signer.sign(payload), expiresIn: String(lifetime) };
  }

  issueRefreshToken(uid) {
    const token = `AMf-${randomId(60)}`;
    this.db.run('INSERT INTO auth_refresh_tokens (token, uid, created_at) VALUES (?, ?, ?)', [token, uid, this.clock.nowMs()]);
    return token;
  }

  // Verifies an ID token for the REST calls; throws AuthError with the service's own codes.
  verifyIdToken(idToken) {
    if (!idToken) throw new AuthError('MISSING_ID_TOKEN');
    const first = this.signer.verify(idToken);
    if (first.error && !first.expired) throw new AuthError('INVALID_ID_TOKEN');
    const payload = first.payload;
    const check = this.signer.verify(idToken, { revokedBefore: this.revokedBeforeFor(payload.sub) });
    if (check.error) throw new AuthError('TOKEN_EXPIRED');
    const account = this.account(payload.sub);
    if (!account) throw new AuthError('USER_NOT_FOUND');
    if (account.disabled) throw new AuthError('USER_DISABLED');
    return { payload, account };
  }

  userInfo(account) {
    return {
      localId: account.uid,
      email: account.email,
      emailVerified: !!account.email_verified,
      displayName: account.display_name || '',
      providerUserInfo: [{ providerId: 'password', email: account.email, federatedId: account.email, rawId: account.email }],
      passwordHash: 'UkVEQUNURUQ=',
      passwordUpdatedAt: account.password_updated_at,
      validSince: String(Math.floor(account.created_at / 1000)),
      disabled: !!account.disabled,
      lastLoginAt: String(account.last_login_at ?? account.created_at),
      createdAt: String(account.created_at),
      customAttributes: account.custom_claims || undefined,
      lastRefreshAt: new Date(this.clock.nowMs()).toISOString(),
    };
  }

  // --- Identity Toolkit calls ---

  signUp(body) {
    const email = typeof body.email === 'string' ? body.email.trim() : '';
    const password = body.password;
    if (!email) throw new AuthError('MISSING_EMAIL');
    if (!EMAIL_RE.test(email)) throw new AuthError('INVALID_EMAIL');
    if (typeof password !== 'string' || password === '') throw new AuthError('MISSING_PASSWORD');
    if (password.length < 6) throw new AuthError('WEAK_PASSWORD : Password should be at least 6 characters');
    if (this.accountByEmail(email)) throw new AuthError('EMAIL_EXISTS');
    const uid = randomId(21).slice(0, 28);
    const salt = crypto.randomBytes(16).toString('base64');
    const now = this.clock.nowMs();
    this.db.run(`INSERT INTO auth_accounts (uid, email, password_hash, salt, created_at, last_login_at, password_updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?)`, [uid, email.toLowerCase(), hashPassword(password, salt), salt, now, now, now]);
    const account = this.account(uid);
    const { idToken, expiresIn } = this.issueIdToken(account);
    return {
      kind: 'identitytoolkit#SignupNewUserResponse',
      idToken, email: account.email, refreshToken: this.issueRefreshToken(uid), expiresIn, localId: uid,
    };
  }

  signInWithPassword(body) {
    const email = typeof body.email === 'string' ? body.email.trim() : '';
    if (!email) throw new AuthError('INVALID_EMAIL');
    if (typeof body.password !== 'string' || body.password === '') throw new AuthError('MISSING_PASSWORD');
    const account = this.accountByEmail(email);
    if (!account) throw new AuthError('EMAIL_NOT_FOUND');
    if (hashPassword(body.password, account.salt) !== account.password_hash) throw new AuthError('INVALID_PASSWORD');
    if (account.disabled) throw new AuthError('USER_DISABLED');
    this.db.run('UPDATE auth_accounts SET last_login_at = ? WHERE uid = ?', [this.clock.nowMs(), account.uid]);
    const { idToken, expiresIn } = this.issueIdToken(account);
    return {
      kind: 'identitytoolkit#VerifyPasswordResponse',
      localId: account.uid, email: account.email, displayName: account.display_name || '',
      idToken, registered: true, refreshToken: this.issueRefreshToken(account.uid), expiresIn,
    };
  }

  sendOobCode(body) {
    const requestType = body.requestType;
    if (requestType !== 'PASSWORD_RESET' && requestType !== 'VERIFY_EMAIL') throw new AuthError('INVALID_REQ_TYPE');
    let email = typeof body.email === 'string' ? body.email.trim() : '';
    if (requestType === 'VERIFY_EMAIL') {
      email = this.verifyIdToken(body.idToken).account.email;
    }
    if (!email) throw new AuthError('MISSING_EMAIL');
    if (!EMAIL_RE.test(email)) throw new AuthError('INVALID_EMAIL');
    if (!this.accountByEmail(email)) throw new AuthError('EMAIL_NOT_FOUND');
    this.oobOutbox.push({ requestType, email: email.toLowerCase(), oobCode: randomId(30), sentAt: this.clock.iso() });
    return { kind: 'identitytoolkit#GetOobConfirmationCodeResponse', email: email.toLowerCase() };
  }

  lookup(body) {
    const { account } = this.verifyIdToken(body.idToken);
    return { kind: 'identitytoolkit#GetAccountInfoResponse', users: [this.userInfo(account)] };
  }

  deleteAccount(body) {
    const { account } = this.verifyIdToken(body.idToken);
    this.removeAccount(account.uid);
    return { kind: 'identitytoolkit#DeleteAccountResponse' };
  }

  removeAccount(uid) {
    this.db.run('DELETE FROM auth_refresh_tokens WHERE uid = ?', [uid]);
    this.db.run('DELETE FROM auth_accounts WHERE uid = ?', [uid]);
  }

  // A new password or e-mail address ends every session: the refresh tokens handed out so far
  // answer TOKEN_EXPIRED, as the real service's do. Tokens this answer hands out are new.
  update(body) {
    const { account } = this.verifyIdToken(body.idToken);
    let credentialsChanged = false;
    if (body.email !== undefined) {
      const email = String(body.email).trim();
      if (!EMAIL_RE.test(email)) throw new AuthError('INVALID_EMAIL');
      const other = this.accountByEmail(email);
      if (other && other.uid !== account.uid) throw new AuthError('EMAIL_EXISTS');
      if (email.toLowerCase() !== account.email) credentialsChanged = true;
      this.db.run('UPDATE auth_accounts SET email = ? WHERE uid = ?', [email.toLowerCase(), account.uid]);
    }
    if (body.password !== undefined) {
      if (typeof body.password !== 'string' || body.password.length < 6) {
        throw new AuthError('WEAK_PASSWORD : Password should be at least 6 characters');
      }
      const salt = crypto.randomBytes(16).toString('base64');
      this.db.run('UPDATE auth_accounts SET password_hash = ?, salt = ?, password_updated_at = ? WHERE uid = ?',
        [hashPassword(body.password, salt), salt, this.clock.nowMs(), account.uid]);
      credentialsChanged = true;
    }
    if (credentialsChanged) this.db.run('UPDATE auth_refresh_tokens SET revoked = 1 WHERE uid = ?', [account.uid]);
    if (body.displayName !== undefined) {
      this.db.run('UPDATE auth_accounts SET display_name = ? WHERE uid = ?', [String(body.displayName), account.uid]);
    }
    const fresh = this.account(account.uid);
    const result = {
      kind: 'identitytoolkit#SetAccountInfoResponse', localId: fresh.uid, email: fresh.email,
      displayName: fresh.display_name || '', providerUserInfo: this.userInfo(fresh).providerUserInfo,
      passwordHash: 'UkVEQUNURUQ=', emailVerified: !!fresh.email_verified,
    };
    if (body.returnSecureToken) {
      const { idToken, expiresIn } = this.issueIdToken(fresh);
      Object.assign(result, { idToken, expiresIn, refreshToken: this.issueRefreshToken(fresh.uid) });
    }
    return result;
  }

  // --- Secure Token call ---
  refresh(body) {
    const grantType = body.grant_type ?? body.grantType;
    const refreshToken = body.refresh_token ?? body.refreshToken;
    if (!grantType) throw new AuthError('MISSING_GRANT_TYPE');
    if (grantType !== 'refresh_token') throw new AuthError('INVALID_GRANT_TYPE');
    if (!refreshToken) throw new AuthError('MISSING_REFRESH_TOKEN');
    const row = this.db.get('SELECT * FROM auth_refresh_tokens WHERE token = ?', [String(refreshToken)]);
    if (!row) throw new AuthError('INVALID_REFRESH_TOKEN');
    if (row.revoked) throw new AuthError('TOKEN_EXPIRED');
    const account = this.account(row.uid);
    if (!account) throw new AuthError('USER_NOT_FOUND');
    if (account.disabled) throw new AuthError('USER_DISABLED');
    const lifetime = this.options.refreshLifetimeSeconds;
    if (lifetime > 0 && this.clock.nowMs() - row.created_at > lifetime * 1000) throw new AuthError('TOKEN_EXPIRED');
    const { idToken, expiresIn } = this.issueIdToken(account, Math.floor((account.last_login_at ?? account.created_at) / 1000));
    return {
      access_token: idToken, expires_in: expiresIn, token_type: 'Bearer', refresh_token: refreshToken,
      id_token: idToken, user_id: account.uid, project_id: this.options.projectNumber,
    };
  }
}

// Error bodies in the two services' own shapes.
function sendAuthError(res, err, service) {
  const status = err.status || 400;
  if (service === 'securetoken') {
    sendJson(res, status, { error: { code: status, message: err.message, status: 'INVALID_ARGUMENT' } });
  } else {
    sendJson(res, status, { error: { code: status, message: err.message, errors: [{ message: err.message, domain: 'global', reason: 'invalid' }] } });
  }
}

module.exports = { AuthService, AuthError, sendAuthError };
