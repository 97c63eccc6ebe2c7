'use strict';
// Placeholder until the engine lands: checks the token like the engine does.
const { readBody, sendJson, bearerToken } = require('./util');
class GraphqlService {
  constructor({ data, auth, signer, options }) { Object.assign(this, { data, auth, signer, options }); }
  async handle(req, res) {
    await readBody(req);
    const token = bearerToken(req);
    if (!token) return sendJson(res, 200, { errors: [{ message: "Missing 'Authorization' or 'Cookie' header in JWT authentication mode", extensions: { code: 'invalid-headers' } }] });
    const sub = (() => { try { return JSON.parse(Buffer.from(token.split('.')[1], 'base64url')).sub; } catch { return null; } })();
    const v = this.signer.verify(token, { revokedBefore: this.auth.revokedBeforeFor(sub) });
    if (v.error) return sendJson(res, 200, { errors: [{ message: `Could not verify JWT: ${v.error}`, extensions: { code: 'invalid-jwt' } }] });
    return sendJson(res, 200, { errors: [{ message: 'not ready', extensions: { code: 'unexpected' } }] });
  }
}
module.exports = { GraphqlService };
