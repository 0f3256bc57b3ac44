// The spelling part of the body's context menu: the messages of the issues under the word, the
// suggestions to replace it with, and ignoring or learning it.
import type { Issue } from '../spelling/checks';
import { ContextMenuDivider, ContextMenuRow, ContextMenuSubmenu, ContextMenuSubmenuPanel, ContextMenuSubmenuRow } from '../kit/ContextMenu';

export interface SpellingMenuState {
  word: string;
  issues: Issue[];
  suggestions: string[];
}

export function SpellingMenuItems({
  menu,
  onReplace,
  onIgnoreOccurrence,
  onIgnoreInProject,
  onLearn,
}: {
  menu: SpellingMenuState | null;
  onReplace: (issue: Issue, replacement: string) => void;
  onIgnoreOccurrence: (issues: Issue[]) => void;
  onIgnoreInProject: (issues: Issue[]) => void;
  onLearn: (word: string) => void;
}) {
  if (!menu || menu.issues.length === 0) return null;
  const spelling = menu.issues.find((issue) => issue.kind === 'spelling');
  return (
    <>
      {menu.issues.map((issue) => (
        <ContextMenuRow key={`${issue.kind}:${issue.start}:${issue.message}`} disabled className="text-[12px]">
          {issue.message}
        </ContextMenuRow>
      ))}
      {spelling && menu.suggestions.length > 0 && (
        <ContextMenuSubmenu>
          <ContextMenuSubmenuRow>Replace</ContextMenuSubmenuRow>
          <ContextMenuSubmenuPanel>
            {menu.suggestions.map((suggestion) => (
              <ContextMenuRow key={suggestion} onSelect={() => onReplace(spelling, suggestion)}>
                {suggestion}
              </ContextMenuRow>
            ))}
          </ContextMenuSubmenuPanel>
        </ContextMenuSubmenu>
      )}
      <ContextMenuRow onSelect={() => onIgnoreOccurrence(menu.issues)}>Ignore this occurrence</ContextMenuRow>
      <ContextMenuRow onSelect={() => onIgnoreInProject(menu.issues)}>Ignore in this project</ContextMenuRow>
      {spelling && <ContextMenuRow onSelect={() => onLearn(menu.word)}>Learn word</ContextMenuRow>}
      <ContextMenuDivider />
    </>
  );
}
