import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DocumentSchedule, LATER_DRAW_MS, PROGRESS_PACE_MS, type DocumentView } from './documentSchedule';
import { SCROLL_SETTLE_MS, SWITCH_HOLD_MS } from './currentCardSchedule';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'performance'] });
});
afterEach(() => vi.useRealTimers());

const cardsOf = (count: number) => Array.from({ length: count }, (_, at) => `c${at}`);
/** Cards in a row as `c1-c8`, a card alone as `c0`. */
const named = (ids: readonly string[]) => (ids.length > 2 ? `${ids[0]}-${ids[ids.length - 1]}` : ids.join(','));

// A document of cards 100 px high in a scroller 600 px high, drawn as the schedule says: its
// native side answers when the test says, and every request, scroll and report is written down.
function documentOf(count: number, anchor: string | null) {
  const log: string[] = [];
  const reads: { ids: string[]; answer: () => void; fail: () => void }[] = [];
  const text = new Map<string, string>();
  let scrollTop = 0;
  let saving: (() => Promise<void>) | null = null;
  let written: string | undefined;
  let ids = cardsOf(count);
  const schedule = new DocumentSchedule(
    {
      read: (batch) =>
        new Promise((resolve, reject) => {
          log.push(`read ${named(batch)}`);
          const answer = () => resolve(Object.fromEntries(batch.map((id) => [id, text.get(id) ?? `body of ${id}`])));
          reads.push({ ids: batch, answer, fail: () => reject(new Error('The card store is busy.')) });
        }),
      viewportHeight: () => 600,
      prepare: (id) => log.push(`prepare ${id}`),
      layout: () => ({ scrollTop, scrollHeight: ids.length * 100, clientHeight: 600, count: ids.length, topOf: (at) => at * 100 }),
      showViewport: (box) => log.push(`box at ${box.top.toFixed(2)}`),
      scrollToCard: (at) => {
        scrollTop = at * 100;
        log.push(`scroll to ${at}`);
      },
      saver: () => saving,
      writtenBody: () => written,
      currentChanged: (id) => log.push(`current ${id}`),
      failed: (message) => log.push(`failed: ${message}`),
      changed: () => {},
    },
    { margin: 1, lowestCard: 100 },
    ids,
    anchor,
  );
  const settle = async () => {
    await vi.advanceTimersByTimeAsync(0);
    await vi.advanceTimersByTimeAsync(0);
  };
  // The inputs as the document gives them.
  const steps: Record<string, (arg: string) => void | Promise<void>> = {
    // Mounted: the cards first, then the host's anchor.
    show: () => {
      schedule.cards(ids, ids.join());
      schedule.anchor(anchor);
    },
    answer: (times) => (async () => {
      for (let n = 0; n < Number(times || 1); n += 1) {
        reads.shift()!.answer();
        await settle();
      }
    })(),
    fail: async () => {
      reads.shift()!.fail();
      await settle();
    },
    // Answers the oldest reads at once, as a loading overtaken would have them answered.
    'answer stale': async (times) => {
      for (const read of reads.splice(0, Number(times))) read.answer();
      await settle();
    },
    // The component committed what the schedule last said; laid out once no first cover shows.
    commit: () => {
      let view: DocumentView;
      do {
        view = schedule.state;
        schedule.committed(view);
      } while (view !== schedule.state);
      if (view.drawn && !(view.progress && view.firstCover)) schedule.laidOut();
    },
    wait: async (ms) => {
      await vi.advanceTimersByTimeAsync(Number(ms));
    },
    anchor: (id) => void schedule.anchor(id),
    cards: (n) => {
      ids = cardsOf(Number(n));
      schedule.cards(ids, ids.join());
    },
    'scroll to': async (top) => {
      scrollTop = Number(top);
      schedule.measure();
      await vi.advanceTimersByTimeAsync(16);
    },
    'switch to': (at) => {
      void schedule.switchTo(Number(at));
      return settle();
    },
    'save fails': () => {
      saving = () => Promise.reject(new Error('The disk is full.'));
    },
    'saves slowly': () => {
      saving = () => new Promise((resolve) => setTimeout(resolve, 100));
    },
    writes: (body) => {
      written = body;
    },
    // A card's body changed elsewhere: its summary is another.
    edit: (id) => {
      text.set(id, `new body of ${id}`);
      schedule.cardsUpdated((card) => (ids.includes(card) ? (card === id ? 'changed' : 'read') : null));
    },
    known: () => schedule.cardsUpdated((card) => (ids.includes(card) ? 'read' : null)),
    reword: () => ids.forEach((id) => text.set(id, `second reading of ${id}`)),
  };
  const run = async (script: string[]) => {
    for (const step of script) {
      const name = Object.keys(steps)
        .sort((a, b) => b.length - a.length)
        .find((known) => step === known || step.startsWith(`${known} `))!;
      await steps[name](step.slice(name.length + 1));
      // Every change of the view is committed before the next input, as the component does.
      steps.commit('');
    }
  };
  return { schedule, log, run, reads };
}

