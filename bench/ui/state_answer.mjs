// Run by hand: node bench/ui/state_answer.mjs [build/norvi] [card counts, default 50,5000,20000] [rounds]
// In the real host under Xvfb: a one-card change answered with the whole workspace state, from
// the call to the kanban board redrawn, beside the page's own JSON.parse of the same answer, in
// the same page. Two changes are timed, each through the board as the author makes it: the
// native step, the answer reaching the page, the page taking it up and the board drawing the
// tile anew.
//   - "change": a card's face colour picked in the tile's context menu (the card file written, a
//     history step recorded), timed from the press on the colour to the frame after the tile
//     shows it;
//   - "undo": the undo of a one-card title edit, asked with Ctrl+Z on the board, timed from the
//     key's arrival to the frame after the tile shows the title again.
//
// The page keeps the cards of its answers, so a state answer names the cards it already holds
// instead of carrying them. The earlier paths, for comparison: NORVI_ANSWER_CARD_FORMS=off writes
// every card of every answer afresh, and "--whole" has the page ask for every answer whole through
// the web channel's text (the host's invoke), neither naming kept cards nor reading by token.
//
// With "--phases" the rounds are also cut into their parts, as medians: the press to the call
// sent, the native side's answer (the call to its reply reaching the page), the reading of a
// handed answer's bytes, the page's JSON.parse of them, and the rest (the state taken up and the
// board drawn).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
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
// "--mark=<file>": the file is written when the timed rounds begin and the rounds wait two
// seconds, so that a profiler attached meanwhile sees only them.
const mark = flags.find((f) => f.startsWith('--mark='))?.slice('--mark='.length);

// About 250 words: a card's excerpt and summary as a long project has them.
const text = (n) =>
  Array.from({ length: 12 }, (_, i) => `Scene ${n}, part ${i + 1}: the tide is out and the boats lean in the mud while she counts the lamps along the quay.`).join(' ');

/** The page asks through invoke only, as before large answers went by token. */
const wholeAnswers = (page) =>
  page.evaluate(async () => {
    const host = await window.__norviHost;
    host.call = undefined;
  });

// The commands whose rounds are timed.
const TIMED = ['undo_project', 'update_card_face_style'];

/** Notes, in window.__phases, when the round's call goes and is answered, its bytes read and parsed. */
const notePhases = (page) =>
  page.evaluate(async (timed) => {
    const host = await window.__norviHost;
    const note = (name) => window.__phases && (window.__phases[name] ??= performance.now());
    // The answer callback comes last (call also passes the number of the cards the page holds).
    const wrap = (send) => (command, ...rest) => {
      const answer = rest.pop();
      if (timed.includes(command)) note('sent');
      send.call(host, command, ...rest, (text) => {
        if (timed.includes(command)) note('answered');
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
    // The first parse after the answer arrived, or after its bytes were read when it was handed
    // by token (the token's own small envelope is not the answer), is the answer's own.
    JSON.parse = (text, ...rest) => {
      const phases = window.__phases;
      const handing = typeof text === 'string' && text.startsWith('{"ok":true,"fetch":');
      const awaited = phases && phases.parsing === undefined && (phases.fetching === undefined ? phases.answered : phases.fetched);
      if (typeof text !== 'string' || handing || awaited === undefined) return parse(text, ...rest);
      note('parsing');
      const value = parse(text, ...rest);
      note('parsed');
      return value;
    };
  }, TIMED);

/**
 * Milliseconds from the round's press (window.__pressed, noted by the page's first listener) to
 * the frame after the tile of `card` passes `shows(tile)`, once `press()` has been done.
 */
async function timedRound(page, card, shows, press) {
  // The watch is in place before the press goes, so that no press is missed or noted late.
  await page.evaluate(
    (id, test) => {
      const shows = new Function('tile', `return (${test})(tile);`);
      window.__pressed = 0;
      window.__phases = {};
      const tile = () => document.querySelector(`[data-card-id="${id}"]`);
      window.__round = new Promise((resolveTime) => {
        const check = () => {
          if (!tile() || !shows(tile())) return false;
          observer.disconnect();
          const shown = performance.now();
          requestAnimationFrame(() => {
            const phases = window.__phases;
            const drawn = performance.now();
            window.__phases = null;
            resolveTime({ ms: drawn - window.__pressed, phases: { ...phases, shown, drawn, key: window.__pressed } });
          });
          return true;
        };
        const observer = new MutationObserver(check);
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['style'] });
      });
    },
    card,
    shows.toString(),
  );
  await press();
  return page.evaluate(() => window.__round);
}

/** The undo of the round's title edit, asked with Ctrl+Z. */
const timedUndo = (page, card, title) =>
  timedRound(
    page,
    card,
    new Function('tile', `return tile.textContent.includes(${JSON.stringify(title)}) && !tile.textContent.includes(${JSON.stringify(`${title} edited`)});`),
    async () => {
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
    },
  );

/** The menu row (role menuitem) whose text is `label`, once the menu shows it. */
async function menuRow(page, label) {
  const handle = await page.waitForFunction(
    (text) => [...document.querySelectorAll('[role="menuitem"]')].find((row) => row.textContent.replace('›', '').trim() === text) ?? null,
    { timeout: 30000 },
    label,
  );
  return handle.asElement();
}

/** The card's face colour picked through the tile's context menu; timed from the press on the colour. */
async function timedFaceColour(page, card, colour) {
  const tile = await page.$(`[data-card-id="${card}"]`);
  await tile.scrollIntoView();
  const box = await tile.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + Math.min(12, box.height / 2), { button: 'right' });
  const submenu = await menuRow(page, 'Face color');
  await submenu.hover();
  const row = await menuRow(page, colour.name);
  const at = await row.boundingBox();
  const wanted = colour.background;
  return timedRound(
    page,
    card,
    new Function('tile', `return getComputedStyle(tile).backgroundColor === ${JSON.stringify(wanted)};`),
    () => page.mouse.click(at.x + at.width / 2, at.y + at.height / 2),
  );
}

