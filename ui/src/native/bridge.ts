// The page's one way to the native side: commands by name, events in both directions and
// app files by XHR. The host injects a QWebChannel whose object "host" carries:
//   invoke(command, argsJson) -> one JSON text {"ok":true,"value":...} | {"ok":false,"error":"..."}
//   call(command, argsJson, heldCards) -> the same, or {"ok":true,"fetch":"<address>"} for a large
//     answer; a state answer names the cards of the answer `heldCards` the page holds (heldCards.ts)
//   shell(operation, argsJson) -> the same envelope, for the host's own operations
//     ("plugin:window|minimize", "plugin:dialog|open", ...) that it grants this window
//   emit(name, payloadJson) / emitTo(label, name, payloadJson)
//   signal event(name, payloadJson)   ("null" when the event has no payload)

import { handedAnswerOf, readHandedAnswer } from './handedAnswer';
import { answerCardsOf, callAnswered, forgetHeldCards, heldCardsForCall, takeUpCards } from './heldCards';

export interface HostObject {
  invoke(command: string, argsJson: string, answer: (text: string) => void): void;
  /**
   * As invoke; a large answer comes as {"ok":true,"fetch":"<address>"} (handedAnswer.ts), and a
   * state answer names the cards of the answer numbered `heldCards` that the page holds.
   */
  call?(command: string, argsJson: string, heldCards: string, answer: (text: string) => void): void;
  shell(operation: string, argsJson: string, answer: (text: string) => void): void;
  emit(name: string, payloadJson: string): void;
  emitTo(label: string, name: string, payloadJson: string): void;
  event: {
    connect(handler: (name: string, payloadJson: string) => void): void;
    disconnect(handler: (name: string, payloadJson: string) => void): void;
  };
}

export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

export type EventHandler<T = unknown> = (event: HostEvent<T>) => void;
export type Unlisten = () => void;

declare global {
  interface Window {
    __norviHost?: Promise<HostObject>;
    __norvi?: {
      invoke: typeof invoke;
      invokeText: typeof invokeText;
      shellOp: typeof shellOp;
      listen: typeof listen;
      emit: typeof emit;
    };
  }
}

const NO_HOST = 'Norvi desktop host is not available';

export function inHost(): boolean {
  return typeof window !== 'undefined' && window.__norviHost !== undefined;
}

function host(): Promise<HostObject> {
  return window.__norviHost ?? Promise.reject(NO_HOST);
}

interface Answer {
  ok: boolean;
  value?: unknown;
  error?: unknown;
  cards?: unknown;
}

function parseAnswer(text: string): Answer {
  try {
    return JSON.parse(text) as Answer;
  } catch {
    throw `Malformed answer from the native side: ${text}`;
  }
}

function settle(text: string): unknown {
  return settleAnswer(parseAnswer(text));
}

function settleAnswer(answer: Answer): unknown {
  if (answer.ok) return answer.value ?? null;
  // The native message is what the user sees: pass it on unchanged.
  throw typeof answer.error === 'string' ? answer.error : JSON.stringify(answer.error);
}

/** The answer's value, its state's cards taken up when it kept them for this page. */
async function answerValue(text: string, command: string): Promise<unknown> {
  const handed = handedAnswerOf(text);
  if (handed !== null) {
    const value = await readHandedAnswer(handed.address, command);
    const cards = answerCardsOf(handed.envelope);
    return cards === null ? value : takeUpCards(value, cards);
  }
  const answer = parseAnswer(text);
  const value = settleAnswer(answer);
  const cards = answerCardsOf(answer);
  return cards === null ? value : takeUpCards(value, cards);
}

// When each command in flight was sent, in the order they were sent.
const waiting = new Map<number, number>();
let lastCall = 0;

/** How many native commands this page has sent and not yet had answered. */
export function commandsInFlight(): number {
  return waiting.size;
}

/** How long (ms) the command in flight sent last has waited for its answer; 0 without one. */
export function newestCommandWait(): number {
  let newest: number | null = null;
  for (const sent of waiting.values()) newest = sent;
  return newest === null ? 0 : performance.now() - newest;
}

