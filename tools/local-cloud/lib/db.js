'use strict';
// SQLite in WebAssembly (no native add-on). The database lives in memory; with a data folder it
// is loaded from and written back to "cloud.sqlite" there.

const fs = require('fs');
const path = require('path');
const initSqlJs = require('sql.js');

class Database {
  static async open(dataDir) {
    const SQL = await initSqlJs();
    const file = dataDir ? path.join(dataDir, 'cloud.sqlite') : null;
    let db;
    if (file && fs.existsSync(file)) db = new SQL.Database(fs.readFileSync(file));
    else db = new SQL.Database();
    db.run('PRAGMA foreign_keys = ON');
    return new Database(SQL, db, file);
  }

  constructor(SQL, db, file) {
    this.SQL = SQL;
    this.db = db;
    this.file = file;
    this.dirty = false;
    this._saveTimer = null;
    this._depth = 0;
    this._statements = new Map();
  }

  // A prepared statement per SQL text, kept for the next call: compiling costs more than
  // running the small statements every request makes. Writing the image out frees them all.
  _statement(sql) {
    let stmt = this._statements.get(sql);
    if (stmt) return stmt;
    stmt = this.db.prepare(sql);
    if (this._statements.size >= 300) {
      const [oldest, old] = this._statements.entries().next().value;
      old.free();
      this._statements.delete(oldest);
    }
    this._statements.set(sql, stmt);
    return stmt;
  }

  _freeStatements() {
    for (const stmt of this._statements.values()) stmt.free();
    this._statements.clear();
  }

  run(sql, params = []) {
    if (params.length === 0) {
      this.db.run(sql); // may hold several statements
    } else {
      const stmt = this._statement(sql);
      try {
        stmt.bind(params.map(bindable));
        stmt.step();
      } finally {
        stmt.reset();
      }
    }
    this._touched();
  }

  all(sql, params = []) {
    const stmt = this._statement(sql);
    try {
      stmt.bind(params.map(bindable));
      const rows = [];
      while (stmt.step()) rows.push(stmt.getAsObject());
      return rows;
    } finally {
      stmt.reset();
    }
  }

  get(sql, params = []) { return this.all(sql, params)[0]; }

  lastInsertId() { return this.get('SELECT last_insert_rowid() AS id').id; }

  changes() { return this.db.getRowsModified(); }

  // Runs fn inside a transaction (nested calls become save points); rolls back when it throws.
  transaction(fn) {
    const name = `sp${this._depth}`;
    this.db.run(this._depth === 0 ? 'BEGIN' : `SAVEPOINT ${name}`);
    this._depth++;
    try {
      const result = fn();
      this._depth--;
      this.db.run(this._depth === 0 ? 'COMMIT' : `RELEASE ${name}`);
      this._touched();
      return result;
    } catch (e) {
      this._depth--;
      this.db.run(this._depth === 0 ? 'ROLLBACK' : `ROLLBACK TO ${name}; RELEASE ${name}`);
      throw e;
    }
  }

  _touched() {
    if (!this.file || this._depth > 0) return;
    this.dirty = true;
    if (!this._saveTimer) {
      this._saveTimer = setTimeout(() => { this._saveTimer = null; this.save(); }, 100);
      this._saveTimer.unref();
    }
  }

  save() {
    if (!this.file || !this.dirty) return;
    const tmp = `${this.file}.tmp`;
    this._freeStatements();
    fs.writeFileSync(tmp, Buffer.from(this.db.export()));
    fs.renameSync(tmp, this.file);
    // Writing the image out resets the connection's pragmas.
    this.db.run('PRAGMA foreign_keys = ON');
    this.dirty = false;
  }

  close() {
    if (this._saveTimer) { clearTimeout(this._saveTimer); this._saveTimer = null; }
    this.save();
    this._freeStatements();
    this.db.close();
  }
}

function bindable(v) {
  if (v === undefined) return null;
  if (typeof v === 'boolean') return v ? 1 : 0;
  if (typeof v === 'bigint') return Number(v);
  return v;
}

module.exports = { Database };
