#!/usr/bin/env node
'use strict';
// Writes the cloud deployment settings into Kelvora's preference file (a QSettings INI file)
// and leaves every other key as it is.
//   node scripts/cloud_settings.js PREFS --from FILE          the [cloud] group of FILE
//   node scripts/cloud_settings.js PREFS --local-cloud URL    the local cloud at URL
// With --local-cloud the internet reachability check is pointed at the local cloud as well
// ([General] connectivity-check-host/-port), so the application counts as online there.
const fs = require('fs');
const path = require('path');

function parseIni(text) {
  const sections = new Map();
  let current = 'General';
  sections.set(current, new Map());
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (!line || line.startsWith(';') || line.startsWith('#')) continue;
    const m = /^\[(.+)\]$/.exec(line);
    if (m) {
      current = m[1];
      if (!sections.has(current)) sections.set(current, new Map());
      continue;
    }
    const eq = line.indexOf('=');
    if (eq < 0) continue;
    sections.get(current).set(line.slice(0, eq).trim(), line.slice(eq + 1).trim());
  }
  return sections;
}

function quote(value) {
  return '"' + String(value).replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"';
}

function writeIni(file, sections) {
  let out = '';
  for (const [name, keys] of sections) {
    if (keys.size === 0) continue;
    out += `[${name}]\n`;
    for (const [k, v] of keys) out += `${k}=${v}\n`;
    out += '\n';
  }
  fs.mkdirSync(path.dirname(file), { recursive: true });
  const tmp = `${file}.tmp-${process.pid}`;
  fs.writeFileSync(tmp, out, { mode: 0o600 });
  fs.renameSync(tmp, file);
}

function main() {
  const [prefs, mode, arg] = process.argv.slice(2);
  if (!prefs || !mode || !arg) {
    process.stderr.write('usage: cloud_settings.js PREFS --from FILE | --local-cloud URL\n');
    process.exit(2);
  }
  const sections = fs.existsSync(prefs) ? parseIni(fs.readFileSync(prefs, 'utf8')) : new Map();
  if (!sections.has('General')) sections.set('General', new Map());
  const cloud = new Map();
  if (mode === '--from') {
    const given = parseIni(fs.readFileSync(arg, 'utf8')).get('cloud');
    if (!given || given.size === 0) {
      process.stderr.write(`${arg}: no [cloud] group\n`);
      process.exit(1);
    }
    for (const [k, v] of given) cloud.set(k, v);
  } else if (mode === '--local-cloud') {
    const base = arg.replace(/\/+$/, '');
    const settings = {
      apiKey: 'local-cloud-api-key',
      projectId: 'kelvora-local',
      storageBucket: 'kelvora-local.appspot.com',
      authUrl: `${base}/identitytoolkit`,
      secureTokenUrl: `${base}/securetoken`,
      firestoreUrl: `${base}/firestore`,
      storageUrl: `${base}/storage`,
      graphqlUrl: `${base}/v1/graphql`,
      userApiUrl: `${base}/api`,
      functionsUrl: `${base}/functions`,
      firmwareUrl: `${base}/api`,
      claimsNamespace: 'https://hasura.io/jwt/claims',
      // The local cloud's own default; a real deployment sets its own.
      deleteGuardWord: 'local-cloud-delete',
    };
    for (const [k, v] of Object.entries(settings)) cloud.set(k, quote(v));
    const port = new URL(base).port;
    sections.get('General').set('connectivity-check-host', '127.0.0.1');
    sections.get('General').set('connectivity-check-port', port);
  } else {
    process.stderr.write(`unknown mode ${mode}\n`);
    process.exit(2);
  }
  sections.set('cloud', cloud);
  writeIni(prefs, sections);
}

main();