/** Sends the JSON text of the arguments unchanged; rejects with the native error text. */
export async function invokeText<T = unknown>(command: string, argsJson: string): Promise<T> {
  const h = await host();
  const call = (lastCall += 1);
  waiting.set(call, performance.now());
  const held = h.call ? heldCardsForCall() : 0;
  try {
    const text = await new Promise<string>((resolve) => {
      try {
        const answered = (reply: string) => {
          waiting.delete(call);
          resolve(reply);
        };
        if (h.call) h.call(command, argsJson, String(held), answered);
        else h.invoke(command, argsJson, answered);
      } catch (failure) {
        waiting.delete(call);
        throw failure;
      }
    });
    return (await answerValue(text, command)) as T;
  } finally {
    // The list the call named is held until its answer has taken up its cards.
    callAnswered(held);
  }
}

/** Invokes a native command with an object of camelCase arguments. */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invokeText<T>(command, JSON.stringify(args));
}

/**
 * Runs one of the host's own operations ("plugin:<area>|<name>"); resolves with its value,
 * rejects with the host's text (also for an operation the host refuses this window).
 */
export async function shellOp<T = unknown>(operation: string, args: object = {}): Promise<T> {
  const h = await host();
  const text = await new Promise<string>((resolve) => h.shell(operation, JSON.stringify(args), resolve));
  return settle(text) as T;
}

const PROJECT_FILES = 'norvi-app://app/__project/';

/** The address under which the host serves a file of an open project (an absolute path). */
export function projectFileUrl(absolutePath: string): string {
  const segments = absolutePath.split('/').filter((segment) => segment !== '');
  return PROJECT_FILES + segments.map(encodeURIComponent).join('/');
}

// One connection to the host's event signal serves every listener of the page.
const listeners = new Map<string, Set<EventHandler>>();
let connected: Promise<void> | undefined;

function dispatch(name: string, payloadJson: string): void {
  const handlers = listeners.get(name);
  if (!handlers || handlers.size === 0) return;
  let payload: unknown = null;
  try {
    payload = JSON.parse(payloadJson);
  } catch {
    payload = null;
  }
  for (const handler of [...handlers]) {
    try {
      handler({ event: name, payload });
    } catch (error) {
      console.error(error);
    }
  }
}

function connect(): Promise<void> {
  connected ??= host().then((h) => h.event.connect(dispatch));
  return connected;
}

/** Listens for a named event; resolves, once registered, to the function that stops listening. */
export async function listen<T = unknown>(name: string, handler: EventHandler<T>): Promise<Unlisten> {
  await connect();
  let set = listeners.get(name);
  if (!set) listeners.set(name, (set = new Set()));
  const entry = handler as EventHandler;
  set.add(entry);
  return () => {
    set!.delete(entry);
  };
}

/** Emits an event to every window (this one included). */
export async function emit(name: string, payload?: unknown): Promise<void> {
  const h = await host();
  h.emit(name, JSON.stringify(payload ?? null));
}

/** Emits an event to the window with the given label. */
export async function emitTo(label: string, name: string, payload?: unknown): Promise<void> {
  const h = await host();
  h.emitTo(label, name, JSON.stringify(payload ?? null));
}

/**
 * Reads a file of the app's own origin. The web engine's fetch() does not reach custom
 * schemes, XHR does.
 */
export function fetchAsset(path: string, type: 'text' | 'arraybuffer' | 'json' = 'text'): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', path);
    request.responseType = type;
    request.onload = () => {
      if (request.status >= 200 && request.status < 300) resolve(request.response);
      else reject(`Could not load ${path} (status ${request.status})`);
    };
    request.onerror = () => reject(`Could not load ${path}`);
    request.send();
  });
}

/** Test entry points; grants nothing a page script could not already reach. */
export function exposeForTests(): void {
  if (typeof window !== 'undefined') window.__norvi = { invoke, invokeText, shellOp, listen, emit };
}

/** Forgets the event connection (for tests that replace the host). */
export function resetBridgeForTests(): void {
  listeners.clear();
  connected = undefined;
  forgetHeldCards();
}
