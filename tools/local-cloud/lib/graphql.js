'use strict';
// The GraphQL API at /v1/graphql: a schema made from the table list (one object type per table,
// filters, ordering, nested inserts, upserts on named constraints, updates and deletes by key
// or filter), run by graphql-js over the SQLite tables.
//
// The verified ID token decides who is asking: its subject must equal the user id under the
// claims namespace. A user reads their own rows and the shared "System" rows and changes only
// their own; a row whose owner column names anyone else is refused.

const g = require('graphql');
const { readBody, sendJson, bearerToken, normalizeTimestamp } = require('./util');
const { TABLES, BY_NAME, SYSTEM } = require('./tables');
const { q } = require('./data');

class EngineError extends Error {
  constructor(message, code = 'unexpected') {
    super(message);
    this.code = code;
  }
}
const uniquenessError = (name) =>
  new EngineError(`Uniqueness violation. duplicate key value violates unique constraint "${name}"`, 'constraint-violation');
const fkError = (table, name) =>
  new EngineError(`Foreign key violation. insert or update on table "${table}" violates foreign key constraint "${name}"`,
    'constraint-violation');
const notNullError = (table, col) =>
  new EngineError(`Not-NULL violation. null value in column "${col}" of relation "${table}" violates not-null constraint`,
    'constraint-violation');
const permissionError = (what) =>
  new EngineError(`check constraint of an ${what} permission has failed`, 'permission-error');

// ---- Scalars ----

const anyJson = (name) => new g.GraphQLScalarType({
  name,
  serialize: (v) => v,
  parseValue: (v) => v,
  parseLiteral: (ast, variables) => g.valueFromASTUntyped(ast, variables),
});
const numberScalar = (name, integer) => new g.GraphQLScalarType({
  name,
  serialize: (v) => (v === null ? null : Number(v)),
  parseValue: (v) => {
    const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
    if (typeof n !== 'number' || !Number.isFinite(n) || (integer && !Number.isInteger(n))) {
      throw new TypeError(`invalid input syntax for type ${name}: ${JSON.stringify(v)}`);
    }
    return n;
  },
  parseLiteral: (ast) => {
    if (ast.kind === g.Kind.INT || ast.kind === g.Kind.FLOAT || ast.kind === g.Kind.STRING) {
      const n = Number(ast.value);
      if (Number.isFinite(n) && (!integer || Number.isInteger(n))) return n;
    }
    throw new TypeError(`invalid input syntax for type ${name}`);
  },
});
const timestampScalar = (name) => new g.GraphQLScalarType({
  name,
  serialize: (v) => v,
  parseValue: (v) => {
    const t = normalizeTimestamp(v);
    if (t === null) throw new TypeError(`invalid input syntax for type timestamp with time zone: ${JSON.stringify(v)}`);
    return t;
  },
  parseLiteral: (ast) => {
    const t = ast.kind === g.Kind.STRING ? normalizeTimestamp(ast.value) : null;
    if (t === null) throw new TypeError('invalid input syntax for type timestamp with time zone');
    return t;
  },
});
const textScalar = (name) => new g.GraphQLScalarType({
  name, serialize: String, parseValue: String,
  parseLiteral: (ast) => {
    if (ast.kind !== g.Kind.STRING) throw new TypeError(`${name} literal must be a string`);
    return ast.value;
  },
});

const SCALARS = {
  Int: g.GraphQLInt, String: g.GraphQLString, Boolean: g.GraphQLBoolean, Float: g.GraphQLFloat,
  bigint: numberScalar('bigint', true), float8: numberScalar('float8', false), numeric: numberScalar('numeric', false),
  json: anyJson('json'), jsonb: anyJson('jsonb'), timestamptz: timestampScalar('timestamptz'),
  timestamp: timestampScalar('timestamp'), date: textScalar('date'), uuid: textScalar('uuid'),
};
const SCALAR_OF = { int: 'Int', bigint: 'bigint', text: 'String', bool: 'Boolean', float: 'float8', json: 'jsonb', ts: 'timestamptz' };
// Variable types the app's documents declare interchangeably for one column kind.
const FAMILY = { Int: 'int', bigint: 'int', numeric: 'num', Float: 'num', float8: 'num', json: 'json', jsonb: 'json',
  timestamptz: 'ts', timestamp: 'ts' };

function colScalar(t, col) {
  if (col.name === 'id' && t.idType === 'bigint') return SCALARS.bigint;
  return SCALARS[SCALAR_OF[col.type]];
}

// ---- Value conversion between GraphQL and SQLite ----

function encode(t, col, v) {
  if (v === null || v === undefined) return null;
  switch (col.type) {
    case 'bool': return v ? 1 : 0;
    case 'json': return JSON.stringify(v);
    case 'ts': {
      const n = normalizeTimestamp(String(v));
      if (n === null) throw new EngineError(`invalid input syntax for type timestamp with time zone: "${v}"`, 'data-exception');
      return n;
    }
    case 'int': case 'bigint':
      if (typeof v !== 'number' || !Number.isInteger(v)) throw new EngineError(`invalid input syntax for type integer: "${v}"`, 'data-exception');
      return v;
    case 'float':
      if (typeof v !== 'number') throw new EngineError(`invalid input syntax for type double precision: "${v}"`, 'data-exception');
      return v;
    default: return typeof v === 'string' ? v : String(v);
  }
}

