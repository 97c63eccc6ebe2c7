'use strict';
// The GraphQL API's tables in SQLite, the System library that every user can read, and the
// user record calls of the maker's API.

const { TABLES, BY_NAME, SYSTEM } = require('./tables');
const { SEED } = require('./seed');

const q = (name) => `"${name}"`;
const SQL_TYPES = { int: 'INTEGER', bigint: 'INTEGER', text: 'TEXT', bool: 'INTEGER', float: 'REAL', json: 'TEXT', ts: 'TEXT' };

function ddl(t) {
  const parts = [];
  for (const col of t.columns) {
    let s = `${q(col.name)} ${SQL_TYPES[col.type]}`;
    if (col.auto) s += ' PRIMARY KEY AUTOINCREMENT';
    else if (col.notNull) s += ' NOT NULL';
    if (col.fk) s += ` REFERENCES ${q(col.fk[0])}(id) ON DELETE ${col.fk[1] === 'cascade' ? 'CASCADE' : 'SET NULL'}`;
    parts.push(s);
  }
  for (const k of t.constraints) {
    if (k.primary && t.col[k.columns[0]].auto) continue;
    parts.push(`CONSTRAINT ${q(k.name)} ${k.primary ? 'PRIMARY KEY' : 'UNIQUE'} (${k.columns.map(q).join(', ')})`);
  }
  return `CREATE TABLE IF NOT EXISTS ${q(t.name)} (${parts.join(', ')})`;
}

class DataService {
  constructor({ db, clock }) {
    this.db = db;
    this.clock = clock;
    this.tables = BY_NAME;
    // One transaction for the whole schema: much quicker to start than statement by statement.
    db.transaction(() => this.createTables());
    const seeded = db.get(`SELECT COUNT(*) AS n FROM brands WHERE created_by_id = ?`, [SYSTEM]).n;
    if (!seeded) this.seed();
  }

  createTables() {
    const db = this.db;
    for (const t of TABLES) {
      db.run(ddl(t));
      // Foreign keys are looked up from the child side on every cascade.
      for (const col of t.columns) {
        if (col.fk) db.run(`CREATE INDEX IF NOT EXISTS ${q(`${t.name}_${col.name}_idx`)} ON ${q(t.name)} (${q(col.name)})`);
      }
      if (t.owner) db.run(`CREATE INDEX IF NOT EXISTS ${q(`${t.name}_owner_idx`)} ON ${q(t.name)} (${q(t.owner)})`);
    }
  }

  reset() {
    this.db.transaction(() => {
      this.db.run('PRAGMA defer_foreign_keys = ON');
      for (const t of [...TABLES].reverse()) this.db.run(`DELETE FROM ${q(t.name)}`);
      this.db.run('DELETE FROM sqlite_sequence');
    });
    this.seed();
  }

  // Writes the System library: brands, channel names, fixtures with their profiles, a few
  // effects and presets, and one news message.
  seed() {
    const now = this.clock.timestamp();
    const insert = (table, row) => {
      const t = BY_NAME[table];
      const full = { ...row };
      if (t.owner && full[t.owner] === undefined) full[t.owner] = SYSTEM;
      for (const col of t.columns) {
        if (full[col.name] === undefined && col.def !== undefined) full[col.name] = col.def === 'now' ? now : col.def;
        if (col.type === 'json' && full[col.name] !== undefined && full[col.name] !== null) full[col.name] = JSON.stringify(full[col.name]);
        if (col.type === 'bool' && typeof full[col.name] === 'boolean') full[col.name] = full[col.name] ? 1 : 0;
      }
      const keys = Object.keys(full).filter((k) => t.col[k]);
      this.db.run(`INSERT INTO ${q(table)} (${keys.map(q).join(', ')}) VALUES (${keys.map(() => '?').join(', ')})`, keys.map((k) => full[k]));
      return this.db.lastInsertId();
    };
    this.db.transaction(() => {
      const brandIds = {};
      for (const b of SEED.brands) brandIds[b.name] = insert('brands', { name: b.name, esta_manufacturer_code: b.esta ?? null });
      for (const n of SEED.channelNames) insert('channel_names', { name: n });
      const channelsOf = (p) => p.channels.map((ch, i) => ({
        name: typeof ch === 'string' ? ch : ch.name, DMXAddress: i + 1, lastValue: 0, channelNumber: i + 1,
        segments: (typeof ch === 'string' ? [] : ch.segments || []),
      }));
      // One fixture with its profiles; the first profile is the active one.
      const seedFixture = (name, brand, profiles, isTemplate) => {
        const fixtureId = insert('fixtures', { name, brand_id: brandIds[brand], shared: true, verified: true });
        let first = null;
        for (const p of profiles) {
          const id = insert('fixture_profiles', { name: p.name, channels: channelsOf(p), color_mode: p.colorMode ?? null,
            fixture_id: fixtureId, shared: true, verified: true, is_template: isTemplate });
          if (first === null) first = id;
        }
        this.db.run('UPDATE fixtures SET active_profile_id = ? WHERE id = ?', [first, fixtureId]);
      };
      for (const f of SEED.fixtures) seedFixture(f.name, f.brand, f.profiles, false);
      if (SEED.templates) seedFixture(SEED.templates.fixture, SEED.templates.brand, SEED.templates.profiles, true);
      for (const e of SEED.effects) {
        const effectId = insert('effects', { name: e.name, effect_type: e.type, channel_updates: e.channelUpdates, duration: e.duration });
        insert('effect_presets', { effect_id: effectId, name: e.name, category: e.category, duration: e.duration, shared: true });
      }
      const warranty = insert('warranties', { name: 'Two years', warranty_years: 2, warranty_months: 24, warranty_days: 730 });
      for (const p of SEED.products) {
        const fixture = this.db.get('SELECT id FROM fixtures WHERE name = ? AND created_by_id = ?', [p.fixture, SYSTEM]);
        // Every catalogue row carries its picture and web addresses (empty picture: none).
        insert('products', { name: p.name, description: p.description, sku: p.sku, product_type: p.type,
          downloads: p.downloads || [], image_url: '', website_url: p.website || '',
          associated_fixture_id: fixture ? fixture.id : null, warranty_id: warranty });
      }
      insert('news_messages', { message: 'Welcome to the local cloud.' });
    });
  }

  createUserRecord(uid, email) {
    const existing = this.db.get('SELECT * FROM users WHERE id = ?', [uid]);
    if (existing) {
      if (email && existing.email !== email) this.db.run('UPDATE users SET email = ? WHERE id = ?', [email, uid]);
    } else {
      const name = email ? String(email).split('@')[0] : null;
      this.db.run('INSERT INTO users (id, email, name, username, user_supplied_email, created_at) VALUES (?, ?, ?, ?, ?, ?)',
        [uid, email ?? null, name, name, email ?? null, this.clock.timestamp()]);
    }
    return this.db.get('SELECT id, email, name, username, user_supplied_email FROM users WHERE id = ?', [uid]);
  }

  // Removes the user's record and every row the user owns (children go with their parents).
  deleteUserData(uid) {
    this.db.transaction(() => {
      for (const t of [...TABLES].reverse()) {
        if (!t.owner) continue;
        this.db.run(`DELETE FROM ${q(t.name)} WHERE ${q(t.owner)} = ?`, [uid]);
      }
    });
  }
}

module.exports = { DataService, q };
