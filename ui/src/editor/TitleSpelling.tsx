// The spelling aids of the card title: 280 ms after the title last changed its issues are drawn
// as dotted lines beneath the words (over the title box, scrolled with it), and its context menu
// offers the issues of the word at the caret with the clipboard.
import { type ReactNode, type RefObject, useEffect, useState } from 'react';
import type { Issue } from '../spelling/checks';
import { spellingService, useSpelling } from '../spelling/SpellingProvider';
import { ContextMenuDivider, ContextMenuPanel, ContextMenuRoot, ContextMenuRow, ContextMenuTrigger } from '../kit/ContextMenu';
import { ClipboardRows } from './ClipboardRows';
import { type SpellingMenuState, SpellingMenuItems } from './SpellingMenuItems';
import { issuesOver, titleWordTarget, type WordTarget } from './spellingTargets';

const PAUSE_MS = 280;

export interface TitlePiece {
  text: string;
  kinds: string[];
}

/** The title cut at the issues' edges, each piece with the kinds of the issues over it. */
export function titlePieces(title: string, issues: readonly Issue[]): TitlePiece[] {
  const edges = new Set([0, title.length]);
  for (const issue of issues) {
    edges.add(Math.min(title.length, issue.start));
    edges.add(Math.min(title.length, issue.start + issue.length));
  }
  const points = [...edges].sort((a, b) => a - b);
  const pieces: TitlePiece[] = [];
  for (let at = 0; at + 1 < points.length; at++) {
    const [from, to] = [points[at], points[at + 1]];
    const kinds = [...new Set(issues.filter((issue) => issue.start < to && issue.start + issue.length > from).map((issue) => issue.kind))].sort();
    pieces.push({ text: title.slice(from, to), kinds });
  }
  return pieces;
}

const pieceClass = (kinds: string[]) =>
  kinds.length === 0
    ? ''
    : kinds.length === 2
      ? 'border-b-2 border-dotted border-[#dc2626] bg-[#d9770647]'
      : kinds[0] === 'spelling'
        ? 'border-b-2 border-dotted border-[#dc2626]'
        : 'border-b-2 border-dotted border-[#d97706]';

/** The issues shown under the title; "Ignore this occurrence" takes them off at once. */
export function useTitleSpelling(title: string) {
  const spelling = useSpelling();
  const [issues, setIssues] = useState<Issue[]>([]);
  const check = spelling.checkField;
  const { version } = spelling;
  useEffect(() => {
    let current = true;
    const timer = setTimeout(() => {
      void check('title', title).then((found) => current && setIssues(found));
    }, PAUSE_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
    // The check starts over when the title or the lists change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [title, version]);
  const ignoreOccurrence = (ignored: Issue[]) => {
    spellingService.ignoreOccurrence('title', ignored);
    setIssues((shown) => shown.filter((issue) => !ignored.includes(issue)));
  };
  return { issues, ignoreOccurrence };
}

export function TitleSpellingLines({ title, issues, input, className }: { title: string; issues: Issue[]; input: RefObject<HTMLInputElement | null>; className: string }) {
  const [scroll, setScroll] = useState(0);
  useEffect(() => {
    const box = input.current;
    if (!box) return;
    const follow = () => setScroll(box.scrollLeft);
    box.addEventListener('scroll', follow);
    box.addEventListener('input', follow);
    return () => {
      box.removeEventListener('scroll', follow);
      box.removeEventListener('input', follow);
    };
  }, [input]);
  if (issues.length === 0) return null;
  return (
    <div aria-hidden data-title-spelling className={`pointer-events-none absolute inset-0 overflow-hidden ${className}`}>
      <div className="whitespace-pre text-transparent" style={{ transform: `translateX(${-scroll}px)`, fontFamily: 'var(--editor-font-family, serif)' }}>
        {titlePieces(title, issues).map((piece, at) =>
          piece.kinds.length ? (
            <span key={at} data-title-issue={piece.kinds.join(' ')} className={pieceClass(piece.kinds)}>
              {piece.text}
            </span>
          ) : (
            <span key={at}>{piece.text}</span>
          ),
        )}
      </div>
    </div>
  );
}

/** The title's context menu: the spelling items of the word at the caret, then the clipboard. */
export function TitleContextMenu({
  input,
  issues,
  onIgnoreOccurrence,
  onReplaceTitle,
  onSynonyms,
  children,
}: {
  input: RefObject<HTMLInputElement | null>;
  issues: Issue[];
  onIgnoreOccurrence: (issues: Issue[]) => void;
  onReplaceTitle: (title: string) => void;
  /** "Synonyms…" for the word at the caret or the one selected word. */
  onSynonyms?: (target: WordTarget) => void;
  children: ReactNode;
}) {
  const [menu, setMenu] = useState<SpellingMenuState | null>(null);
  const [target, setTarget] = useState<WordTarget | null>(null);
  const [selected, setSelected] = useState(false);
  const open = (opened: boolean) => {
    const box = input.current;
    if (!opened || !box) return;
    const from = box.selectionStart ?? 0;
    const to = box.selectionEnd ?? from;
    setSelected(to > from);
    const target = titleWordTarget(box.value, from, to);
    setTarget(target);
    const over = target ? issuesOver(issues, target.start, target.end) : [];
    setMenu(target && over.length ? { word: target.word, issues: over, suggestions: [] } : null);
    if (target && over.some((issue) => issue.kind === 'spelling'))
      void spellingService.suggestionsFor(target.word).then((suggestions) =>
        setMenu((held) => (held && held.word === target.word ? { ...held, suggestions } : held)),
      );
  };
  const clipboard = async (kind: 'cut' | 'copy' | 'paste') => {
    const box = input.current;
    if (!box) return;
    const from = box.selectionStart ?? 0;
    const to = box.selectionEnd ?? from;
    try {
      if (kind === 'paste') {
        const text = (await navigator.clipboard.readText()).replace(/\s*\n\s*/g, ' ');
        onReplaceTitle(box.value.slice(0, from) + text + box.value.slice(to));
        return;
      }
      await navigator.clipboard.writeText(box.value.slice(from, to));
      if (kind === 'cut') onReplaceTitle(box.value.slice(0, from) + box.value.slice(to));
    } catch {
      // A failing clipboard copies and pastes nothing.
    }
  };
  return (
    <ContextMenuRoot onOpenChange={open} modal={false}>
      <ContextMenuTrigger asChild>
        <div>{children}</div>
      </ContextMenuTrigger>
      <ContextMenuPanel className="text-sm">
        <SpellingMenuItems
          menu={menu}
          onReplace={(issue, replacement) => {
            const title = input.current?.value ?? '';
            onReplaceTitle(title.slice(0, issue.start) + replacement + title.slice(issue.start + issue.length));
          }}
          onIgnoreOccurrence={onIgnoreOccurrence}
          onIgnoreInProject={(ignored) => void spellingService.ignoreIssues(ignored)}
          onLearn={(word) => void spellingService.learnWord(word)}
        />
        {target && onSynonyms && (
          <>
            <ContextMenuRow onSelect={() => onSynonyms(target)}>Synonyms…</ContextMenuRow>
            <ContextMenuDivider />
          </>
        )}
        <ClipboardRows
          selected={selected}
          onCut={() => void clipboard('cut')}
          onCopy={() => void clipboard('copy')}
          onPaste={() => void clipboard('paste')}
        />
      </ContextMenuPanel>
    </ContextMenuRoot>
  );
}