function decode(col, v) {
  if (v === null || v === undefined) return null;
  if (col.type === 'bool') return !!v;
  if (col.type === 'json') {
    try { return JSON.parse(v); } catch { return v; }
  }
  return v;
}

// ---- SQL building ----

class Sql {
  constructor(ctx) { this.ctx = ctx; this.n = 0; }
  alias() { return `t${this.n++}`; }

  visible(t, a) {
    const uid = this.ctx.uid;
    switch (t.read) {
      case 'all': return { sql: '1=1', params: [] };
      case 'self': return { sql: `${a}.${q(t.owner)} = ?`, params: [uid] };
      case 'ownSystemOrShared': return { sql: `(${a}.${q(t.owner)} IN (?, ?) OR ${a}."shared" = 1)`, params: [uid, SYSTEM] };
      default: return { sql: `${a}.${q(t.owner)} IN (?, ?)`, params: [uid, SYSTEM] };
    }
  }

  writable(t, a) {
    if (t.write === 'none') return { sql: '0=1', params: [] };
    return { sql: `${a}.${q(t.owner)} = ?`, params: [this.ctx.uid] };
  }

  where(t, a, exp) {
    if (exp === null || exp === undefined) return { sql: '1=1', params: [] };
    const parts = [];
    const params = [];
    const add = (p) => { parts.push(p.sql); params.push(...p.params); };
    for (const [key, value] of Object.entries(exp)) {
      if (value === undefined) continue;
      if (key === '_and') {
        const list = (value || []).map((e) => this.where(t, a, e));
        add(list.length ? { sql: `(${list.map((x) => x.sql).join(' AND ')})`, params: list.flatMap((x) => x.params) } : { sql: '1=1', params: [] });
      } else if (key === '_or') {
        const list = (value || []).map((e) => this.where(t, a, e));
        add(list.length ? { sql: `(${list.map((x) => x.sql).join(' OR ')})`, params: list.flatMap((x) => x.params) } : { sql: '1=0', params: [] });
      } else if (key === '_not') {
        const inner = this.where(t, a, value);
        add({ sql: `NOT (${inner.sql})`, params: inner.params });
      } else if (t.col[key]) {
        add(this.compare(t, a, t.col[key], value || {}));
      } else if (t.rel[key]) {
        const r = t.rel[key];
        const other = BY_NAME[r.table];
        const b = this.alias();
        const vis = this.visible(other, b);
        const inner = this.where(other, b, value);
        const link = r.kind === 'object' ? `${b}."id" = ${a}.${q(r.column)}` : `${b}.${q(r.column)} = ${a}."id"`;
        add({ sql: `EXISTS (SELECT 1 FROM ${q(other.name)} ${b} WHERE ${link} AND ${vis.sql} AND ${inner.sql})`, params: [...vis.params, ...inner.params] });
      }
    }
    return parts.length ? { sql: parts.join(' AND '), params } : { sql: '1=1', params: [] };
  }

  compare(t, a, col, ops) {
    const c = `${a}.${q(col.name)}`;
    const parts = [];
    const params = [];
    const enc = (v) => encode(t, col, v);
    for (const [op, v] of Object.entries(ops)) {
      if (v === undefined) continue;
      if (op === '_is_null') {
        if (v === null) continue;
        parts.push(v ? `${c} IS NULL` : `${c} IS NOT NULL`);
        continue;
      }
      if (v === null) continue; // a null operand leaves the condition out, as the engine does
      const simple = { _eq: '=', _neq: '<>', _gt: '>', _gte: '>=', _lt: '<', _lte: '<=' }[op];
      if (simple) {
        parts.push(op === '_neq' ? `(${c} IS NULL OR ${c} <> ?)` : `${c} ${simple} ?`);
        params.push(enc(v));
      } else if (op === '_in' || op === '_nin') {
        const list = Array.isArray(v) ? v : [v];
        if (!list.length) { parts.push(op === '_in' ? '1=0' : '1=1'); continue; }
        parts.push(`${c} ${op === '_in' ? 'IN' : 'NOT IN'} (${list.map(() => '?').join(', ')})`);
        params.push(...list.map(enc));
      } else if (op === '_like' || op === '_nlike') {
        parts.push(`${op === '_nlike' ? 'NOT ' : ''}(${c} GLOB ?)`);
        params.push(likeToGlob(String(v)));
      } else if (op === '_ilike' || op === '_nilike') {
        parts.push(`${op === '_nilike' ? 'NOT ' : ''}(lower(${c}) GLOB lower(?))`);
        params.push(likeToGlob(String(v)));
      }
    }
    return parts.length ? { sql: parts.join(' AND '), params } : { sql: '1=1', params: [] };
  }

  orderBy(t, a, order) {
    const list = order ? (Array.isArray(order) ? order : [order]) : [];
    const parts = [];
    for (const o of list) {
      for (const [k, dir] of Object.entries(o || {})) {
        if (!t.col[k] || !dir) continue;
        const d = dir.startsWith('desc') ? 'DESC' : 'ASC';
        const nulls = dir.endsWith('nulls_first') ? 'NULLS FIRST' : dir.endsWith('nulls_last') ? 'NULLS LAST'
          : d === 'ASC' ? 'NULLS LAST' : 'NULLS FIRST';
        parts.push(`${a}.${q(k)} ${d} ${nulls}`);
      }
    }
    for (const k of t.pk) parts.push(`${a}.${q(k)} ASC`);
    return parts.join(', ');
  }
}

