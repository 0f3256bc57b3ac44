import { afterEach, describe, expect, it } from 'vitest';
import { invoke, resetBridgeForTests } from './bridge';
import type { HostObject } from './bridge';

// A host that answers as the native side does for a page that keeps its cards and boards:
// every state answer is numbered, and a card (or board) whose form is in the list of the answer
// the call names is written as its place there.
function installKeepingHost(answers: Record<string, () => { value: unknown; at?: string }>) {
  const lists = new Map<number, Record<'cards' | 'boards', string[]>>();
  let last = 0;
  const held: string[] = [];
  const pending: (() => void)[] = [];
  let holdBack = false;
  const host = {
    invoke() {
      throw new Error('a keeping page calls through call');
    },
    call(command: string, _args: string, heldCards: string, answer: (t: string) => void) {
      held.push(heldCards);
      const { value, at = '' } = answers[command]();
      const state = (at === '' ? value : (value as Record<string, unknown>)[at]) as {
        project: Record<'cards' | 'boards', unknown[]>;
      };
      const base = lists.get(Number(heldCards));
      const written = JSON.parse(JSON.stringify(value));
      const kept = { cards: [] as string[], boards: [] as string[] };
      for (const kind of ['cards', 'boards'] as const) {
        const forms = state.project[kind].map((item) => JSON.stringify(item));
        (at === '' ? written : written[at]).project[kind] = forms.map((form, place) => {
          const found = base?.[kind].indexOf(form) ?? -1;
          return found >= 0 ? found : state.project[kind][place];
        });
        kept[kind] = forms;
      }
      lists.set((last += 1), kept);
      const envelope = JSON.stringify({ ok: true, value: written, cards: { answer: last, base: base ? Number(heldCards) : 0, at } });
      const send = () => answer(envelope);
      if (holdBack) pending.push(send);
      else setTimeout(send, 0);
    },
    shell() {},
    emit() {},
    emitTo() {},
    event: { connect() {}, disconnect() {} },
  } as unknown as HostObject;
  window.__norviHost = Promise.resolve(host);
  return {
    held,
    /** Holds the answers back until `release` sends them, last first. */
    holdAnswers: () => (holdBack = true),
    releaseLastFirst: () => {
      holdBack = false;
      pending.reverse().forEach((send) => send());
      pending.length = 0;
    },
    forgetLists: () => lists.clear(),
  };
}

const card = (id: string, title: string) => ({ id, title, fields: {}, body: '', bodyExcerpt: `${title} text`, bodyWordCount: 2 });
const board = (id: string, cards: string[]) => ({ id, name: id, columns: [{ id: `${id}-c`, name: 'To do', placements: cards.map((c) => ({ card: c })) }] });
const stateOf = (cards: unknown[], boards: unknown[] = []) => ({ kind: 'project-open', root: '/p', project: { id: 'p', name: 'P', boards, cards, filters: [], fields: [] }, history: { canUndo: true, canRedo: false } });

type State = { project: { cards: { id: string }[]; boards: { id: string }[] } };

afterEach(() => {
  delete window.__norviHost;
  resetBridgeForTests();
});

describe('cards kept between state answers', () => {
  it('an unchanged card is the object taken up before; the state is whole and equal to the native one', async () => {
    let cards = [card('a', 'One'), card('b', 'Two'), card('c', 'Three')];
    const host = installKeepingHost({ workspace_state: () => ({ value: stateOf(cards) }) });
    const first = await invoke<State>('workspace_state');
    expect(first).toEqual(stateOf(cards));
    // One card changed, one added in front, one removed.
    cards = [card('d', 'New'), card('a', 'One'), card('c', 'Three, edited')];
    const second = await invoke<State>('workspace_state');
    expect(second).toEqual(stateOf(cards));
    expect(second.project.cards[1]).toBe(first.project.cards[0]);
    expect(second.project.cards[2]).not.toBe(first.project.cards[2]);
    // Each call names the newest answer the page took up.
    const third = await invoke<State>('workspace_state');
    expect(third.project.cards[0]).toBe(second.project.cards[0]);
    expect(host.held).toEqual(['0', '1', '2']);
  });

  it('an unchanged board is the object taken up before, a changed one arrives whole', async () => {
    const cards = [card('a', 'One'), card('b', 'Two')];
    let boards = [board('plot', ['a', 'b']), board('notes', [])];
    installKeepingHost({ workspace_state: () => ({ value: stateOf(cards, boards) }) });
    const first = await invoke<State>('workspace_state');
    boards = [board('notes', []), board('plot', ['b', 'a'])];
    const second = await invoke<State>('workspace_state');
    expect(second).toEqual(stateOf(cards, boards));
    expect(second.project.boards[0]).toBe(first.project.boards[1]);
    expect(second.project.boards[1]).not.toBe(first.project.boards[0]);
  });

  it('takes up a state held under a member of the value', async () => {
    const cards = [card('a', 'One'), card('b', 'Two')];
    installKeepingHost({
      workspace_state: () => ({ value: stateOf(cards) }),
      split_card: () => ({ value: { state: stateOf(cards), sourceCardId: 'a', newCardId: 'b', originalBody: '' }, at: 'state' }),
    });
    const first = await invoke<State>('workspace_state');
    const split = await invoke<{ state: State; newCardId: string }>('split_card');
    expect(split.state).toEqual(stateOf(cards));
    expect(split.newCardId).toBe('b');
    expect(split.state.project.cards[1]).toBe(first.project.cards[1]);
  });

  it('answers arriving out of order each take up the cards of the answer their call named', async () => {
    let cards = [card('a', 'One'), card('b', 'Two')];
    const host = installKeepingHost({ workspace_state: () => ({ value: stateOf(cards) }) });
    await invoke('workspace_state');
    host.holdAnswers();
    cards = [card('a', 'One, edited'), card('b', 'Two')];
    const early = invoke<State>('workspace_state');
    cards = [card('a', 'One, edited'), card('b', 'Two, edited')];
    const late = invoke<State>('workspace_state');
    await new Promise((resolve) => setTimeout(resolve, 0));
    host.releaseLastFirst();
    expect((await early).project.cards.map((c) => c.id)).toEqual(['a', 'b']);
    expect(await late).toEqual(stateOf(cards));
    expect(host.held).toEqual(['0', '1', '1']);
  });

  it('a state naming cards of an answer the page does not hold is refused, not taken up with holes', async () => {
    const cards = [card('a', 'One')];
    installKeepingHost({ workspace_state: () => ({ value: stateOf(cards) }) });
    await invoke('workspace_state');
    resetBridgeForTests();
    window.__norviHost = Promise.resolve({
      call: (_c: string, _a: string, _h: string, answer: (t: string) => void) =>
        setTimeout(() => answer(JSON.stringify({ ok: true, value: { ...stateOf([0]) }, cards: { answer: 9, base: 1, at: '' } })), 0),
    } as unknown as HostObject);
    await expect(invoke('workspace_state')).rejects.toBe('Malformed workspace state from the native side');
  });
});
