// The shell's Word Count and Find in Project dialogs: which is open, and the match of the
// project find that the card editor is to select once the card is open.
import { useCallback, useState } from 'react';
import type { Backend } from '../native/backend';
import type { ProjectFindMode } from '../aids/ProjectFindDialog';
import { ProjectFindDialog, WordCountDialog } from './deferred';
import type { FocusMatch } from '../aids/projectFind';
import type { AppPreferences } from '../native/preferences';
import type { Project } from '../native/types';
import { type WindowStore, setDialog, useWindowValue } from './windowStore';
import type { EditorStore } from './editorStore';

export interface WordFindDialogsHost {
  backend: Backend;
  windowStore: WindowStore;
  project: Project | null;
  preferences: AppPreferences | null;
  onPreferencesChange: (preferences: AppPreferences) => void;
  onError: (message: string | null) => void;
  /** Opens a card as the shell opens any card. */
  onSelectCard: (cardId: string) => void;
  /** The window's focused editor, whose card is saved before the counts are read. */
  editorStore: EditorStore;
}

/** Opens Word Count, saving the card being edited first so that the counts hold what was just typed. */
export function openWordCount(windowStore: WindowStore, editorStore: EditorStore, backend: Pick<Backend, 'recordAppEvent'>): void {
  setDialog(windowStore, 'wordCount', true);
  editorStore.get().save?.().catch(() => {});
  backend.recordAppEvent('word_count_open').catch(() => {});
}

export function useWordFindDialogs(host: WordFindDialogsHost) {
  const { backend, project, preferences } = host;
  const wordCount = useWindowValue(host.windowStore, (w) => w.dialogs.wordCount);
  const findMode = useWindowValue(host.windowStore, (w) => w.dialogs.find);
  const setWordCount = (open: boolean) => setDialog(host.windowStore, 'wordCount', open);
  const setFindMode = (mode: ProjectFindMode | null) => setDialog(host.windowStore, 'find', mode);
  const [focusMatch, setFocusMatch] = useState<FocusMatch | null>(null);
  const onFocusHandled = useCallback(() => setFocusMatch(null), []);

  const openCounts = () => openWordCount(host.windowStore, host.editorStore, backend);

  const element = project && (
    <>
      {wordCount && preferences && (
        <WordCountDialog
          backend={backend}
          project={project}
          preferences={preferences}
          onPreferencesChange={host.onPreferencesChange}
          onClose={() => setWordCount(false)}
        />
      )}
      {findMode && (
        <ProjectFindDialog
          key={findMode}
          backend={backend}
          project={project}
          mode={findMode}
          onClose={() => setFindMode(null)}
          onOpenMatch={(match, query) => {
            setFindMode(null);
            setFocusMatch({ card: match.card, field: match.field, query, occurrence: match.occurrence });
            host.onSelectCard(match.card);
          }}
          onError={host.onError}
        />
      )}
    </>
  );

  return {
    element,
    openWordCount: openCounts,
    findInProject: () => setFindMode('find'),
    replaceInProject: () => setFindMode('replace'),
    focusMatch,
    onFocusHandled,
  };
}