function likeToGlob(p) {
  let out = '';
  for (let i = 0; i < p.length; i++) {
    const ch = p[i];
    if (ch === '\\' && i + 1 < p.length) { const n = p[++i]; out += /[*?[\]]/.test(n) ? `[${n}]` : n; }
    else if (ch === '%') out += '*';
    else if (ch === '_') out += '?';
    else if (/[*?[\]]/.test(ch)) out += `[${ch}]`;
    else out += ch;
  }
  return out;
}

// ---- Row access for resolvers ----

class Store {
  constructor(db, ctx, clock) { this.db = db; this.ctx = ctx; this.clock = clock; }

  select(t, { where, orderBy, limit, offset, extra } = {}) {
    const s = new Sql(this.ctx);
    const a = s.alias();
    const vis = s.visible(t, a);
    const w = s.where(t, a, where);
    const params = [...vis.params, ...w.params];
    let sql = `SELECT ${a}.* FROM ${q(t.name)} ${a} WHERE ${vis.sql} AND ${w.sql}`;
    if (extra) { sql += ` AND ${a}.${q(extra.column)} = ?`; params.push(extra.value); }
    sql += ` ORDER BY ${s.orderBy(t, a, orderBy)}`;
    if (limit !== undefined && limit !== null) { sql += ' LIMIT ?'; params.push(Math.max(0, limit)); }
    else if (offset) sql += ' LIMIT -1';
    if (offset) { sql += ' OFFSET ?'; params.push(Math.max(0, offset)); }
    return this.db.all(sql, params);
  }

  count(t, where) {
    const s = new Sql(this.ctx);
    const a = s.alias();
    const vis = s.visible(t, a);
    const w = s.where(t, a, where);
    return this.db.get(`SELECT COUNT(*) AS n FROM ${q(t.name)} ${a} WHERE ${vis.sql} AND ${w.sql}`, [...vis.params, ...w.params]).n;
  }

  byKey(t, key, { writable = false } = {}) {
    const s = new Sql(this.ctx);
    const a = s.alias();
    const perm = writable ? s.writable(t, a) : s.visible(t, a);
    const cond = t.pk.map((k) => `${a}.${q(k)} = ?`).join(' AND ');
    return this.db.get(`SELECT ${a}.* FROM ${q(t.name)} ${a} WHERE ${cond} AND ${perm.sql}`, [...t.pk.map((k) => key[k]), ...perm.params]);
  }

  rawByKey(t, key) {
    return this.db.get(`SELECT * FROM ${q(t.name)} WHERE ${t.pk.map((k) => `${q(k)} = ?`).join(' AND ')}`, t.pk.map((k) => key[k]));
  }

  isVisible(t, row) {
    const s = new Sql(this.ctx);
    const a = s.alias();
    const vis = s.visible(t, a);
    return !!this.db.get(`SELECT 1 FROM ${q(t.name)} ${a} WHERE ${t.pk.map((k) => `${a}.${q(k)} = ?`).join(' AND ')} AND ${vis.sql}`,
      [...t.pk.map((k) => row[k]), ...vis.params]);
  }

  isWritable(t, row) { return t.write !== 'none' && row[t.owner] === this.ctx.uid; }

  checkOwner(t, values, what) {
    if (!t.owner || !(t.owner in values)) return;
    if (values[t.owner] !== this.ctx.uid) throw permissionError(what);
  }

  checkForeignKeys(t, values) {
    for (const col of t.columns) {
      if (!col.fk || values[col.name] === undefined || values[col.name] === null) continue;
      const parent = BY_NAME[col.fk[0]];
      if (!this.byKey(parent, { id: values[col.name] })) throw fkError(t.name, `${t.name}_${col.name}_fkey`);
    }
  }

  findConflict(t, values, skipKey) {
    for (const k of t.constraints) {
      const vals = k.columns.map((c) => values[c]);
      if (vals.some((v) => v === null || v === undefined)) continue;
      const row = this.db.get(`SELECT * FROM ${q(t.name)} WHERE ${k.columns.map((c) => `${q(c)} = ?`).join(' AND ')}`, vals);
      if (row && !(skipKey && t.pk.every((p) => row[p] === skipKey[p]))) return { constraint: k, row };
    }
    return null;
  }

