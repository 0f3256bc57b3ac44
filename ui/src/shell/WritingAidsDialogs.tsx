// The writing aids' dialogs of a project window: "Spelling and Grammar" for the current card and
// "Grammar highlighting settings", with the grammar highlighting switch of the View menu.
import type { EditorSession } from '../editor/CardEditor';
import { changeGrammarState, toggleGrammarHighlighting, useGrammarState } from '../grammar/grammarStore';
import { spellingFieldTexts } from '../spelling/fieldTexts';
import { GrammarHighlightingDialog, SpellingDialog } from './deferred';
import type { AppPreferences } from '../native/preferences';
import type { Project } from '../native/types';
import { type WindowStore, setDialog, useWindowValue } from './windowStore';

export interface WritingAidsHost {
  windowStore: WindowStore;
  project: Project | null;
  preferences: AppPreferences | null;
  /** The card the window shows in a tab or in its card window. */
  currentCardId: string | null;
  editorSession: { current: EditorSession | null };
}

export function useWritingAidsDialogs(host: WritingAidsHost) {
  const spellingOpen = useWindowValue(host.windowStore, (w) => w.dialogs.spelling);
  const grammarSettingsOpen = useWindowValue(host.windowStore, (w) => w.dialogs.grammarSettings);
  const setSpellingOpen = (open: boolean) => setDialog(host.windowStore, 'spelling', open);
  const setGrammarSettingsOpen = (open: boolean) => setDialog(host.windowStore, 'grammarSettings', open);
  const grammar = useGrammarState();
  const { project, preferences, currentCardId, editorSession } = host;
  const card = project && currentCardId ? project.cards.find((c) => c.id === currentCardId) : undefined;

  const element = (
    <>
      {spellingOpen && project && preferences && card && (
        <SpellingDialog
          project={project}
          fieldTexts={spellingFieldTexts(project, card, editorSession.current?.spellingSnapshot() ?? null)}
          onJumpToIssue={(issue) => {
            // The issue is selected in the card, which the dialog would cover.
            setSpellingOpen(false);
            editorSession.current?.focusSpellingIssue(issue);
          }}
          onClose={() => setSpellingOpen(false)}
        />
      )}
      {grammarSettingsOpen && project && (
        <GrammarHighlightingDialog state={grammar} onChange={(changes) => void changeGrammarState((current) => ({ ...current, categories: { ...current.categories, ...changes } }))} onClose={() => setGrammarSettingsOpen(false)} />
      )}
    </>
  );

  return {
    element,
    grammarHighlightingEnabled: grammar.enabled,
    openSpelling: () => setSpellingOpen(true),
    openGrammarSettings: () => setGrammarSettingsOpen(true),
    toggleGrammarHighlighting: () => void toggleGrammarHighlighting(),
  };
}
