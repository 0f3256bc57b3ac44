// The spelling aids of one card surface: the lines in the body, the spelling part of the body's
// context menu, and selecting an issue that the spelling dialog chose.
import { type RefObject, useCallback, useMemo, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import type { Issue } from '../spelling/checks';
import { spellingService } from '../spelling/SpellingProvider';
import { plainTextIndex } from './commentMarks';
import type { SpellingMenuState } from './SpellingMenuItems';
import { bodyPlainText } from '../kit/bodyText';
import { bodyWordTarget, issuesOver, plainTextPlace } from './spellingTargets';
import { useSpellingMarks } from './useSpellingMarks';

export interface CardSpellingOptions {
  editor: Editor | null;
  raw: boolean;
  saves: { current: () => { body: string } };
  titleInput: RefObject<HTMLInputElement | null>;
}

export function useCardSpelling({ editor, raw, saves, titleInput }: CardSpellingOptions) {
  const shown = useSpellingMarks(editor, !raw);
  const [menu, setMenu] = useState<SpellingMenuState | null>(null);
  // The word under the context menu and its document range (for "Synonyms…").
  const [word, setWord] = useState<{ word: string; from: number; to: number } | null>(null);

  // A right-click outside the selection first puts the caret where it was made.
  const onContextMenu = useCallback(
    (event: MouseEvent) => {
      setMenu(null);
      setWord(null);
      if (!editor || raw) return;
      const { view } = editor;
      const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
      const { from, to } = view.state.selection;
      if (at && (at.pos < from || at.pos > to)) view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, at.pos)));
      const index = plainTextIndex(view.state.doc);
      const selection = view.state.selection;
      const target = bodyWordTarget(index.text, index.offsetAt(selection.from), index.offsetAt(selection.to));
      if (!target) return;
      setWord({ word: target.word, from: index.posAt(target.start), to: index.posAt(target.end) });
      const issues = issuesOver(shown.current, target.start, target.end);
      if (issues.length === 0) return;
      setMenu({ word: target.word, issues, suggestions: [] });
      if (issues.some((issue) => issue.kind === 'spelling'))
        void spellingService.suggestionsFor(target.word).then((suggestions) =>
          setMenu((held) => (held && held.word === target.word ? { ...held, suggestions } : held)),
        );
    },
    [editor, raw, shown],
  );

  const menuActions = useMemo(
    () => ({
      onReplace: (issue: Issue, replacement: string) => {
        if (!editor) return;
        const index = plainTextIndex(editor.state.doc);
        const from = index.posAt(issue.start);
        const to = index.posAt(issue.start + issue.length);
        editor.chain().focus().command(({ tr }) => {
          tr.insertText(replacement, from, to);
          return true;
        }).run();
      },
      onIgnoreOccurrence: (issues: Issue[]) => spellingService.ignoreOccurrence('body', issues),
      onIgnoreInProject: (issues: Issue[]) => void spellingService.ignoreIssues(issues),
      onLearn: (word: string) => void spellingService.learnWord(word),
    }),
    [editor],
  );

  const focusIssue = useCallback(
    (issue: { fieldKey: string; start: number; length: number; word: string }) => {
      if (issue.fieldKey === 'title') {
        const box = titleInput.current;
        box?.focus();
        box?.setSelectionRange(issue.start, issue.start + issue.length);
        return;
      }
      if (issue.fieldKey !== 'body' || !editor || editor.isDestroyed) return;
      const index = plainTextIndex(editor.state.doc);
      // The dialog counted in the body's text without its markers (see spellingFieldTexts).
      const place = plainTextPlace(bodyPlainText(saves.current().body), index.text, issue);
      if (!place) return;
      const from = index.posAt(place.start);
      const to = index.posAt(place.start + place.length);
      editor.chain().focus().setTextSelection({ from, to }).scrollIntoView().run();
    },
    [editor, saves, titleInput],
  );

  /** Puts `replacement` over the word the menu was opened on, as one step, if it still stands there. */
  const replaceWord = useCallback(
    (target: { word: string; from: number; to: number }, replacement: string) => {
      if (!editor || editor.isDestroyed) return;
      if (editor.state.doc.textBetween(target.from, target.to, '\n', '\n') !== target.word) return;
      editor.chain().focus().command(({ tr }) => {
        tr.insertText(replacement, target.from, target.to);
        return true;
      }).run();
    },
    [editor],
  );

  return { menu, menuActions, onContextMenu, focusIssue, word, replaceWord };
}