  // One row of an insert, with its nested object relations first and its array relations after.
  insert(t, input, onConflict) {
    const values = {};
    const arrays = [];
    for (const [k, v] of Object.entries(input)) {
      if (v === undefined) continue;
      if (t.col[k]) { values[k] = v; continue; }
      const r = t.rel[k];
      if (!r || v === null) continue;
      if (r.kind === 'object') {
        const parent = this.insert(BY_NAME[r.table], v.data, v.on_conflict);
        if (!parent) throw new EngineError(`insert into "${r.table}" through "${k}" affected no rows`, 'permission-error');
        values[r.column] = parent.id;
      } else {
        arrays.push([r, v]);
      }
    }
    this.checkOwner(t, values, 'insert');
    if (t.owner) values[t.owner] = this.ctx.uid;

    const row = {};
    const now = this.clock.timestamp();
    for (const col of t.columns) {
      let v = values[col.name];
      if (v === undefined) {
        if (col.auto) continue;
        if (col.def === undefined) {
          if (col.notNull) throw notNullError(t.name, col.name);
          row[col.name] = null;
          continue;
        }
        v = col.def === 'now' ? now : col.def;
      }
      if (v === null && col.notNull) throw notNullError(t.name, col.name);
      row[col.name] = encode(t, col, v);
    }
    this.checkForeignKeys(t, row);

    let key;
    const conflict = this.findConflict(t, row);
    if (conflict) {
      const { constraint, row: existing } = conflict;
      if (!onConflict || onConflict.constraint !== constraint.name) throw uniquenessError(constraint.name);
      const cols = onConflict.update_columns || [];
      if (!cols.length) return null; // nothing to update: the row is left alone and not returned
      // The row holds stored forms; the update stores its values itself, so it takes them
      // decoded (a json value would otherwise be stored as a string of its text).
      const changes = Object.fromEntries(cols.map((c) => [c, t.col[c] ? decode(t.col[c], row[c]) : row[c]]));
      if (!this.isWritable(t, existing)) {
        // Another user's or a System row: given back only where nothing would change.
        const same = cols.every((c) => row[c] === existing[c]);
        return t.upsertReturnsVisible && same && this.isVisible(t, existing) ? existing : null;
      }
      this.updateRow(t, existing, changes, {});
      key = Object.fromEntries(t.pk.map((k) => [k, existing[k]]));
    } else {
      const keys = Object.keys(row);
      this.ctx.db.run(`INSERT INTO ${q(t.name)} (${keys.map(q).join(', ')}) VALUES (${keys.map(() => '?').join(', ')})`,
        keys.map((k) => row[k]));
      key = t.col.id && t.col.id.auto ? { id: row.id ?? this.ctx.db.lastInsertId() } : Object.fromEntries(t.pk.map((k) => [k, row[k]]));
    }
    for (const [r, v] of arrays) {
      const child = BY_NAME[r.table];
      for (const item of v.data || []) this.insert(child, { ...item, [r.column]: key.id }, v.on_conflict);
    }
    return this.rawByKey(t, key);
  }

  // Changes one stored row (already checked as the caller's); answers nothing.
  updateRow(t, existing, set, inc) {
    const next = {};
    for (const [k, v] of Object.entries(set || {})) {
      if (v === undefined || !t.col[k]) continue;
      const col = t.col[k];
      if (v === null && col.notNull) throw notNullError(t.name, k);
      next[k] = encode(t, col, v);
    }
    for (const [k, v] of Object.entries(inc || {})) {
      if (v === undefined || v === null || !t.col[k]) continue;
      next[k] = (next[k] ?? existing[k] ?? 0) + v;
    }
    // The change stamps move on every update, whatever the caller sent.
    const now = this.clock.timestamp();
    for (const col of t.columns) if (col.stamp === 'updated') next[col.name] = now;
    const merged = { ...existing, ...next };
    const fkChanges = Object.fromEntries(Object.keys(next).filter((k) => t.col[k].fk).map((k) => [k, next[k]]));
    this.checkForeignKeys(t, fkChanges);
    const conflict = this.findConflict(t, merged, existing);
    if (conflict) throw uniquenessError(conflict.constraint.name);
    const keys = Object.keys(next);
    if (!keys.length) return;
    this.ctx.db.run(`UPDATE ${q(t.name)} SET ${keys.map((k) => `${q(k)} = ?`).join(', ')} WHERE ${t.pk.map((k) => `${q(k)} = ?`).join(' AND ')}`,
      [...keys.map((k) => next[k]), ...t.pk.map((k) => existing[k])]);
  }

  writableRows(t, where) {
    const s = new Sql(this.ctx);
    const a = s.alias();
    const perm = s.writable(t, a);
    const w = s.where(t, a, where);
    return this.db.all(`SELECT ${a}.* FROM ${q(t.name)} ${a} WHERE ${perm.sql} AND ${w.sql} ORDER BY ${s.orderBy(t, a)}`, [...perm.params, ...w.params]);
  }

  update(t, rows, set, inc) {
    this.checkOwner(t, set || {}, 'update');
    for (const row of rows) this.updateRow(t, row, set, inc);
    return rows.map((r) => this.rawByKey(t, r));
  }

  remove(t, rows) {
    for (const row of rows) {
      this.ctx.db.run(`DELETE FROM ${q(t.name)} WHERE ${t.pk.map((k) => `${q(k)} = ?`).join(' AND ')}`, t.pk.map((k) => row[k]));
    }
    return rows;
  }
}

// ---- Schema ----

