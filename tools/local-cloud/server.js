#!/usr/bin/env node
'use strict';
// Local stand-in for every cloud service the application uses, on 127.0.0.1 only:
// authentication (Identity Toolkit and Secure Token REST), the GraphQL API, the document store,
// file storage, the maker's REST API and cloud function, plus test-only /__admin endpoints.
//
//   node server.js [--port N] [--port-file FILE] [--data DIR] [--project ID]
//                  [--api-key KEY] [--delete-guard-word WORD] [--token-lifetime SECONDS] [--quiet]

const { createCloud } = require('./lib/cloud');

function parseArgs(argv) {
  const opts = {};
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const take = () => {
      if (i + 1 >= argv.length) { throw new Error(`missing value for ${a}`); }
      return argv[++i];
    };
    switch (a) {
      case '--port': opts.port = Number(take()); break;
      case '--port-file': opts.portFile = take(); break;
      case '--data': opts.dataDir = take(); break;
      case '--project': opts.projectId = take(); break;
      case '--api-key': opts.apiKey = take(); break;
      case '--delete-guard-word': opts.deleteGuardWord = take(); break;
      case '--token-lifetime': opts.tokenLifetimeSeconds = Number(take()); break;
      case '--quiet': opts.quiet = true; break;
      case '-h': case '--help':
        process.stdout.write('usage: node server.js [--port N] [--port-file FILE] [--data DIR] [--project ID] ' +
          '[--api-key KEY] [--delete-guard-word WORD] [--token-lifetime SECONDS] [--quiet]\n');
        process.exit(0);
        break;
      default: throw new Error(`unknown argument ${a}`);
    }
  }
  if (opts.port !== undefined && !(Number.isInteger(opts.port) && opts.port >= 0 && opts.port < 65536)) {
    throw new Error('--port takes a number from 0 to 65535');
  }
  return opts;
}

async function main() {
  let opts;
  try {
    opts = parseArgs(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`local-cloud: ${e.message}\n`);
    process.exit(2);
  }
  if (opts.deleteGuardWord === undefined && process.env.KELVORA_DELETE_GUARD_WORD) {
    opts.deleteGuardWord = process.env.KELVORA_DELETE_GUARD_WORD;
  }
  const cloud = await createCloud(opts);
  const { baseUrl } = await cloud.listen(opts.port ?? 0, opts.portFile);
  process.stdout.write(`local-cloud listening on ${baseUrl}\n`);

  let stopping = false;
  const stop = async (signal) => {
    if (stopping) return;
    stopping = true;
    try {
      await cloud.close();
    } catch (e) {
      process.stderr.write(`local-cloud: error while stopping: ${e.message}\n`);
    }
    if (!opts.quiet) process.stdout.write(`local-cloud stopped (${signal})\n`);
    process.exit(0);
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
  // The parent going away (a test crashing) must not leave the server behind.
  process.on('disconnect', () => stop('disconnect'));
}

main().catch((e) => {
  process.stderr.write(`local-cloud: ${e.stack || e.message}\n`);
  process.exit(1);
});
