import { act, fireEvent, render } from '@testing-library/react';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { chatMarkdownHtml } from './ChatMarkdown';
import { ChatTranscript } from './ChatTranscript';
import type { StoredConversation } from '../native/conversation';

// A long reply: paragraphs, a list, a code block and a table, about 10 KB of Markdown.
const reply = (n: number) =>
  [
    `## Reply ${n}`,
    ...Array.from({ length: 12 }, (_, p) => `Paragraph ${p} of reply ${n}: the keeper climbs the *stairs* again and the lamp turns, **slowly**, over the water.`.repeat(5)),
    Array.from({ length: 20 }, (_, i) => `- item ${i} of reply ${n}`).join('\n'),
    '```\n' + Array.from({ length: 20 }, (_, i) => `let line${i} = ${i} * ${n};`).join('\n') + '\n```',
    '| # | Name |\n|---|---|\n' + Array.from({ length: 15 }, (_, i) => `| ${i} | keeper ${i} |`).join('\n'),
    `End of reply ${n}.`,
  ].join('\n\n');

const REPLIES = 24;
const conversation = (count: number): StoredConversation => ({
  schemaVersion: 4,
  id: `conv-${count}`,
  title: 'Long one',
  type: 'chat',
  updatedAt: 'u',
  items: Array.from({ length: count }, (_, n) => [
    { kind: 'message' as const, id: `q${n}`, role: 'user', createdAt: 't', content: `question ${n}` },
    { kind: 'message' as const, id: `a${n}`, role: 'assistant', createdAt: 't', content: reply(n) },
  ]).flat(),
});

/**
 * A layout for the transcript, which jsdom does not lay out: the messages stand one under the
 * other in a view 400 px high, a reply as high as the text drawn in it (a pixel for every 20
 * characters), any other message 24 px.
 */
function layOut(scroller: HTMLElement) {
  const VIEW = 400;
  // Where each message stands and how high it is, laid out again once the transcript changed.
  const changes = new MutationObserver(() => {});
  changes.observe(scroller, { childList: true, subtree: true, characterData: true });
  let laid: Map<Element, { y: number; height: number }> | null = null;
  let contentHeight = 0;
  const layout = () => {
    if (laid && changes.takeRecords().length === 0) return laid;
    laid = new Map();
    contentHeight = 0;
    for (const message of scroller.querySelectorAll('[data-message]')) {
      const box = message.querySelector('.chat-markdown');
      const height = box ? Math.ceil((box.textContent ?? '').length / 20) : 24;
      laid.set(message, { y: contentHeight, height });
      contentHeight += height;
    }
    return laid;
  };
  const heightOf = () => (layout(), contentHeight);
  let top = 0;
  Object.defineProperty(scroller, 'scrollHeight', { configurable: true, get: heightOf });
  Object.defineProperty(scroller, 'clientHeight', { configurable: true, get: () => VIEW });
  Object.defineProperty(scroller, 'scrollTop', {
    configurable: true,
    get: () => top,
    set: (to: number) => (top = Math.max(0, Math.min(to, heightOf() - VIEW))),
  });
  const rect = (y: number, height: number) => ({ top: y, bottom: y + height, height, left: 0, right: 300, width: 300, x: 0, y, toJSON: () => ({}) }) as DOMRect;
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
    if (this === scroller) return rect(0, VIEW);
    const message = this.closest('[data-message]');
    const place = message && layout().get(message);
    return place ? rect(place.y - top, place.height) : rect(0, 0);
  });
  return { fromBottom: () => heightOf() - top - VIEW };
}

// A clock that makes every piece of drawing look slow (each reading 10 ms after the one before), so
// that the frames take no more than the allowance they start with.
function slowClock() {
  let now = 0;
  vi.spyOn(performance, 'now').mockImplementation(() => (now += 10));
}

function openTranscript(count: number) {
  const view = render(<ChatTranscript conversation={conversation(count)} runView={null} onDecide={() => {}} empty={null} project={null} />);
  const scroller = view.container.querySelector<HTMLElement>('[data-chat-transcript]')!;
  return { view, scroller, layout: layOut(scroller) };
}