// Two face colours the rounds take in turn, with the computed forms the tile shows them in.
const COLOURS = [
  { name: 'Rose', background: 'rgb(159, 18, 57)' },
  { name: 'Teal', background: 'rgb(17, 94, 89)' },
];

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
    // The moment the round's Ctrl+Z or mouse press reaches the page, noted before the page's own
    // handlers see it.
    await page.evaluateOnNewDocument(() => {
      const pressed = () => (window.__pressed = performance.now());
      window.addEventListener('keydown', (e) => e.ctrlKey && e.key === 'z' && pressed(), true);
      window.addEventListener('pointerdown', (e) => e.button === 0 && pressed(), true);
    });
    await ok(page, 'create_project', { parent, name: 'Bench', template: null });
    const { board, placed: [first] } = await makeBoard(page, 'Big', count, text);
    const sessions = { sessions: { [board.id]: { boardDisplayMode: 'board' } }, lastSelection: { kind: 'board', id: board.id } };
    await ok(page, 'set_board_sessions', { sessions });
    await page.reload();
    await page.waitForSelector(`[data-card-id="${first}"]`, { timeout: 600000 });
    // The page's network events are not reported to the benchmark: with them on, the web engine
    // copies every response body to the debugging connection as well (some 25 ms of a 7 MB
    // answer's reading), which the author's window never does.
    await page._client().send('Network.disable');
    if (whole) await wholeAnswers(page);
    if (phased) await notePhases(page);
    if (mark) {
      writeFileSync(mark, `${count}\n`);
      await new Promise((r) => setTimeout(r, 2000));
    }
    const rows = [];
    const changes = [];
    for (let round = 0; round < rounds; round += 1) changes.push(await timedFaceColour(page, first, COLOURS[round % 2]));
    rows.push({ name: 'change', rounds: changes });
    const undos = [];
    for (let round = 0; round < rounds; round += 1) {
      // The edit, untimed, taken up by the window as another window's change would be.
      await ok(page, 'update_card', { card: first, title: `Scene 1 edited ${round}`, body: text(1), fields: {} });
      await page.evaluate(() => window.__norvi.emit('workspace-refresh'));
      await page.waitForFunction((id, r) => document.querySelector(`[data-card-id="${id}"]`)?.textContent?.includes(`Scene 1 edited ${r}`), { timeout: 600000 }, first, round);
      undos.push(await timedUndo(page, first, 'Scene 1'));
    }
    rows.push({ name: 'undo', rounds: undos });
    const parse = await parseTime(page);
    for (const row of rows) {
      const took = middle(row.rounds.slice(1).map((r) => r.ms));
      console.log(
        `${String(count).padStart(6)} cards  ${row.name.padEnd(6)}  answer ${(parse.bytes / 1e6).toFixed(2)} MB  ` +
          `call to board redrawn ${took.toFixed(1)} ms (median of ${rounds - 1})  page JSON.parse ${parse.ms.toFixed(1)} ms  ratio ${(took / parse.ms).toFixed(2)}x` +
          `${whole ? '  [whole answers through the channel]' : ''}${process.env.NORVI_ANSWER_CARD_FORMS === 'off' ? '  [card forms off]' : ''}`,
      );
      if (!phased) continue;
      const parts = row.rounds.slice(1).map((r) => r.phases);
      const span = (from, to) => {
        const spans = parts.filter((p) => p[from] !== undefined && p[to] !== undefined).map((p) => p[to] - p[from]);
        return spans.length ? middle(spans).toFixed(1) : '-';
      };
      const read = parts[0]?.fetching !== undefined;
      console.log(
        `        press to call ${span('key', 'sent')}  native answer ${span('sent', 'answered')}` +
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