function buildSchema() {
  const orderByEnum = new g.GraphQLEnumType({
    name: 'order_by',
    values: Object.fromEntries(['asc', 'asc_nulls_first', 'asc_nulls_last', 'desc', 'desc_nulls_first', 'desc_nulls_last'].map((v) => [v, { value: v }])),
  });
  const comparisons = {};
  const comparisonOf = (scalar) => {
    if (comparisons[scalar.name]) return comparisons[scalar.name];
    const fields = {
      _eq: { type: scalar }, _neq: { type: scalar }, _gt: { type: scalar }, _gte: { type: scalar }, _lt: { type: scalar },
      _lte: { type: scalar }, _in: { type: new g.GraphQLList(new g.GraphQLNonNull(scalar)) },
      _nin: { type: new g.GraphQLList(new g.GraphQLNonNull(scalar)) }, _is_null: { type: g.GraphQLBoolean },
    };
    if (scalar === g.GraphQLString) Object.assign(fields, { _like: { type: scalar }, _nlike: { type: scalar }, _ilike: { type: scalar }, _nilike: { type: scalar } });
    comparisons[scalar.name] = new g.GraphQLInputObjectType({ name: `${scalar.name}_comparison_exp`, fields });
    return comparisons[scalar.name];
  };
  const nn = (x) => new g.GraphQLNonNull(x);
  const list = (x) => new g.GraphQLList(x);
  const types = {};
  const listArgs = (t) => ({
    where: { type: types[t.name].boolExp },
    order_by: { type: list(nn(types[t.name].orderBy)) },
    limit: { type: g.GraphQLInt },
    offset: { type: g.GraphQLInt },
  });
  const pkArgs = (t) => Object.fromEntries(t.pk.map((k) => [k, { type: nn(colScalar(t, t.col[k])) }]));

  for (const t of TABLES) {
    const T = {};
    types[t.name] = T;
    T.object = new g.GraphQLObjectType({
      name: t.name,
      fields: () => {
        const f = {};
        for (const col of t.columns) {
          f[col.name] = { type: col.notNull ? nn(colScalar(t, col)) : colScalar(t, col), resolve: (row) => decode(col, row[col.name]) };
        }
        for (const r of t.rels) {
          const other = BY_NAME[r.table];
          if (r.kind === 'object') {
            f[r.name] = {
              type: types[other.name].object,
              resolve: (row, _a, ctx) => (row[r.column] === null || row[r.column] === undefined ? null : ctx.store.byKey(other, { id: row[r.column] }) || null),
            };
          } else if (r.kind === 'reverse') {
            f[r.name] = {
              type: types[other.name].object,
              resolve: (row, _a, ctx) => ctx.store.select(other, { extra: { column: r.column, value: row.id }, limit: 1 })[0] || null,
            };
          } else {
            f[r.name] = {
              type: nn(list(nn(types[other.name].object))),
              args: listArgs(other),
              resolve: (row, args, ctx) => ctx.store.select(other, { where: args.where, orderBy: args.order_by, limit: args.limit, offset: args.offset, extra: { column: r.column, value: row.id } }),
            };
          }
        }
        return f;
      },
    });
    T.boolExp = new g.GraphQLInputObjectType({
      name: `${t.name}_bool_exp`,
      fields: () => {
        const f = { _and: { type: list(nn(T.boolExp)) }, _or: { type: list(nn(T.boolExp)) }, _not: { type: T.boolExp } };
        for (const col of t.columns) f[col.name] = { type: comparisonOf(colScalar(t, col)) };
        for (const r of t.rels) f[r.name] = { type: types[r.table].boolExp };
        return f;
      },
    });
    T.orderBy = new g.GraphQLInputObjectType({
      name: `${t.name}_order_by`,
      fields: () => Object.fromEntries(t.columns.map((col) => [col.name, { type: orderByEnum }])),
    });
    if (t.write === 'none') continue;
    T.constraint = new g.GraphQLEnumType({
      name: `${t.name}_constraint`,
      values: Object.fromEntries(t.constraints.map((k) => [k.name, { value: k.name }])),
    });
    T.updateColumn = new g.GraphQLEnumType({
      name: `${t.name}_update_column`,
      values: Object.fromEntries(t.columns.map((col) => [col.name, { value: col.name }])),
    });
    T.onConflict = new g.GraphQLInputObjectType({
      name: `${t.name}_on_conflict`,
      fields: () => ({
        constraint: { type: nn(T.constraint) },
        update_columns: { type: nn(list(nn(T.updateColumn))), defaultValue: [] },
        where: { type: T.boolExp },
      }),
    });
    T.insertInput = new g.GraphQLInputObjectType({
      name: `${t.name}_insert_input`,
      fields: () => {
        const f = {};
        for (const col of t.columns) f[col.name] = { type: colScalar(t, col) };
        for (const r of t.rels) {
          const other = types[r.table];
          if (!other.insertInput) continue;
          f[r.name] = { type: r.kind === 'object' ? other.objRelInsert : other.arrRelInsert };
        }
        return f;
      },
    });
    T.objRelInsert = new g.GraphQLInputObjectType({
      name: `${t.name}_obj_rel_insert_input`,
      fields: () => ({ data: { type: nn(T.insertInput) }, on_conflict: { type: T.onConflict } }),
    });
    T.arrRelInsert = new g.GraphQLInputObjectType({
      name: `${t.name}_arr_rel_insert_input`,
      fields: () => ({ data: { type: nn(list(nn(T.insertInput))) }, on_conflict: { type: T.onConflict } }),
    });
    T.setInput = new g.GraphQLInputObjectType({
      name: `${t.name}_set_input`,
      fields: () => Object.fromEntries(t.columns.map((col) => [col.name, { type: colScalar(t, col) }])),
    });
    const numeric = t.columns.filter((col) => ['int', 'bigint', 'float'].includes(col.type));
    T.incInput = new g.GraphQLInputObjectType({
      name: `${t.name}_inc_input`,
      fields: () => Object.fromEntries((numeric.length ? numeric : t.columns.slice(0, 1)).map((col) => [col.name, { type: colScalar(t, col) }])),
    });
    T.pkColumns = new g.GraphQLInputObjectType({ name: `${t.name}_pk_columns_input`, fields: () => pkArgs(t) });
    T.mutationResponse = new g.GraphQLObjectType({
      name: `${t.name}_mutation_response`,
      fields: () => ({ affected_rows: { type: nn(g.GraphQLInt) }, returning: { type: nn(list(nn(T.object))) } }),
    });
  }

  const aggregateOf = (t) => new g.GraphQLObjectType({
    name: `${t.name}_aggregate`,
    fields: () => ({
      aggregate: {
        type: new g.GraphQLObjectType({ name: `${t.name}_aggregate_fields`, fields: { count: { type: nn(g.GraphQLInt) } } }),
        resolve: (src) => ({ count: src.count }),
      },
      nodes: { type: nn(list(nn(types[t.name].object))), resolve: (src) => src.nodes() },
    }),
  });

  const queryFields = {};
  const mutationFields = {};
  for (const t of TABLES) {
    const T = types[t.name];
    const agg = aggregateOf(t);
    for (const root of [t.name, ...(t.alias || [])]) {
      queryFields[root] = {
        type: nn(list(nn(T.object))),
        args: listArgs(t),
        resolve: (_s, args, ctx) => ctx.store.select(t, { where: args.where, orderBy: args.order_by, limit: args.limit, offset: args.offset }),
      };
    }
    queryFields[`${t.name}_by_pk`] = { type: T.object, args: pkArgs(t), resolve: (_s, args, ctx) => ctx.store.byKey(t, args) || null };
    queryFields[`${t.name}_aggregate`] = {
      type: nn(agg),
      args: listArgs(t),
      resolve: (_s, args, ctx) => ({ count: ctx.store.count(t, args.where), nodes: () => ctx.store.select(t, { where: args.where, orderBy: args.order_by, limit: args.limit, offset: args.offset }) }),
    };
    if (t.write === 'none') continue;
    mutationFields[`insert_${t.name}`] = {
      type: T.mutationResponse,
      args: { objects: { type: nn(list(nn(T.insertInput))) }, on_conflict: { type: T.onConflict } },
      resolve: (_s, args, ctx) => {
        const rows = args.objects.map((o) => ctx.store.insert(t, o, args.on_conflict)).filter(Boolean);
        return { affected_rows: rows.length, returning: rows };
      },
    };
    mutationFields[`insert_${t.name}_one`] = {
      type: T.object,
      args: { object: { type: nn(T.insertInput) }, on_conflict: { type: T.onConflict } },
      resolve: (_s, args, ctx) => ctx.store.insert(t, args.object, args.on_conflict),
    };
    mutationFields[`update_${t.name}`] = {
      type: T.mutationResponse,
      args: { where: { type: nn(T.boolExp) }, _set: { type: T.setInput }, _inc: { type: T.incInput } },
      resolve: (_s, args, ctx) => {
        const rows = ctx.store.update(t, ctx.store.writableRows(t, args.where), args._set, args._inc);
        return { affected_rows: rows.length, returning: rows };
      },
    };
    mutationFields[`update_${t.name}_by_pk`] = {
      type: T.object,
      args: { pk_columns: { type: nn(T.pkColumns) }, _set: { type: T.setInput }, _inc: { type: T.incInput } },
      // A row that does not exist, or is not the caller's, answers null.
      resolve: (_s, args, ctx) => {
        const row = ctx.store.byKey(t, args.pk_columns, { writable: true });
        return row ? ctx.store.update(t, [row], args._set, args._inc)[0] : null;
      },
    };
    mutationFields[`delete_${t.name}`] = {
      type: T.mutationResponse,
      args: { where: { type: nn(T.boolExp) } },
      resolve: (_s, args, ctx) => {
        const rows = ctx.store.remove(t, ctx.store.writableRows(t, args.where));
        return { affected_rows: rows.length, returning: rows };
      },
    };
    mutationFields[`delete_${t.name}_by_pk`] = {
      type: T.object,
      args: pkArgs(t),
      resolve: (_s, args, ctx) => {
        const row = ctx.store.byKey(t, args, { writable: true });
        return row ? ctx.store.remove(t, [row])[0] : null;
      },
    };
  }
  return new g.GraphQLSchema({
    query: new g.GraphQLObjectType({ name: 'query_root', fields: queryFields }),
    mutation: new g.GraphQLObjectType({ name: 'mutation_root', fields: mutationFields }),
    types: Object.values(SCALARS),
    // The engine's response cache hint; accepted and ignored here.
    directives: [...g.specifiedDirectives, new g.GraphQLDirective({
      name: 'cached', locations: [g.DirectiveLocation.QUERY],
      args: { ttl: { type: g.GraphQLInt, defaultValue: 60 }, refresh: { type: g.GraphQLBoolean, defaultValue: false } },
    })],
  });
}

