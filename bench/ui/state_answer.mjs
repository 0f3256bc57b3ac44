// Run by hand: node bench/ui/state_answer.mjs [build/norvi] [card counts, default 50,5000,20000] [rounds]
// In the real host under Xvfb: a one-card change answered with the whole workspace state, from
// the call to the kanban board redrawn, beside the page's own JSON.parse of the same answer, in
// the same page. The change is the undo of a one-card title edit, asked with Ctrl+Z on the board
// as the author does: the native step, the answer reaching the page, the page taking it up and
// the board drawing the tile anew. Timed in the page from the key's arrival to the frame after
// the tile shows the title again.
//
// The earlier paths, for comparison: NORVI_ANSWER_CARD_FORMS=off writes every card of every
// answer afresh, and "--whole" has the page ask for every answer through the web channel's text
// (the host's invoke) instead of reading large ones by token.
//
// With "--phases" the rounds are also cut into their parts, as medians: the key to the call
// sent, the native side's answer (the call to its reply reaching the page), the reading of a
// handed answer's bytes, the page's JSON.parse of them, and the rest (the state taken up and the
// board drawn).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { answerFirstRunQuestions, appPage, launchNorvi, ok } from '../../tests/e2e/harness.mjs';
import { makeBoard } from './boards.mjs';

const flags = process.argv.slice(2).filter((a) => a.startsWith('--'));
const [binaryArg, countsArg, roundsArg] = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const binary = resolve(binaryArg ?? 'build/norvi');
const counts = (countsArg ?? '50,5000,20000').split(',').map(Number);
const rounds = Number(roundsArg ?? 7);
const whole = flags.includes('--whole');
const phased = flags.includes('--phases');

// About 250 words: a card's excerpt and summary as a long project has them.
const text = (n) =>
  Array.from({ length: 12 }, (_, i) => `Scene ${n}, part ${i + 1}: the tide is out and the boats lean in the mud while she counts the lamps along the quay.`).join(' ');

/** The page asks through invoke only, as before large answers went by token. */
const wholeAnswers = (page) =>
  page.evaluate(async () => {
    const host = await window.__norviHost;
    host.call = undefined;
  });

/** Notes, in window.__phases, when the round's call goes and is answered, its bytes read and parsed. */
const notePhases = (page) =>
  page.evaluate(async () => {
    const host = await window.__norviHost;
    const note = (name) => window.__phases && (window.__phases[name] ??= performance.now());
    const wrap = (send) => (command, args, answer) => {
      if (command === 'undo_project') note('sent');
      send.call(host, command, args, (text) => {
        if (command === 'undo_project') note('answered');
        answer(text);
      });
    };
    if (host.call) host.call = wrap(host.call);
    host.invoke = wrap(host.invoke);
    const open = XMLHttpRequest.prototype.send;
    XMLHttpRequest.prototype.send = function (...args) {
      note('fetching');
      this.addEventListener('readystatechange', () => this.readyState === 4 && note('fetched'));
      return open.apply(this, args);
    };
    const parse = JSON.parse;
    JSON.parse = (text, ...rest) => {
      if (typeof text !== 'string' || text.length < 100000) return parse(text, ...rest);
      note('parsing');
      const value = parse(text, ...rest);
      note('parsed');
      return value;
    };
  });

/** Milliseconds from Ctrl+Z reaching the page to the frame after the tile shows `title`. */
async function timedUndo(page, card, title) {
  const drawn = page.evaluate(
    (id, wanted) =>
      new Promise((resolveTime) => {
        window.__ctrlZ = 0;
        const tile = () => document.querySelector(`[data-card-id="${id}"]`);
        const check = () => {
          if (!tile()?.textContent?.includes(wanted) || tile().textContent.includes(`${wanted} edited`)) return false;
          observer.disconnect();
          const shown = performance.now();
          requestAnimationFrame(() => {
            const phases = window.__phases;
            const drawn = performance.now();
            window.__phases = null;
            resolveTime({ ms: drawn - window.__ctrlZ, phases: { ...phases, shown, drawn, key: window.__ctrlZ } });
          });
          return true;
        };
        window.__phases = {};
        const observer = new MutationObserver(check);
        observer.observe(document.body, { subtree: true, childList: true, characterData: true });
      }),
    card,
    title,
  );
  await page.keyboard.down('Control');
  await page.keyboard.press('z');
  await page.keyboard.up('Control');
  return drawn;
}