/** The view in words. */
function described(view: DocumentView) {
  const cover = view.progress ? `cover ${view.progress.done}/${view.progress.total}${view.firstCover ? ' (first)' : ''}` : 'no cover';
  const near = view.near ? `pages ${view.near.from}-${view.near.to}` : 'no pages';
  return `${view.drawn ? 'drawn' : 'not drawn'}, ${cover}, ${Object.keys(view.bodies).length} bodies, ${near}, at ${view.current}`;
}

describe('the continuous document schedule loading its bodies', () => {
  it.each([
    ['a card alone: its body, then drawn with the cover gone', 1, 'c0', ['show', 'answer'], ['read c0'], 'drawn, no cover, 1 bodies, pages 0-0, at 0'],
    ['no card: drawn at once, nothing read', 0, null, ['show'], [], 'drawn, no cover, 0 bodies, pages 0--1, at 0'],
    [
      'every batch asked for at once, the anchor first; nothing drawn before the first page is in',
      30,
      'c0',
      ['show', 'answer 2'],
      ['read c0', 'read c1-c8', 'read c9-c16', 'read c17-c24', 'read c25-c29'],
      'not drawn, cover 0/30 (first), 0 bodies, no pages, at 0',
    ],
    // The first page shows cards 0 to 12 (up to 12 cards of the least height below the top).
    ['drawn under the cover once the first page is in', 30, 'c0', ['show', 'answer 3'], null, 'drawn, cover 0/30 (first), 17 bodies, pages 0-12, at 0'],
    ['the count shown at its pace', 30, 'c0', ['show', 'answer 3', `wait ${PROGRESS_PACE_MS}`], null, 'drawn, cover 17/30 (first), 17 bodies, pages 0-12, at 0'],
    ['the cover gone at the last answer', 30, 'c0', ['show', 'answer 5'], null, 'drawn, no cover, 30 bodies, pages 0-12, at 0'],
    [
      'the anchor\'s batch first, the pages around it drawn',
      30,
      'c20',
      ['show', 'answer 5'],
      ['read c20', 'read c0-c7', 'read c8-c15', 'read c16-c24', 'read c25-c29', 'scroll to 20'],
      'drawn, no cover, 30 bodies, pages 14-29, at 20',
    ],
    ['the end at the first failure, with what came before', 30, 'c0', ['show', 'answer 3', 'fail'], null, 'drawn, no cover, 17 bodies, pages 0-12, at 0'],
    [
      'the anchor moved to a card not read yet: loaded again from it',
      30,
      'c0',
      ['show', 'anchor c29', 'answer stale 5', 'answer 5'],
      ['read c0', 'read c1-c8', 'read c9-c16', 'read c17-c24', 'read c25-c29', 'read c29', 'read c0-c7', 'read c8-c15', 'read c16-c23', 'read c24-c28', 'scroll to 29'],
      'drawn, no cover, 30 bodies, pages 23-29, at 29',
    ],
  ])('%s', async (_, count, anchor, script, requests, view) => {
    const document = documentOf(count, anchor);
    await document.run(script);
    if (requests) expect(document.log.filter((step) => step.startsWith('read') || step.startsWith('scroll'))).toEqual(requests);
    expect(described(document.schedule.state)).toBe(view);
  });

  it('makes the first page\'s pages but the anchor\'s while the next batches load, and none once drawn', async () => {
    const document = documentOf(30, 'c0');
    await document.run(['show', 'answer 5']);
    expect(document.log.filter((step) => step.startsWith('prepare'))).toEqual(cardsOf(9).slice(1).map((id) => `prepare ${id}`));
  });

  it('ends the loading only once the draw under the cover is committed', async () => {
    const document = documentOf(30, 'c0');
    await document.run(['show']);
    // Every batch answers before the component has drawn what the schedule said.
    for (const read of document.reads.splice(0)) {
      read.answer();
      await vi.advanceTimersByTimeAsync(0);
    }
    expect(described(document.schedule.state)).toBe('drawn, cover 0/30 (first), 17 bodies, pages 0-12, at 0');
    document.schedule.committed(document.schedule.state);
    expect(described(document.schedule.state)).toBe('drawn, no cover, 30 bodies, pages 0-12, at 0');
  });

  it.each([
    // The later loading reads every body anew; its first batch is drawn at once, the next ones at a pace.
    ['keeps the cards drawn under its cover, its first batch drawn at once', ['cards 20', 'answer'], 'drawn, cover 0/20, 30 bodies, pages 0-12, at 0', 1],
    ['draws its next bodies at most every quarter second', ['cards 20', 'answer 2'], 'drawn, cover 0/20, 30 bodies, pages 0-12, at 0', 1],
    ['draws them once the quarter second has passed', ['cards 20', 'answer', `wait ${LATER_DRAW_MS}`, 'answer'], 'drawn, cover 1/20, 30 bodies, pages 0-12, at 0', 9],
    ['draws all of them at its end', ['cards 20', 'answer 4'], 'drawn, no cover, 30 bodies, pages 0-12, at 0', 20],
  ])('a later loading %s', async (_, script, view, reread) => {
    const document = documentOf(30, 'c0');
    await document.run(['show', 'answer 5', 'reword', ...script]);
    expect(described(document.schedule.state)).toBe(view);
    expect(Object.values(document.schedule.state.bodies).filter((body) => body.startsWith('second')).length).toBe(reread);
  });

  it('drops the answers of a loading a newer one has overtaken', async () => {
    const document = documentOf(17, 'c0');
    await document.run(['show', 'cards 9']);
    expect(document.log).toEqual(['read c0', 'read c1-c8', 'read c9-c16', 'read c0', 'read c1-c8']);
    const stale = document.reads.splice(0, 3);
    for (const read of stale) read.answer();
    await vi.advanceTimersByTimeAsync(0);
    expect(described(document.schedule.state)).toBe('not drawn, cover 0/9 (first), 0 bodies, no pages, at 0');
    await document.run(['answer 2']);
    expect(described(document.schedule.state)).toBe('drawn, no cover, 9 bodies, pages 0-8, at 0');
  });

  it.each([
    ['not while the cover shows', ['known', 'edit c3'], [], undefined],
    ['once the cover has gone', ['known', 'answer 2', 'edit c3', 'answer'], ['read c3'], 'new body of c3'],
  ])('reads a body that changed since it was read again, %s', async (_, script, reread, body) => {
    const document = documentOf(9, 'c0');
    await document.run(['show', ...script]);
    expect(document.log.filter((step) => step.startsWith('read')).slice(2)).toEqual(reread);
    expect(document.schedule.state.bodies.c3).toBe(body);
  });
});