// The standard rule, except that the scalar kinds of one column family (json and jsonb, Int and
// bigint, float8 and numeric, timestamptz and timestamp) stand for each other.
function lenientVariablesRule(context) {
  let defs = Object.create(null);
  const same = (a, b) => {
    if (g.isNonNullType(b)) {
      if (!g.isNonNullType(a)) return false;
      return same(a.ofType, b.ofType);
    }
    if (g.isNonNullType(a)) return same(a.ofType, b);
    if (g.isListType(b)) return g.isListType(a) && same(a.ofType, b.ofType);
    if (g.isListType(a)) return false;
    return a.name === b.name || (FAMILY[a.name] && FAMILY[a.name] === FAMILY[b.name]);
  };
  return {
    OperationDefinition: {
      enter() { defs = Object.create(null); },
      leave(operation) {
        for (const { node, type, defaultValue } of context.getRecursiveVariableUsages(operation)) {
          const def = defs[node.name.value];
          if (!def || !type) continue;
          const varType = g.typeFromAST(context.getSchema(), def.type);
          if (!varType) continue;
          let location = type;
          if (g.isNonNullType(type) && !g.isNonNullType(varType)) {
            const hasDefault = (def.defaultValue && def.defaultValue.kind !== g.Kind.NULL) || defaultValue !== undefined;
            if (!hasDefault) {
              context.reportError(new g.GraphQLError(`Variable "$${node.name.value}" of type "${g.print(def.type)}" used in position expecting type "${type}".`, { nodes: [def, node] }));
              continue;
            }
            location = type.ofType;
          }
          if (!same(varType, location)) {
            context.reportError(new g.GraphQLError(`Variable "$${node.name.value}" of type "${g.print(def.type)}" used in position expecting type "${type}".`, { nodes: [def, node] }));
          }
        }
      },
    },
    VariableDefinition(node) { defs[node.variable.name.value] = node; },
  };
}
const RULES = g.specifiedRules.filter((r) => r !== g.VariablesInAllowedPositionRule).concat([lenientVariablesRule]);