const boxes = (scroller: HTMLElement) => [...scroller.querySelectorAll<HTMLElement>('[data-message="assistant"] .chat-markdown')];
const drawnText = (scroller: HTMLElement) => boxes(scroller).reduce((sum, box) => sum + (box.textContent ?? '').length, 0);
// The replies drawn whole, by their number.
const whole = (scroller: HTMLElement) => boxes(scroller).flatMap((box, n) => ((box.textContent ?? '').includes(`End of reply ${n}.`) ? [n] : []));

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('a conversation of many long replies opened', () => {
  it('is drawn from the last reply up over several frames, each within the allowance, the view at the bottom on each', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    slowClock();
    const { scroller, layout } = openTranscript(REPLIES);
    // Nothing is drawn while the page puts the messages in; all that the first turn takes is
    // drawn before the page paints.
    expect(drawnText(scroller)).toBe(0);
    await act(async () => {});
    expect(whole(scroller)).toContain(REPLIES - 1);
    expect(whole(scroller).length).toBeLessThan(REPLIES / 4);
    expect(layout.fromBottom()).toBe(0);
    const perFrame = [drawnText(scroller)];
    const wholeOnEach = [whole(scroller)];
    for (let frames = 0; frames < 1000 && whole(scroller).length < REPLIES; frames++) {
      const before = drawnText(scroller);
      act(() => vi.advanceTimersToNextFrame());
      perFrame.push(drawnText(scroller) - before);
      wholeOnEach.push(whole(scroller));
      expect(layout.fromBottom()).toBe(0);
    }
    expect(whole(scroller).length).toBe(REPLIES);
    // The text drawn is a reply's Markdown less its marks: no frame draws more than the allowance.
    expect(perFrame.length).toBeGreaterThan(REPLIES / 2);
    for (const drawn of perFrame) expect(drawn).toBeLessThanOrEqual(32 * 1024);
    // The replies stand whole from the last up: the ones whole on a frame are the last ones.
    for (const done of wholeOnEach) expect(done).toEqual(Array.from({ length: done.length }, (_, n) => REPLIES - done.length + n));
    // Each reply is what its whole text gives, drawn at once.
    const copy = document.createElement('div');
    boxes(scroller).forEach((box, n) => {
      copy.innerHTML = chatMarkdownHtml(reply(n));
      expect(box.textContent).toBe(copy.textContent);
    });
  });

  it('keeps the distance from the bottom of a view scrolled up while the earlier replies are drawn above it', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    slowClock();
    const { scroller, layout } = openTranscript(REPLIES);
    await act(async () => {});
    act(() => vi.advanceTimersToNextFrame());
    // The author scrolls up with the wheel.
    fireEvent.wheel(scroller, { deltaY: -300 });
    scroller.scrollTop -= 300;
    fireEvent.scroll(scroller);
    const distance = layout.fromBottom();
    expect(distance).toBeGreaterThan(0);
    for (let frames = 0; frames < 1000 && whole(scroller).length < REPLIES; frames++) {
      act(() => vi.advanceTimersToNextFrame());
      expect(layout.fromBottom()).toBe(distance);
    }
    expect(whole(scroller).length).toBe(REPLIES);
  });

  it('of a few replies is drawn whole before the page paints', async () => {
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    const { scroller, layout } = openTranscript(2);
    await act(async () => {});
    expect(whole(scroller)).toEqual([0, 1]);
    expect(layout.fromBottom()).toBe(0);
  });
});

describe('the rooms that show a conversation', () => {
  // The page's sources, but the tests.
  const sources = (folder: string): string[] =>
    readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
      const path = join(folder, entry.name);
      if (entry.isDirectory()) return sources(path);
      return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
    });
  const root = join(import.meta.dirname, '..');
  const rendering = (element: string) => sources(root).filter((path) => new RegExp(`<${element}[\\s>]`).test(readFileSync(path, 'utf8')));

  it('draw its messages through the one transcript, and so share its drawing over frames', () => {
    // A room is a view that hosts a conversation.
    const rooms = rendering('ConversationHost').map((path) => path.slice(root.length + 1));
    expect(rooms.length).toBeGreaterThanOrEqual(2);
    for (const room of rooms) {
      const text = readFileSync(join(root, room), 'utf8');
      expect(text, room).not.toMatch(/<ChatTranscript[\s>]|<ChatMarkdown[\s>]/);
    }
    // The host draws a conversation's transcript in the one place, which gives its messages the drawing.
    expect(rendering('ChatTranscript').map((path) => path.slice(root.length + 1))).toEqual(['ai/ChatBody.tsx']);
    expect(readFileSync(join(root, 'ai/ChatTranscript.tsx'), 'utf8')).toMatch(/<TranscriptDrawingContext\.Provider value=\{drawing\}>/);
  });
});
