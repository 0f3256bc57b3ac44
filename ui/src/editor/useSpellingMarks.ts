// The body's spelling and mechanics lines while the author types: 400 ms after the last change
// (and then in idle time) the text on screen is checked and drawn, unless the outcome is the one
// already shown. The last shown issues stay at hand for the context menu.
import { useEffect, useRef } from 'react';
import type { Editor } from '@tiptap/core';
import type { Issue } from '../spelling/checks';
import { sameIssues } from '../spelling/checks';
import { useSpelling } from '../spelling/SpellingProvider';
import { plainTextIndex } from './commentMarks';
import { issueMarks, spellingMarksKey } from './spellingMarks';
import { showDecorations } from './metaDecorations';
import { onScrollFrames, visibleRange } from './visibleRange';

const PAUSE_MS = 400;
const IDLE_TIMEOUT_MS = 2000;

/** A range of a text widened to the white space around it, so that no word is cut. */
export function widenToWords(text: string, start: number, end: number): { start: number; end: number } {
  let from = Math.max(0, Math.min(start, text.length));
  let to = Math.max(from, Math.min(end, text.length));
  while (from > 0 && !/\s/.test(text[from - 1])) from--;
  while (to < text.length && !/\s/.test(text[to])) to++;
  return { start: from, end: to };
}

export function useSpellingMarks(editor: Editor | null, active: boolean) {
  const spelling = useSpelling();
  const shown = useRef<Issue[]>([]);
  const { version } = spelling;
  const check = useRef(spelling.checkField);
  check.current = spelling.checkField;

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const clear = () => {
      shown.current = [];
      showDecorations(editor, spellingMarksKey, []);
    };
    if (!active) {
      clear();
      return;
    }
    let timer: ReturnType<typeof setTimeout> | null = null;
    let idle: number | null = null;
    let generation = 0;
    let stopped = false;
    // The first outcome after a start is drawn even when it equals the last one shown.
    let drawn = false;
    const run = async () => {
      const mine = ++generation;
      if (editor.isDestroyed) return;
      const index = plainTextIndex(editor.state.doc);
      const range = visibleRange(editor.view);
      const { start, end } = widenToWords(index.text, index.offsetAt(range.from), index.offsetAt(range.to));
      const found = await check.current('body', index.text.slice(start, end), start);
      if (stopped || mine !== generation || editor.isDestroyed) return;
      const now = plainTextIndex(editor.state.doc);
      if (now.text !== index.text) return;
      if (drawn && sameIssues(found, shown.current)) return;
      shown.current = found;
      drawn = true;
      showDecorations(editor, spellingMarksKey, issueMarks(found, now.posAt));
    };
    const cancel = () => {
      if (timer) clearTimeout(timer);
      if (idle !== null && typeof window.cancelIdleCallback === 'function') window.cancelIdleCallback(idle);
      timer = null;
      idle = null;
    };
    const schedule = (delay: number) => {
      cancel();
      timer = setTimeout(() => {
        timer = null;
        if (typeof window.requestIdleCallback === 'function') idle = window.requestIdleCallback(() => void run(), { timeout: IDLE_TIMEOUT_MS });
        else void run();
      }, delay);
    };
    const onUpdate = ({ transaction }: { transaction: { docChanged: boolean } }) => {
      if (transaction.docChanged) schedule(PAUSE_MS);
    };
    editor.on('update', onUpdate);
    const stopScroll = onScrollFrames(() => void run());
    schedule(0);
    return () => {
      stopped = true;
      cancel();
      stopScroll();
      editor.off('update', onUpdate);
    };
  }, [editor, active, version]);

  return shown;
}