describe('the continuous document schedule scrolling and switching', () => {
  const loaded = ['show', 'answer 5', `wait ${SWITCH_HOLD_MS}`];

  it.each([
    ['a host\'s anchor read already: brought to the top at the next frame, nothing read', [...loaded, 'anchor c7', 'wait 16'], ['scroll to 7'], 'drawn, no cover, 30 bodies, pages 0-12, at 7'],
    ['the pages near the visible part drawn as it scrolls', [...loaded, 'scroll to 2000'], ['box at 0.67'], 'drawn, no cover, 30 bodies, pages 14-29, at 0'],
    ['a range within the drawn one kept', [...loaded, 'scroll to 2000', 'scroll to 2100'], ['box at 0.67', 'box at 0.70'], 'drawn, no cover, 30 bodies, pages 14-29, at 0'],
    ['the card at the top made the edited one once the scrolling rests', [...loaded, 'scroll to 2000', `wait ${SCROLL_SETTLE_MS}`], ['box at 0.67', 'current c20'], 'drawn, no cover, 30 bodies, pages 14-29, at 20'],
    ['no card picked while the pages settle after a switch', [...loaded, 'switch to 3', 'scroll to 2000', `wait ${SCROLL_SETTLE_MS}`], ['current c3', 'box at 0.67'], 'drawn, no cover, 30 bodies, pages 14-29, at 3'],
    ['the switch asked for, then the latest of those asked during its save', [...loaded, 'saves slowly', 'switch to 3', 'switch to 5', 'switch to 9', 'wait 200'], ['current c3', 'current c9'], 'drawn, no cover, 30 bodies, pages 0-12, at 9'],
    ['no switch when the save fails', [...loaded, 'save fails', 'switch to 3'], ['failed: The disk is full.'], 'drawn, no cover, 30 bodies, pages 0-12, at 0'],
    ['nothing measured under the cover', ['show', 'answer 3', 'scroll to 2000', `wait ${SCROLL_SETTLE_MS}`], [], 'drawn, cover 0/30 (first), 17 bodies, pages 0-12, at 0'],
  ])('%s', async (_, script, steps, view) => {
    const document = documentOf(30, 'c0');
    await document.run(script);
    expect(document.log.filter((step) => !step.startsWith('read') && !step.startsWith('prepare'))).toEqual(steps);
    expect(described(document.schedule.state)).toBe(view);
  });

  it('keeps the edited card of a document that fits in its scroller, whatever the position says', async () => {
    // Three cards of 100 px in a scroller of 600: at its top and at its bottom at once.
    const document = documentOf(3, 'c1');
    await document.run(['show', 'answer 1', 'answer 1', `wait ${SWITCH_HOLD_MS}`, 'scroll to 0', `wait ${SCROLL_SETTLE_MS}`]);
    expect(document.log.filter((step) => step.startsWith('current'))).toEqual([]);
    expect(document.schedule.state.current).toBe(1);
  });

  it('keeps the text written in the card it leaves, and reports no card the host gave', async () => {
    const document = documentOf(30, 'c0');
    await document.run([...loaded, 'writes The storm breaks.', 'switch to 4', 'anchor c4', 'anchor c9', 'wait 16']);
    expect(document.schedule.state.bodies.c0).toBe('The storm breaks.');
    expect(document.log.filter((step) => !step.startsWith('read') && !step.startsWith('prepare'))).toEqual(['current c4', 'scroll to 9']);
    expect(document.schedule.state.current).toBe(9);
  });
});