/** The page's own JSON.parse of the state's answer text (median of five), and its size. */
const parseTime = (page) =>
  page.evaluate(async () => {
    const host = await window.__norviHost;
    const envelope = await new Promise((r) => host.invoke('workspace_state', '{}', r));
    const answer = envelope.slice('{"ok":true,"value":'.length, -1);
    const times = [];
    for (let i = 0; i < 5; i += 1) {
      const started = performance.now();
      JSON.parse(answer);
      times.push(performance.now() - started);
    }
    return { ms: times.sort((a, b) => a - b)[2], bytes: new TextEncoder().encode(answer).length };
  });

const middle = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const count of counts) {
  const app = await launchNorvi(binary);
  const parent = mkdtempSync(join(tmpdir(), 'norvi-bench-state-'));
  try {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await answerFirstRunQuestions(page);
    // The moment Ctrl+Z reaches the page, noted before the page's own handlers see it.
    await page.evaluateOnNewDocument(() =>
      window.addEventListener('keydown', (e) => e.ctrlKey && e.key === 'z' && (window.__ctrlZ = performance.now()), true),
    );
    await ok(page, 'create_project', { parent, name: 'Bench', template: null });
    const { board, placed: [first] } = await makeBoard(page, 'Big', count, text);
    const sessions = { sessions: { [board.id]: { boardDisplayMode: 'board' } }, lastSelection: { kind: 'board', id: board.id } };
    await ok(page, 'set_board_sessions', { sessions });
    await page.reload();
    await page.waitForSelector(`[data-card-id="${first}"]`, { timeout: 600000 });
    if (whole) await wholeAnswers(page);
    if (phased) await notePhases(page);
    const times = [];
    const parts = [];
    for (let round = 0; round < rounds; round += 1) {
      // The edit, untimed, taken up by the window as another window's change would be.
      await ok(page, 'update_card', { card: first, title: `Scene 1 edited ${round}`, body: text(1), fields: {} });
      await page.evaluate(() => window.__norvi.emit('workspace-refresh'));
      await page.waitForFunction((id, r) => document.querySelector(`[data-card-id="${id}"]`)?.textContent?.includes(`Scene 1 edited ${r}`), { timeout: 600000 }, first, round);
      const { ms, phases } = await timedUndo(page, first, 'Scene 1');
      times.push(ms);
      parts.push(phases);
    }
    const parse = await parseTime(page);
    const undo = middle(times.slice(1));
    console.log(
      `${String(count).padStart(6)} cards  answer ${(parse.bytes / 1e6).toFixed(2)} MB  ` +
        `call to board redrawn ${undo.toFixed(1)} ms (median of ${rounds - 1})  page JSON.parse ${parse.ms.toFixed(1)} ms  ratio ${(undo / parse.ms).toFixed(2)}x` +
        `${whole ? '  [whole answers through the channel]' : ''}${process.env.NORVI_ANSWER_CARD_FORMS === 'off' ? '  [card forms off]' : ''}`,
    );
    if (phased) {
      const span = (from, to) => {
        const spans = parts.slice(1).filter((p) => p[from] !== undefined && p[to] !== undefined).map((p) => p[to] - p[from]);
        return spans.length ? middle(spans).toFixed(1) : '-';
      };
      const read = parts[1]?.fetching !== undefined;
      console.log(
        `        key to call ${span('key', 'sent')}  native answer ${span('sent', 'answered')}` +
          (read ? `  to reading ${span('answered', 'fetching')}  reading ${span('fetching', 'fetched')}` : '') +
          `  to parse ${span(read ? 'fetched' : 'answered', 'parsing')}  parse ${span('parsing', 'parsed')}` +
          `  state taken up and tile shown ${span('parsed', 'shown')}  to the frame ${span('shown', 'drawn')}`,
      );
    }
  } finally {
    await app.browser.disconnect().catch(() => {});
    await app.stop();
    rmSync(parent, { recursive: true, force: true });
  }
}
