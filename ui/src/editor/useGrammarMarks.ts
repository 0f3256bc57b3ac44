// Grammar highlighting of one editor: 1500 ms after the last change (and then in idle time) the
// editor's plain text goes to the tagger; the latest answer, reduced to one category per
// character, is drawn over the part of the document on screen. The activity tells the status bar
// where the editor stands.
import { useEffect, useRef } from 'react';
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import type { Backend } from '../native/backend';
import {
  codePointSpansToUtf16,
  effectiveCategories,
  filterGrammarSpans,
  flattenGrammarSpans,
  type GrammarHighlightingState,
  type GrammarSpan,
} from '../grammar/categories';
import { plainTextIndex } from './commentMarks';
import { type GrammarMark, grammarMarksKey } from './grammarMarks';
import { showDecorations } from './metaDecorations';
import { onScrollFrames, visibleRange } from './visibleRange';

export type GrammarActivity = 'idle' | 'paused' | 'highlighting' | 'highlighted';

const PAUSE_MS = 1500;
const IDLE_TIMEOUT_MS = 500;

/** The spans to show from an answer: the effective categories only, one category per character, in UTF-16 units. */
export function shownGrammarSpans(text: string, answer: unknown, state: GrammarHighlightingState): GrammarSpan[] {
  const on = effectiveCategories(state);
  const kept = filterGrammarSpans(answer).filter((span) => on[span.category]);
  return codePointSpansToUtf16(text, flattenGrammarSpans(kept));
}

/** The marks of the spans that overlap the range, at their document positions. */
export function grammarMarksIn(doc: PmNode, spans: readonly GrammarSpan[], range: { from: number; to: number }): GrammarMark[] {
  const index = plainTextIndex(doc);
  const marks: GrammarMark[] = [];
  for (const span of spans) {
    const from = index.posAt(span.start);
    const to = index.posAt(span.end);
    if (from >= to || to <= range.from || from >= range.to) continue;
    marks.push({ from, to, category: span.category });
  }
  return marks;
}

export interface GrammarMarksOptions {
  backend: Backend;
  /** Whether this editor highlights: a Story card in the rich view with highlighting on. */
  active: boolean;
  state: GrammarHighlightingState;
  screenplayDialogue: boolean;
}

export function useGrammarMarks(editor: Editor | null, options: GrammarMarksOptions) {
  const activity = useRef<GrammarActivity>('idle');
  const live = useRef(options);
  live.current = options;
  const { active, state, screenplayDialogue, backend } = options;

  useEffect(() => {
    activity.current = 'idle';
    if (!editor || editor.isDestroyed) return;
    const draw = (marks: GrammarMark[]) => {
      showDecorations(editor, grammarMarksKey, marks);
    };
    if (!active) {
      draw([]);
      return;
    }
    let generation = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let idle: number | null = null;
    let shown: { doc: PmNode; spans: GrammarSpan[] } | null = null;
    const cancel = () => {
      if (timer) clearTimeout(timer);
      if (idle !== null && typeof window.cancelIdleCallback === 'function') window.cancelIdleCallback(idle);
      timer = null;
      idle = null;
    };
    const redraw = () => {
      // Spans are placed only on the document they were answered for; after edits the mapped marks stay.
      if (!shown || editor.isDestroyed || shown.doc !== editor.state.doc) return;
      draw(grammarMarksIn(editor.state.doc, shown.spans, visibleRange(editor.view)));
    };
    const run = async (mine: number) => {
      if (editor.isDestroyed) return;
      activity.current = 'highlighting';
      const doc = editor.state.doc;
      const text = plainTextIndex(doc).text;
      try {
        const answer = await backend.tagGrammarText(text, { screenplayDialogue });
        if (mine !== generation || editor.isDestroyed) return;
        const spans = shownGrammarSpans(text, answer, live.current.state);
        if (editor.state.doc === doc || plainTextIndex(editor.state.doc).text === text) {
          shown = { doc: editor.state.doc, spans };
          redraw();
        }
        activity.current = 'highlighted';
      } catch {
        if (mine !== generation) return;
        shown = null;
        draw([]);
        activity.current = 'idle';
      }
    };
    const schedule = (delay: number) => {
      cancel();
      timer = setTimeout(() => {
        timer = null;
        const mine = ++generation;
        if (typeof window.requestIdleCallback === 'function') idle = window.requestIdleCallback(() => void run(mine), { timeout: IDLE_TIMEOUT_MS });
        else void run(mine);
      }, delay);
    };
    const onTransaction = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (!transaction.docChanged) return;
      generation++;
      activity.current = 'paused';
      schedule(PAUSE_MS);
    };
    editor.on('transaction', onTransaction);
    const stopScroll = onScrollFrames(redraw);
    schedule(0);
    return () => {
      cancel();
      generation++;
      stopScroll();
      editor.off('transaction', onTransaction);
      activity.current = 'idle';
    };
  }, [editor, active, state, screenplayDialogue, backend]);

  return activity;
}
