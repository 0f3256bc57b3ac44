import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, renderHook } from '@testing-library/react';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import type { Backend } from '../native/backend';
import type { Issue } from '../spelling/checks';
import { completeGrammarState } from '../grammar/categories';
import { editorWith } from './testEditors';
import { issueMarks, spellingMarksKey } from './spellingMarks';
import { plainTextIndex } from './commentMarks';
import { grammarMarksIn, shownGrammarSpans, useGrammarMarks } from './useGrammarMarks';

afterEach(() => vi.useRealTimers());

const issue = (kind: Issue['kind'], start: number, length: number): Issue => ({ kind, start, length, word: '', message: '', suggestions: [] });
const marked = (editor: Editor, selector: string) => [...editor.view.dom.querySelectorAll(selector)].map((element) => element.textContent);

describe('the spelling lines of the body', () => {
  it('draws one line per range, both kinds together where they cover the same text', () => {
    const editor = editorWith('<p>Dont catt</p><p>end</p>');
    const index = plainTextIndex(editor.state.doc);
    const marks = issueMarks([issue('mechanics', 0, 4), issue('spelling', 0, 4), issue('spelling', 5, 4), issue('mechanics', 10, 3)], index.posAt);
    editor.view.dispatch(editor.state.tr.setMeta(spellingMarksKey, marks));
    expect(marked(editor, '.spelling-underline.mechanics-underline')).toEqual(['Dont']);
    expect(marked(editor, '.spelling-underline:not(.mechanics-underline)')).toEqual(['catt']);
    expect(marked(editor, '.mechanics-underline:not(.spelling-underline)')).toEqual(['end']);
  });

  it('carries the lines along an edit and drops the one the caret changes', () => {
    const editor = editorWith('<p>catt and dogg</p>');
    const index = plainTextIndex(editor.state.doc);
    editor.view.dispatch(editor.state.tr.setMeta(spellingMarksKey, issueMarks([issue('spelling', 0, 4), issue('spelling', 9, 4)], index.posAt)));
    const end = editor.state.doc.content.size - 1;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, end)));
    editor.view.dispatch(editor.state.tr.insertText('y'));
    expect(marked(editor, '.spelling-underline')).toEqual(['catt']);
    editor.view.dispatch(editor.state.tr.insertText('A ', 1));
    expect(marked(editor, '.spelling-underline')).toEqual(['catt']);
  });
});

describe('grammar highlighting in the body', () => {
  it('shows the effective categories only, one per character, in the editor text', () => {
    const answer = [
      { start: 2, end: 5, category: 'nouns' },
      { start: 0, end: 9, category: 'subject' },
      { start: 6, end: 9, category: 'dialogue' },
    ];
    expect(shownGrammarSpans('😀 cat sat', answer, completeGrammarState({ enabled: true, categories: { subject: false } }))).toEqual([
      { start: 3, end: 6, category: 'nouns' },
    ]);
  });

  it('places marks only over the range asked for', () => {
    const editor = editorWith('<p>one two</p><p>three</p>');
    const spans = [
      { start: 0, end: 3, category: 'nouns' as const },
      { start: 8, end: 13, category: 'verbs' as const },
    ];
    const all = grammarMarksIn(editor.state.doc, spans, { from: 0, to: editor.state.doc.content.size });
    expect(all.map((mark) => editor.state.doc.textBetween(mark.from, mark.to))).toEqual(['one', 'three']);
    expect(grammarMarksIn(editor.state.doc, spans, { from: 10, to: 20 }).map((mark) => mark.category)).toEqual(['verbs']);
  });

  function tagging(answers: (() => Promise<unknown>)[]) {
    const calls: { text: string; options: unknown }[] = [];
    const backend = {
      tagGrammarText: (text: string, options: unknown) => {
        calls.push({ text, options });
        return (answers.shift() ?? (() => Promise.resolve([])))();
      },
    } as unknown as Backend;
    return { backend, calls };
  }

  it('tags at once when turned on, again 1500 ms after typing stops, and clears the colours when turned off', async () => {
    vi.useFakeTimers();
    const editor = editorWith('<p>The dog</p>');
    const { backend, calls } = tagging([
      () => Promise.resolve([{ start: 4, end: 7, category: 'nouns' }]),
      () => Promise.resolve([{ start: 0, end: 3, category: 'determiners' }]),
    ]);
    const state = completeGrammarState({ enabled: true });
    const hook = renderHook((props: { active: boolean }) => useGrammarMarks(editor, { backend, active: props.active, state, screenplayDialogue: false }), {
      initialProps: { active: true },
    });
    await act(async () => void (await vi.advanceTimersByTimeAsync(10)));
    expect(calls.map((call) => call.text)).toEqual(['The dog']);
    expect(marked(editor, '.grammar-highlight[data-grammar-category="nouns"]')).toEqual(['dog']);
    expect(editor.view.dom.querySelector('.grammar-highlight')?.getAttribute('title')).toBe('Noun');
    // Drawn in the colour of its category's table entry.
    expect(editor.view.dom.querySelector<HTMLElement>('.grammar-highlight')?.style.background).toBe('var(--grammar-noun)');
    expect(hook.result.current.current).toBe('highlighted');

    editor.view.dispatch(editor.state.tr.insertText(' ran', editor.state.doc.content.size - 1));
    expect(hook.result.current.current).toBe('paused');
    await act(async () => void (await vi.advanceTimersByTimeAsync(1400)));
    expect(calls).toHaveLength(1);
    // Until the next answer the colour stays with its word.
    expect(marked(editor, '.grammar-highlight')).toEqual(['dog']);
    await act(async () => void (await vi.advanceTimersByTimeAsync(200)));
    expect(calls.map((call) => call.text)).toEqual(['The dog', 'The dog ran']);
    expect(marked(editor, '.grammar-highlight')).toEqual(['The']);

    hook.rerender({ active: false });
    expect(marked(editor, '.grammar-highlight')).toEqual([]);
    expect(hook.result.current.current).toBe('idle');
    hook.unmount();
  });

  it('shows no colours and goes back to idle when tagging fails, and drops answers of older requests', async () => {
    vi.useFakeTimers();
    const editor = editorWith('<p>The dog</p>');
    let late: (value: unknown) => void = () => {};
    const { backend } = tagging([() => new Promise((resolve) => (late = resolve)), () => Promise.reject('Failed to load the grammar model')]);
    const state = completeGrammarState({ enabled: true });
    const hook = renderHook(() => useGrammarMarks(editor, { backend, active: true, state, screenplayDialogue: false }));
    await act(async () => void (await vi.advanceTimersByTimeAsync(10)));
    expect(hook.result.current.current).toBe('highlighting');
    editor.view.dispatch(editor.state.tr.insertText('!', editor.state.doc.content.size - 1));
    late([{ start: 4, end: 7, category: 'nouns' }]);
    await act(async () => void (await vi.advanceTimersByTimeAsync(1600)));
    expect(marked(editor, '.grammar-highlight')).toEqual([]);
    expect(hook.result.current.current).toBe('idle');
    hook.unmount();
  });
});
