// The cards and boards of the workspace states this page was answered, kept so that the native
// side can answer the next state naming them instead of writing them again. Every call says
// which answer's cards the page holds (the newest one it took up); an answer that kept its cards
// says, beside its value, the number they are kept under, the number of the answer it names
// cards of ("base", 0 for none) and where the state is in the value ("at": "" the value, else a
// member). In the state's list of cards, a number stands for the base answer's card at that
// place: the very object the page took up then, so unchanged cards keep their objects; and so
// for a number in its list of boards.

export interface AnswerCards {
  answer: number;
  base: number;
  at: string;
}

// Lists kept besides the ones calls in flight name: a few, for answers arriving out of order.
const KEPT_LISTS = 3;

interface HeldLists {
  cards: unknown[];
  boards: unknown[];
}

const lists = new Map<number, HeldLists>();
// How many calls in flight name each list; a list named by one is not dropped before it answers.
const naming = new Map<number, number>();
let newest = 0;

/** The number of the answer whose cards the next call may name (0: none held). */
export function heldCardsForCall(): number {
  if (newest !== 0) naming.set(newest, (naming.get(newest) ?? 0) + 1);
  return newest;
}

/** The call that named `held` has its answer (taken up or not). */
export function callAnswered(held: number): void {
  const count = naming.get(held);
  if (count === undefined) return;
  if (count <= 1) naming.delete(held);
  else naming.set(held, count - 1);
  dropOldLists();
}

function dropOldLists(): void {
  const numbers = [...lists.keys()].sort((a, b) => b - a);
  for (const number of numbers.slice(KEPT_LISTS)) if (!naming.has(number)) lists.delete(number);
}

const MALFORMED = 'Malformed workspace state from the native side';

type StateLists = { kind?: unknown; project?: { cards?: unknown; boards?: unknown } };

function stateIn(value: unknown, at: string): StateLists | null {
  const state = at === '' ? value : (value as Record<string, unknown> | null)?.[at];
  return typeof state === 'object' && state !== null ? (state as StateLists) : null;
}

/** Replaces every number of `list` by the item at that place of `base`. */
function takeUp(list: unknown[], base: unknown[]): void {
  for (let at = 0; at < list.length; at += 1) {
    const item = list[at];
    if (typeof item !== 'number') continue;
    if (!Number.isInteger(item) || item < 0 || item >= base.length) throw MALFORMED;
    list[at] = base[item];
  }
}

/**
 * The value with every card number of its state replaced by the base answer's card, and every
 * board number by its board; its cards and boards then kept under the answer's number. Throws
 * when the value names cards or boards the page does not hold.
 */
export function takeUpCards(value: unknown, cards: AnswerCards): unknown {
  const state = stateIn(value, cards.at);
  const project = state?.kind === 'project-open' ? state.project : undefined;
  const { cards: heldCards, boards: heldBoards } = project ?? {};
  if (!Array.isArray(heldCards) || !Array.isArray(heldBoards)) throw MALFORMED;
  const taken: HeldLists = { cards: heldCards, boards: heldBoards };
  if (cards.base !== 0) {
    const base = lists.get(cards.base);
    if (base === undefined) throw MALFORMED;
    takeUp(taken.cards, base.cards);
    takeUp(taken.boards, base.boards);
  }
  lists.set(cards.answer, taken);
  if (cards.answer > newest) newest = cards.answer;
  dropOldLists();
  return value;
}

/** The "cards" member of an answer's envelope, null when it has none; throws on a malformed one. */
export function answerCardsOf(envelope: { cards?: unknown }): AnswerCards | null {
  if (envelope.cards === undefined) return null;
  const cards = envelope.cards as Partial<AnswerCards> | null;
  if (typeof cards !== 'object' || cards === null) throw MALFORMED;
  const { answer, base, at } = cards;
  if (typeof answer !== 'number' || typeof base !== 'number' || typeof at !== 'string' || !(answer > 0)) throw MALFORMED;
  return { answer, base, at };
}

/** Forgets every kept list, as a page loaded afresh holds none. */
export function forgetHeldCards(): void {
  lists.clear();
  naming.clear();
  newest = 0;
}
