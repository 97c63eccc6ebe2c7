#!/usr/bin/env node
'use strict';
// Points the application's deployment settings (the [cloud] group of its preference file) at a
// cloud: the local cloud's base address, or the [cloud] group of another INI file. Every other
// group and key of the file is left as it is. With a base address the internet reachability
// check ([General] connectivity-check-host/-port) is pointed at the local cloud too, so the
// application counts as online inside a namespace that has only loopback. From another file
// (another installation's preferences) the check comes along when that file names it, so a
// second installation on a local cloud is online as the first one is.
//
//   node write-settings.js --ini PREFERENCES.ini --base-url http://127.0.0.1:N
//   node write-settings.js --ini PREFERENCES.ini --from CLOUD_SETTINGS.ini
//
// --engine-loopback on|off (either form) says whether the Art-Net engine may take a loopback
// address as its network: on for a run in a namespace with only loopback, where a stand-in node
// (scripts/fake-node.py) answers; off for any other run, so a preference file shared with an
// isolated run keeps the engine on the real network.

const fs = require('fs');
const path = require('path');

// The services under the local cloud's base address, by setting name.
function localCloudKeys(baseUrl, projectId = 'kelvora-local') {
  return {
    apiKey: 'local-cloud',
    projectId,
    storageBucket: `${projectId}.appspot.com`,
    authDomain: `${projectId}.local`,
    authUrl: `${baseUrl}/identitytoolkit`,
    secureTokenUrl: `${baseUrl}/securetoken`,
    firestoreUrl: `${baseUrl}/firestore`,
    storageUrl: `${baseUrl}/storage`,
    graphqlUrl: `${baseUrl}/v1/graphql`,
    userApiUrl: `${baseUrl}/api`,
    functionsUrl: `${baseUrl}/functions`,
    firmwareUrl: `${baseUrl}/api`,
    claimsNamespace: 'https://hasura.io/jwt/claims',
  };
}

// Lines of an INI file grouped by section; the lines before the first header have section null.
function parseIni(text) {
  const sections = [{ name: null, lines: [] }];
  for (const line of text.split(/\r?\n/)) {
    const m = /^\s*\[([^\]]*)\]\s*$/.exec(line);
    if (m) sections.push({ name: m[1], lines: [] });
    else sections[sections.length - 1].lines.push(line);
  }
  return sections;
}

function keyOf(line) {
  const m = /^\s*([^=;#][^=]*?)\s*=/.exec(line);
  return m ? m[1] : null;
}

function readGroup(text, group) {
  const out = {};
  for (const s of parseIni(text)) {
    if (s.name !== group) continue;
    for (const line of s.lines) {
      const k = keyOf(line);
      if (k !== null) out[k] = line.slice(line.indexOf('=') + 1).trim();
    }
  }
  return out;
}

function setGroup(text, group, values) {
  const sections = parseIni(text);
  let section = sections.find((s) => s.name === group);
  if (!section) {
    section = { name: group, lines: [] };
    sections.push(section);
  }
  // A value of null removes the key.
  const pending = new Map(Object.entries(values));
  section.lines = section.lines.flatMap((line) => {
    const k = keyOf(line);
    if (k !== null && pending.has(k)) {
      const v = pending.get(k);
      pending.delete(k);
      return v === null ? [] : [`${k}=${v}`];
    }
    return [line];
  });
  while (section.lines.length && section.lines[section.lines.length - 1].trim() === '') section.lines.pop();
  for (const [k, v] of pending) if (v !== null) section.lines.push(`${k}=${v}`);
  section.lines.push('');
  const out = [];
  for (const s of sections) {
    if (s.name !== null) out.push(`[${s.name}]`);
    out.push(...s.lines);
  }
  return out.join('\n').replace(/^\n+/, '');
}

// The engine's loopback preference. Turning it on also points the engine's socket at 127.0.0.1
// and its polls at the stand-in node's default address, unless the file already names them.
// Turning it off takes back exactly those two addresses, so a normal run after an isolated one
// on the same file reaches the real network again; addresses the user set stay.
const LOOPBACK_ADDRESSES = { 'engine-bind-address': '127.0.0.1', 'engine-broadcast-address': '127.0.0.2' };
function engineLoopback(text, on) {
  const general = readGroup(text, 'General');
  const values = { 'engine-allow-loopback': on ? 'true' : 'false' };
  const wasOn = general['engine-allow-loopback'] === 'true';
  for (const [key, address] of Object.entries(LOOPBACK_ADDRESSES)) {
    if (on && !general[key]) values[key] = address;
    if (!on && wasOn && general[key] === address) values[key] = null;
  }
  return setGroup(text, 'General', values);
}

function main(argv) {
  const opts = {};
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--ini') opts.ini = argv[++i];
    else if (a === '--base-url') opts.baseUrl = argv[++i];
    else if (a === '--from') opts.from = argv[++i];
    else if (a === '--project') opts.project = argv[++i];
    else if (a === '--engine-loopback') opts.engineLoopback = argv[++i];
    else throw new Error(`unknown argument ${a}`);
  }
  if (opts.engineLoopback !== undefined && !['on', 'off'].includes(opts.engineLoopback)) {
    throw new Error('--engine-loopback takes on or off');
  }
  if (!opts.ini || (!opts.baseUrl === !opts.from)) {
    throw new Error('usage: write-settings.js --ini FILE (--base-url URL | --from CLOUD_SETTINGS.ini)');
  }
  let values;
  let check = null;
  if (opts.from) {
    const fromText = fs.readFileSync(opts.from, 'utf8');
    const given = readGroup(fromText, 'cloud');
    const general = readGroup(fromText, 'General');
    if (general['connectivity-check-host'] !== undefined || general['connectivity-check-port'] !== undefined) {
      // A key the file leaves out goes back to the default (removed).
      check = {
        'connectivity-check-host': general['connectivity-check-host'] ?? null,
        'connectivity-check-port': general['connectivity-check-port'] ?? null,
      };
    }
    if (!Object.keys(given).length) throw new Error(`${opts.from} has no [cloud] group`);
    // Keys the file does not name go back to the application's defaults (an empty value), so
    // no address of an earlier local cloud is left behind.
    values = { ...Object.fromEntries(Object.keys(localCloudKeys('')).map((k) => [k, ''])), ...given };
  } else {
    values = localCloudKeys(opts.baseUrl, opts.project);
  }
  let text = fs.existsSync(opts.ini) ? fs.readFileSync(opts.ini, 'utf8') : '';
  text = setGroup(text, 'cloud', values);
  if (opts.baseUrl) {
    const port = new URL(opts.baseUrl).port;
    text = setGroup(text, 'General', { 'connectivity-check-host': '127.0.0.1', 'connectivity-check-port': port });
  } else if (check) {
    text = setGroup(text, 'General', check);
  }
  if (opts.engineLoopback !== undefined) text = engineLoopback(text, opts.engineLoopback === 'on');
  fs.mkdirSync(path.dirname(path.resolve(opts.ini)), { recursive: true });
  // The preference file is the user's own: owner-only, like the application writes it.
  const tmp = `${opts.ini}.${process.pid}.tmp`;
  fs.writeFileSync(tmp, text, { mode: 0o600 });
  fs.renameSync(tmp, opts.ini);
}

if (require.main === module) {
  try {
    main(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`write-settings: ${e.message}\n`);
    process.exit(2);
  }
}

module.exports = { localCloudKeys, setGroup, readGroup, engineLoopback };
