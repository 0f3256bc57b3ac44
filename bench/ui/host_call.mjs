// Run by hand: node bench/ui/host_call.mjs [build/norvi] [calls]
// In the real host under Xvfb: the round trip of one call from the page, calls sent one after
// another as the continuous document sends its batches. For a synchronous command that answers
// at once, for load_card_bodies of 8 cards, and for an asynchronous command; each while the page
// is idle and while it draws a new frame all the time.
// Each round trip is split where the page can see it: from the call to the message leaving the
// page, from there to the answer's message arriving, and from there to the caller's promise.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { appPage, launchNorvi, ok } from '../../tests/e2e/harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const calls = Number(process.argv[3] ?? 200);

/** Wraps the page's channel transport once, noting when each message leaves and arrives. */
const watchTransport = (page) =>
  page.evaluate(() => {
    const transport = window.qt?.webChannelTransport;
    if (!transport || window.__hops) return;
    window.__hops = { sent: 0, arrived: 0 };
    const send = transport.send.bind(transport);
    transport.send = (message) => {
      window.__hops.sent = performance.now();
      send(message);
    };
    const handler = transport.onmessage;
    transport.onmessage = (message) => {
      window.__hops.arrived = performance.now();
      handler(message);
    };
  });

/** Median and 90th percentile of the round trip and of its hops, in ms. */
const measure = (page, command, args, n, drawing) =>
  page.evaluate(
    async (c, a, count, draw) => {
      // While drawing, a layer over the whole window changes its colour in every frame, so that
      // the host has a full frame to present each time.
      const layer = document.createElement('div');
      if (draw) {
        layer.style.cssText = 'position:fixed;inset:0;z-index:99999;opacity:0.5;animation:norvi-bench-flash 0.5s linear infinite alternate';
        const style = document.createElement('style');
        style.textContent = '@keyframes norvi-bench-flash { from { background: #fff } to { background: #246 } }';
        layer.append(style);
      }
      document.body.append(layer);
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const rows = [];
      for (let i = 0; i < count; i += 1) {
        const started = performance.now();
        await window.__norvi.invoke(c, a).catch(() => null);
        const done = performance.now();
        const { sent, arrived } = window.__hops;
        rows.push({ whole: done - started, out: sent - started, native: arrived - sent, back: done - arrived });
      }
      layer.remove();
      const at = (key, q) => {
        const sorted = rows.map((r) => r[key]).sort((x, y) => x - y);
        return +sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * q))].toFixed(2);
      };
      const figures = {};
      const mean = (key) => +(rows.reduce((sum, r) => sum + r[key], 0) / rows.length).toFixed(2);
      for (const key of ['whole', 'out', 'native', 'back']) figures[key] = { mean: mean(key), median: at(key, 0.5), p90: at(key, 0.9) };
      return figures;
    },
    command,
    args,
    n,
    drawing,
  );

const app = await launchNorvi(binary);
const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-call-'));
try {
  const page = await appPage(app.browser);
  await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
  await ok(page, 'create_project', { parent, name: 'Bench', template: null });
  const state = await ok(page, 'create_board', { name: 'Calls', role: 'story' });
  const board = state.project.boards.find((b) => b.name === 'Calls');
  const wanted = Array.from({ length: 8 }, (_, i) => ({
    title: `Scene ${i + 1}`,
    column: board.columns[0].id,
    bodyMarkdown: `Scene ${i + 1} opens on the harbour wall.\n\nShe counts the lamps along the quay and waits.`,
    fieldValues: {},
  }));
  await ok(page, 'apply_generated_board', { board: board.id, cards: wanted, gapsMarkdown: null });
  const cards = (await ok(page, 'workspace_state')).project.boards.find((b) => b.id === board.id).columns[0].placements.map((p) => p.card);
  await watchTransport(page);

  const cases = [
    ['constant (sync)', 'search_index_status', {}],
    ['load_card_bodies x8 (sync)', 'load_card_bodies', { cards }],
    ['unknown command', 'no_such_command', {}],
    ['flush_telemetry (async)', 'flush_telemetry', {}],
  ];
  for (const drawing of [false, true]) {
    for (const [name, command, args] of cases) {
      await measure(page, command, args, 20, drawing);
      const f = await measure(page, command, args, calls, drawing);
      const cell = ({ mean, median, p90 }) => `mean ${mean.toFixed(2).padStart(5)} median ${median.toFixed(2).padStart(5)} p90 ${p90.toFixed(2).padStart(5)}`;
      console.log(
        `${(drawing ? 'drawing ' : 'idle    ') + name.padEnd(28)} round trip ${cell(f.whole)} | to the channel ${f.out.mean.toFixed(2)} | through the host ${f.native.mean.toFixed(2)} | to the caller ${f.back.mean.toFixed(2)}`,
      );
    }
  }
} finally {
  await app.browser.disconnect().catch(() => {});
  await app.stop();
  rmSync(parent, { recursive: true, force: true });
}