// Limits on one query document, checked before validation (whose overlap check grows with the
// square of the fields) and before any resolver runs. The cost of a field is the number of
// times it may be resolved, taking each enclosing list as ten rows. The application's own
// documents stay far below: its deepest selection is four levels with three lists (shows,
// their timeline rows, their frames: a cost of about 10,000 for the show download), it uses
// two aliases, and its largest document (the launch check) selects about a hundred fields.
const LIMITS = { tokens: 20000, depth: 12, aliases: 100, fields: 2000, cost: 100000 };
const ROWS_PER_LIST = 10;
// Texts above this size are not kept among the prepared documents.
const PREPARED_TEXT_LIMIT = 64 * 1024;

function returnsList(type) {
  let t = type;
  if (g.isNonNullType(t)) t = t.ofType;
  return g.isListType(t);
}

// What the operations of `document` ask for ({fields, aliases, depth, cost}) and, as `breach`,
// the first limit they pass as an error message (null when within all).
// Fragments are followed where they are spread (a spread of an unknown or cyclic fragment, and
// a field the schema lacks, are left to validation), and the walk stops at the first limit
// passed, so it takes at most LIMITS.fields steps however the fragments multiply.
function measureDocument(schema, document) {
  const fragments = Object.create(null);
  for (const d of document.definitions) if (d.kind === g.Kind.FRAGMENT_DEFINITION) fragments[d.name.value] = d;
  let aliases = 0;
  let fields = 0;
  let cost = 0;
  let deepest = 1;
  const walk = (selectionSet, parentType, depth, weight, spreading) => {
    deepest = Math.max(deepest, depth);
    for (const sel of selectionSet.selections) {
      if (sel.kind === g.Kind.FIELD) {
        fields++;
        if (sel.alias) aliases++;
        cost += weight;
        if (fields > LIMITS.fields) return `the query selects more than ${LIMITS.fields} fields`;
        if (aliases > LIMITS.aliases) return `the query has more than ${LIMITS.aliases} aliases`;
        if (cost > LIMITS.cost) return `the query costs more than ${LIMITS.cost} (each list counted as ${ROWS_PER_LIST} rows)`;
        if (!sel.selectionSet) continue;
        if (depth + 1 > LIMITS.depth) return `the query is nested deeper than ${LIMITS.depth} levels`;
        const def = parentType && g.isObjectType(parentType) ? parentType.getFields()[sel.name.value] : undefined;
        const r = walk(sel.selectionSet, def ? g.getNamedType(def.type) : undefined, depth + 1,
          def && returnsList(def.type) ? weight * ROWS_PER_LIST : weight, spreading);
        if (r) return r;
      } else if (sel.kind === g.Kind.INLINE_FRAGMENT) {
        const type = sel.typeCondition ? schema.getType(sel.typeCondition.name.value) : parentType;
        const r = walk(sel.selectionSet, type, depth, weight, spreading);
        if (r) return r;
      } else if (sel.kind === g.Kind.FRAGMENT_SPREAD) {
        const name = sel.name.value;
        const f = fragments[name];
        if (!f || spreading.has(name)) continue;
        spreading.add(name);
        const r = walk(f.selectionSet, schema.getType(f.typeCondition.name.value), depth, weight, spreading);
        spreading.delete(name);
        if (r) return r;
      }
    }
    return null;
  };
  let breach = null;
  for (const d of document.definitions) {
    if (breach || d.kind !== g.Kind.OPERATION_DEFINITION) continue;
    const root = d.operation === 'mutation' ? schema.getMutationType() : d.operation === 'query' ? schema.getQueryType() : undefined;
    breach = walk(d.selectionSet, root, 1, 1, new Set());
  }
  return { breach, fields, aliases, depth: deepest, cost };
}

function errorBody(message, code, path = '$') {
  return { errors: [{ message, extensions: { path, code } }] };
}

class GraphqlService {
  constructor({ data, auth, signer, options }) {
    Object.assign(this, { data, auth, signer, options });
    this.db = data.db;
    this.clock = data.clock;
    this.schema = buildSchema();
    this.prepared = new Map();
    this.db.run('PRAGMA case_sensitive_like = ON');
  }

