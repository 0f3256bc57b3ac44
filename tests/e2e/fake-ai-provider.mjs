// A fake AI provider for the end-to-end tests and page benchmarks: a real HTTP server on
// 127.0.0.1 that answers each chat request with the next scripted OpenAI-style event stream,
// piece by piece, and keeps the requests it received. The application reaches it as an
// OpenAI-compatible provider whose endpoint is the server's "/v1".
import { chmodSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const sse = (payload) => `data: ${typeof payload === 'string' ? payload : JSON.stringify(payload)}\n\n`;
const delta = (body) => ({ choices: [{ index: 0, delta: body }] });

/** The stream pieces of a reply made of these text pieces. */
export function textReply(pieces) {
  return [sse(delta({ role: 'assistant' })), ...pieces.map((text) => sse(delta({ content: text }))), sse({ choices: [{ index: 0, delta: {}, finish_reason: 'stop' }] }), sse('[DONE]')];
}

/** The stream pieces of a reply that calls one tool. */
export function toolReply(id, name, args) {
  return [
    sse(delta({ role: 'assistant' })),
    sse(delta({ tool_calls: [{ index: 0, id, type: 'function', function: { name, arguments: JSON.stringify(args) } }] })),
    sse({ choices: [{ index: 0, delta: {}, finish_reason: 'tool_calls' }] }),
    sse('[DONE]'),
  ];
}

/**
 * Starts the server. `answer({ pieces, gapMs, holdOpen })` queues a reply: its pieces are sent
 * `gapMs` apart; with `holdOpen` the reply then stays open until `release()` or `close()`. The
 * reply's `firstByteAt` is set when its first piece is written.
 */
export async function startFakeProvider() {
  const queue = [];
  const received = [];
  const held = new Set();
  const waiters = [];
  const responders = [];
  const server = createServer((request, response) => {
    let body = '';
    request.on('data', (chunk) => (body += chunk));
    request.on('end', async () => {
      let parsed = null;
      try {
        parsed = JSON.parse(body);
      } catch {}
      received.push({ method: request.method, path: request.url, body: parsed });
      for (const waiter of waiters.splice(0)) waiter();
      // A responder answers a request from what it asks (the story jobs' JSON requests); the
      // queue answers everything else.
      const next = responders.map((respond) => respond(parsed)).find(Boolean) ?? queue.shift();
      if (!next) {
        response.writeHead(500, { 'content-type': 'application/json' });
        response.end('{"error":{"message":"no scripted answer"}}');
        return;
      }
      if (next.delayMs) await new Promise((r) => setTimeout(r, next.delayMs));
      if ((next.status && next.status !== 200) || !next.pieces) {
        response.writeHead(next.status ?? 200, { 'content-type': 'application/json' });
        response.end(JSON.stringify(next.json ?? {}));
        return;
      }
      response.writeHead(200, { 'content-type': 'text/event-stream', 'cache-control': 'no-cache' });
      for (const [at, piece] of next.pieces.entries()) {
        if (at > 0 && next.gapMs) await new Promise((r) => setTimeout(r, next.gapMs));
        if (response.destroyed) return;
        // When the reply's first byte went out, on the clock the page's performance.timeOrigin keeps.
        if (at === 0) next.firstByteAt = performance.timeOrigin + performance.now();
        response.write(piece);
      }
      if (next.holdOpen) {
        held.add(response);
        response.on('close', () => held.delete(response));
        return;
      }
      response.end();
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    endpoint: `http://127.0.0.1:${port}/v1`,
    received,
    answer: (reply) => queue.push(reply),
    /** Adds a function that answers a request body with a reply, or with nothing to pass it on. */
    respond: (responder) => responders.push(responder),
    /** Waits until `count` requests have arrived. */
    requests: async (count, timeoutMs = 30000) => {
      const deadline = Date.now() + timeoutMs;
      while (received.length < count) {
        if (Date.now() > deadline) throw new Error(`the fake provider got ${received.length} of ${count} requests`);
        await new Promise((resolve) => {
          waiters.push(resolve);
          setTimeout(resolve, 200);
        });
      }
      return received;
    },
    release: () => {
      for (const response of held) response.end();
      held.clear();
    },
    close: () =>
      new Promise((resolve) => {
        for (const response of held) response.destroy();
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

/** Sets the fake provider up in the running application as an OpenAI-compatible provider with a key. */
export function providerConfig(fake, id = 'fake-local') {
  return { config: { id, kind: 'openAiCompatible', endpoint: fake.endpoint, model: 'gpt-4o-mini', hasKey: false }, key: 'sk-test-key' };
}

/**
 * A program that runs the given norvi in a D-Bus session of its own with an unlocked
 * gnome-keyring, so that the provider's key goes to a real Secret Service. The keyring's files
 * live in the run's own data folder (the harness gives each run its own home).
 */
export function inKeyringSession(binary) {
  const folder = mkdtempSync(join(tmpdir(), 'norvi-keyring-run-'));
  const wrapper = join(folder, 'norvi-in-keyring');
  writeFileSync(
    wrapper,
    `#!/bin/sh\nexec dbus-run-session -- sh -c 'printf norvi-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$0" "$@"' ${JSON.stringify(resolve(binary))} "$@"\n`,
  );
  chmodSync(wrapper, 0o755);
  return wrapper;
}
