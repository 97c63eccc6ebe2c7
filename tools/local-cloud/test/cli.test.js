'use strict';
// The server as scripts run it: port file, loopback address, data folder, SIGTERM.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const SERVER = path.join(__dirname, '..', 'server.js');

async function run(args) {
  const child = spawn(process.execPath, [SERVER, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { out += d; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited, output: () => out };
}

async function waitForFile(file, ms = 10000) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (fs.existsSync(file)) return JSON.parse(fs.readFileSync(file, 'utf8'));
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`no port file ${file}`);
}

test('command line: port file, data folder, clean stop', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'local-cloud-cli-'));
  try {
    const portFile = path.join(dir, 'port.json');
    const data = path.join(dir, 'data');
    const first = await run(['--port', '0', '--port-file', portFile, '--data', data]);
    const info = await waitForFile(portFile);
    assert.ok(info.port > 0);
    assert.equal(info.baseUrl, `http://127.0.0.1:${info.port}`);
    const up = await fetch(`${info.baseUrl}/identitytoolkit/v1/accounts:signUp?key=k`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ email: 'keep@example.com', password: 'secret123' }),
    });
    assert.equal(up.status, 200);
    first.child.kill('SIGTERM');
    const stopped = await first.exited;
    assert.equal(stopped.code, 0);
    assert.match(first.output(), new RegExp(`local-cloud listening on ${info.baseUrl}`));

    fs.rmSync(portFile);
    const second = await run(['--port', '0', '--port-file', portFile, '--data', data, '--quiet']);
    const info2 = await waitForFile(portFile);
    const signIn = await fetch(`${info2.baseUrl}/identitytoolkit/v1/accounts:signInWithPassword?key=k`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ email: 'keep@example.com', password: 'secret123' }),
    });
    assert.equal(signIn.status, 200);
    second.child.kill('SIGTERM');
    assert.equal((await second.exited).code, 0);

    const bad = await run(['--port', 'x']);
    assert.equal((await bad.exited).code, 2);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('write-settings points the [cloud] group at a cloud and keeps every other key', () => {
  const { setGroup, readGroup, localCloudKeys } = require('../write-settings');
  const before = '[General]\nuserId=abc\n\n[cloud]\napiKey=old\nwebsiteUrl=https://example.test\n\n[view]\nzoom=2\n';
  const after = setGroup(before, 'cloud', localCloudKeys('http://127.0.0.1:5000'));
  assert.equal(readGroup(after, 'General').userId, 'abc');
  assert.equal(readGroup(after, 'view').zoom, '2');
  const cloud = readGroup(after, 'cloud');
  assert.equal(cloud.apiKey, 'local-cloud');
  assert.equal(cloud.websiteUrl, 'https://example.test');
  assert.equal(cloud.graphqlUrl, 'http://127.0.0.1:5000/v1/graphql');
  assert.equal(cloud.authUrl, 'http://127.0.0.1:5000/identitytoolkit');
  assert.equal(readGroup(setGroup('', 'cloud', { a: '1' }), 'cloud').a, '1');
});

test('write-settings turns the engine loopback on for an isolated run and off for any other', () => {
  const { readGroup, engineLoopback } = require('../write-settings');
  const on = readGroup(engineLoopback('[General]\nuserId=abc\n', true), 'General');
  assert.deepEqual(
    [on['engine-allow-loopback'], on['engine-bind-address'], on['engine-broadcast-address'], on.userId],
    ['true', '127.0.0.1', '127.0.0.2', 'abc'],
  );
  // Addresses the file already names are the user's.
  const kept = readGroup(engineLoopback('[General]\nengine-broadcast-address=127.0.0.9\n', true), 'General');
  assert.equal(kept['engine-broadcast-address'], '127.0.0.9');
  const off = readGroup(engineLoopback('[General]\nengine-allow-loopback=true\n', false), 'General');
  assert.equal(off['engine-allow-loopback'], 'false');
  assert.equal(off['engine-bind-address'], undefined);
  // A normal run after an isolated one takes back the addresses the isolated run wrote, and
  // only those.
  const after = readGroup(engineLoopback(engineLoopback('[General]\nuserId=abc\n', true), false), 'General');
  assert.deepEqual(
    [after['engine-allow-loopback'], after['engine-bind-address'], after['engine-broadcast-address'], after.userId],
    ['false', undefined, undefined, 'abc'],
  );
  const mine = readGroup(
    engineLoopback('[General]\nengine-allow-loopback=true\nengine-bind-address=127.0.0.1\nengine-broadcast-address=127.0.0.9\n', false),
    'General',
  );
  assert.deepEqual([mine['engine-bind-address'], mine['engine-broadcast-address']], [undefined, '127.0.0.9']);
});

test('write-settings from another installation brings its reachability check along', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'write-settings-'));
  try {
    const script = path.join(__dirname, '..', 'write-settings.js');
    const { readGroup } = require('../write-settings');
    const first = path.join(dir, 'first.ini');
    const second = path.join(dir, 'second.ini');
    const { execFileSync } = require('child_process');
    execFileSync(process.execPath, [script, '--ini', first, '--base-url', 'http://127.0.0.1:4567']);
    fs.writeFileSync(second, '[General]\nuserId=mine\n');
    execFileSync(process.execPath, [script, '--ini', second, '--from', first]);
    const text = fs.readFileSync(second, 'utf8');
    assert.equal(readGroup(text, 'cloud').authUrl, 'http://127.0.0.1:4567/identitytoolkit');
    const general = readGroup(text, 'General');
    assert.deepEqual(
      [general['connectivity-check-host'], general['connectivity-check-port'], general.userId],
      ['127.0.0.1', '4567', 'mine'],
    );
    // A file that names no check leaves the second installation's own as it was.
    fs.writeFileSync(first, '[cloud]\napiKey=k\n');
    execFileSync(process.execPath, [script, '--ini', second, '--from', first]);
    assert.equal(readGroup(fs.readFileSync(second, 'utf8'), 'General')['connectivity-check-port'], '4567');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