  // Who is asking: {uid} or {error: body}.
  identify(req) {
    const token = bearerToken(req);
    if (!token) return { error: errorBody("Missing 'Authorization' or 'Cookie' header in JWT authentication mode", 'invalid-headers') };
    let sub = null;
    try { sub = JSON.parse(Buffer.from(token.split('.')[1] || '', 'base64url').toString('utf8')).sub; } catch { sub = null; }
    const v = this.signer.verify(token, { revokedBefore: this.auth.revokedBeforeFor(sub) });
    if (v.error) return { error: errorBody(`Could not verify JWT: ${v.error}`, 'invalid-jwt') };
    const claims = v.payload[this.options.claimsNamespace];
    if (!claims || typeof claims !== 'object') {
      return { error: errorBody(`JWT claims key: '${this.options.claimsNamespace}' not found`, 'jwt-invalid-claims') };
    }
    const uid = claims['x-hasura-user-id'];
    if (typeof uid !== 'string' || uid !== v.payload.sub) {
      return { error: errorBody('JWT claim x-hasura-user-id does not match the token subject', 'jwt-invalid-claims') };
    }
    const role = req.headers['x-hasura-role'];
    const allowed = Array.isArray(claims['x-hasura-allowed-roles']) ? claims['x-hasura-allowed-roles'] : [];
    if (role && (role !== 'user' || !allowed.includes(role))) {
      return { error: errorBody('Your requested role is not in allowed roles', 'access-denied') };
    }
    if (!this.auth.account(uid)) return { error: errorBody('Could not verify JWT: the user no longer exists', 'invalid-jwt') };
    return { uid };
  }

  async handle(req, res) {
    const raw = await readBody(req);
    if (req.method !== 'POST') return sendJson(res, 405, errorBody('only POST is supported', 'not-supported'));
    const who = this.identify(req);
    if (who.error) return sendJson(res, 200, who.error);
    let body;
    try { body = JSON.parse(raw.toString('utf8')); } catch { body = null; }
    if (!body || typeof body !== 'object' || typeof body.query !== 'string') {
      return sendJson(res, 200, errorBody('the request body must be a JSON object with a "query" text', 'parse-failed'));
    }
    const { variables, operationName } = body;
    if (variables !== undefined && variables !== null && (typeof variables !== 'object' || Array.isArray(variables))) {
      return sendJson(res, 400, errorBody('"variables" must be a JSON object', 'parse-failed', '$.variables'));
    }
    if (operationName !== undefined && operationName !== null && typeof operationName !== 'string') {
      return sendJson(res, 400, errorBody('"operationName" must be a text', 'parse-failed', '$.operationName'));
    }
    return sendJson(res, 200, this.run(who.uid, body.query, body.variables, body.operationName));
  }

  // A query text parsed and validated once: the schema never changes, so the outcome of both
  // depends on the text alone. Clients send the same few documents with new variables, and
  // validation costs more than running a small mutation.
  prepare(query) {
    const cached = this.prepared.get(query);
    if (cached) return cached;
    let prepared;
    try {
      const document = g.parse(query, { maxTokens: LIMITS.tokens });
      const { breach } = measureDocument(this.schema, document);
      if (breach) return { error: errorBody(`${breach}; the query was refused`, 'validation-failed') };
      const invalid = g.validate(this.schema, document, RULES);
      prepared = invalid.length
        ? { error: { errors: invalid.map((e) => ({ message: e.message, extensions: { path: '$', code: 'validation-failed' } })) } }
        : { document };
    } catch (e) {
      prepared = { error: errorBody(e.message, 'validation-failed') };
    }
    if (query.length > PREPARED_TEXT_LIMIT) return prepared;
    if (this.prepared.size >= 500) this.prepared.delete(this.prepared.keys().next().value);
    this.prepared.set(query, prepared);
    return prepared;
  }

  run(uid, query, variables, operationName) {
    const prepared = this.prepare(query);
    if (prepared.error) return prepared.error;
    const { document } = prepared;
    const op = g.getOperationAST(document, operationName || undefined);
    if (!op) return errorBody('the operation to run could not be chosen', 'validation-failed');
    const ctx = { uid, db: this.db };
    ctx.store = new Store(this.db, ctx, this.clock);
    const exec = () => g.execute({ schema: this.schema, document, variableValues: variables || {}, operationName: operationName || undefined, contextValue: ctx });

    let result;
    if (op.operation === 'mutation') {
      // One transaction for the whole request: any error undoes every field of it.
      try {
        result = this.db.transaction(() => {
          const r = exec();
          if (r.errors && r.errors.length) throw Object.assign(new Error('rollback'), { result: r });
          return r;
        });
      } catch (e) {
        if (!e.result) throw e;
        result = e.result;
      }
    } else {
      result = exec();
    }
    if (result.errors && result.errors.length) {
      return {
        errors: result.errors.map((e) => {
          const orig = e.originalError;
          if (orig instanceof EngineError) {
            return { message: orig.message, extensions: { path: `$.selectionSet.${(e.path || []).join('.')}`, code: orig.code } };
          }
          if (orig && !(orig instanceof TypeError) && !(orig instanceof g.GraphQLError)) {
            process.stderr.write(`local-cloud: GraphQL resolver failed: ${orig.stack || orig.message}\n`);
            return { message: 'database query error', extensions: { path: '$', code: 'unexpected' } };
          }
          return { message: e.message, extensions: { path: '$', code: 'validation-failed' } };
        }),
      };
    }
    return { data: result.data };
  }
}

module.exports = { GraphqlService, buildSchema, measureDocument, LIMITS };
