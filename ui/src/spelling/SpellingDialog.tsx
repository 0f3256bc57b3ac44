// The dialog "Spelling and Grammar": the issues of the open card's fields, the language and
// while-typing settings, the per-field switches, and the dictionaries with the ignored issues.
import { X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '../kit/Button';
import { useLeftText } from '../kit/draftFlushes';
import { SettingsDialogOverlay } from '../kit/SectionedSettingsDialog';
import type { Project } from '../native/types';
import { fieldSwitches, type Issue, type SessionIgnore } from './checks';
import { type FieldText, textFields } from './fieldTexts';
import { useSpelling } from './SpellingProvider';

/** An issue of the dialog with the field it was found in. */
export interface FieldIssue extends Issue {
  fieldKey: string;
  label: string;
}

/** The line of an issue in the Check section. */
export const issueLine = (issue: FieldIssue) =>
  `${issue.label} — ${issue.message}${issue.suggestions.length > 0 ? ` (suggestion: ${issue.suggestions[0]})` : ''}`;

const SECTIONS = [
  { id: 'check', label: 'Check', keywords: ['issues', 'spelling', 'mechanics'] },
  { id: 'general', label: 'General', keywords: ['language', 'while typing'] },
  { id: 'fields', label: 'Fields', keywords: ['title', 'body', 'field'] },
  { id: 'dictionary', label: 'Dictionary', keywords: ['learn', 'word', 'ignored', 'promote'] },
] as const;

type SectionId = (typeof SECTIONS)[number]['id'];

export function SpellingDialog({
  project,
  fieldTexts,
  onJumpToIssue,
  onClose,
}: {
  project: Project;
  fieldTexts: FieldText[];
  onJumpToIssue: (issue: FieldIssue) => void;
  onClose: () => void;
}) {
  const [section, setSection] = useState<SectionId>('check');
  return (
    <SettingsDialogOverlay
      title="Spelling and Grammar"
      sections={SECTIONS}
      section={section}
      onSectionChange={(id) => setSection(id as SectionId)}
      onClose={onClose}
    >
      {section === 'check' && <CheckSection fieldTexts={fieldTexts} onJumpToIssue={onJumpToIssue} />}
      {section === 'general' && <GeneralSection />}
      {section === 'fields' && <FieldsSection project={project} />}
      {section === 'dictionary' && <DictionarySection />}
    </SettingsDialogOverlay>
  );
}

function CheckSection({ fieldTexts, onJumpToIssue }: { fieldTexts: FieldText[]; onJumpToIssue: (issue: FieldIssue) => void }) {
  const spelling = useSpelling();
  const [issues, setIssues] = useState<FieldIssue[] | null>(null);
  const key = JSON.stringify(fieldTexts);
  const { version, checkFieldForDialog } = spelling;
  useEffect(() => {
    let current = true;
    const texts = JSON.parse(key) as FieldText[];
    Promise.all(
      texts.map(async (field) =>
        (await checkFieldForDialog(field.fieldKey, field.text)).map((issue) => ({ ...issue, fieldKey: field.fieldKey, label: field.label })),
      ),
    ).then(
      (lists) => current && setIssues(lists.flat()),
      () => current && setIssues([]),
    );
    return () => {
      current = false;
    };
    // The checks start over when the texts or the lists change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, version]);

  if (issues === null)
    return (
      <p className="text-sm text-ink-muted" aria-busy="true">
        Checking…
      </p>
    );
  if (issues.length === 0) return <p className="text-sm text-ink-muted">No spelling or mechanics issues found.</p>;
  return (
    <ul aria-label="Issues" className="flex flex-col gap-0.5">
      {issues.map((issue) => (
        <li key={`${issue.fieldKey}:${issue.start}:${issue.length}:${issue.kind}:${issue.message}`}>
          <button
            type="button"
            data-spelling-issue={issue.kind}
            onClick={() => onJumpToIssue(issue)}
            className="w-full rounded-md px-2 py-1.5 text-left text-sm text-ink hover:bg-hover focus-visible:bg-hover"
          >
            <span className={`mr-2 inline-block size-2 rounded-full align-middle ${issue.kind === 'spelling' ? 'bg-[#dc2626]' : 'bg-[#d97706]'}`} aria-hidden />
            {issueLine(issue)}
          </button>
        </li>
      ))}
    </ul>
  );
}

const inputClass = 'h-8 w-full rounded-md border border-line bg-surface px-2 text-sm text-ink placeholder:text-ink-faint focus:border-accent outline-none';

/** A text box that stores its trimmed text (empty as none) when it loses the focus or on Enter. */
export function OverrideField({ label, placeholder, value, onStore }: { label: string; placeholder: string; value: string | null; onStore: (value: string | null) => void }) {
  const { value: text, setValue: setText, commit: store } = useLeftText('spellingOverride', value ?? '', (typed) => {
    const next = typed.trim() || null;
    if (next !== value) onStore(next);
  });
  return (
    <label className="flex flex-col gap-1 text-sm text-ink">
      {label}
      <input
        className={inputClass}
        placeholder={placeholder}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onBlur={store}
        onKeyDown={(event) => event.key === 'Enter' && store()}
      />
    </label>
  );
}

function CheckRow({ label, checked, onChange }: { label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label className="flex items-center gap-2 text-sm text-ink">
      <input type="checkbox" className="accent-[rgb(var(--color-accent-rgb))]" checked={checked} onChange={(event) => onChange(event.target.checked)} />
      {label}
    </label>
  );
}

function GeneralSection() {
  const spelling = useSpelling();
  const { projectState, appSettings } = spelling;
  return (
    <div className="flex max-w-md flex-col gap-4">
      <OverrideField
        label="Project language override"
        placeholder="Follow OS / app (en-US shipped)"
        value={projectState.languageOverride}
        onStore={(languageOverride) => void spelling.changeProjectState((current) => ({ ...current, languageOverride }))}
      />
      <OverrideField
        label="App-wide language override"
        placeholder="Follow OS (en-US shipped)"
        value={appSettings.globalLanguageOverride}
        onStore={(globalLanguageOverride) => void spelling.setAppSettings({ ...appSettings, globalLanguageOverride })}
      />
      <CheckRow
        label="Check Spelling While Typing"
        checked={appSettings.checkSpellingWhileTyping}
        onChange={(checkSpellingWhileTyping) => void spelling.setAppSettings({ ...appSettings, checkSpellingWhileTyping })}
      />
      <CheckRow
        label="Check Mechanics While Typing"
        checked={appSettings.checkMechanicsWhileTyping}
        onChange={(checkMechanicsWhileTyping) => void spelling.setAppSettings({ ...appSettings, checkMechanicsWhileTyping })}
      />
    </div>
  );
}

function FieldsSection({ project }: { project: Project }) {
  const spelling = useSpelling();
  const { projectState, appSettings } = spelling;
  const rows = [{ key: 'title', label: 'Title' }, { key: 'body', label: 'Body' }, ...textFields(project)];
  const change = (key: string, which: 'spelling' | 'mechanics', value: boolean) => {
    const switches = { ...fieldSwitches(key, projectState, appSettings), [which]: value };
    void spelling.changeProjectState((current) => ({ ...current, fieldOverrides: { ...current.fieldOverrides, [key]: switches } }));
  };
  return (
    <table className="w-full max-w-md text-sm text-ink">
      <thead>
        <tr className="border-b border-line text-left text-[12px] text-ink-muted">
          <th className="py-1.5 font-medium">Field</th>
          <th className="w-24 py-1.5 text-center font-medium">Spelling</th>
          <th className="w-24 py-1.5 text-center font-medium">Mechanics</th>
        </tr>
      </thead>
      <tbody>
        {rows.map((row) => {
          const switches = fieldSwitches(row.key, projectState, appSettings);
          return (
            <tr key={row.key} className="border-b border-line/50">
              <td className="py-1.5">{row.label}</td>
              {(['spelling', 'mechanics'] as const).map((which) => (
                <td key={which} className="py-1.5 text-center">
                  <input
                    type="checkbox"
                    aria-label={`${row.label}: ${which === 'spelling' ? 'Spelling' : 'Mechanics'}`}
                    className="accent-[rgb(var(--color-accent-rgb))]"
                    checked={switches[which]}
                    onChange={(event) => change(row.key, which, event.target.checked)}
                  />
                </td>
              ))}
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

const kindLabel = (kind: string) => (kind === 'mechanics' ? 'Mechanics' : 'Spelling');

function RemoveButton({ label, onClick }: { label: string; onClick: () => void }) {
  return (
    <Button type="button" variant="ghost" size="icon" aria-label={`Remove ignore: ${label}`} title="Remove" onClick={onClick} className="size-7">
      <X />
    </Button>
  );
}

function DictionarySection() {
  const spelling = useSpelling();
  const { projectState, appSettings, ignoredOccurrences } = spelling;
  const [word, setWord] = useState('');
  const learn = () => {
    const trimmed = word.trim();
    if (!trimmed) return;
    void spelling.learnWord(trimmed).then(() => setWord(''));
  };
  const promote = async (entry: string) => {
    await spelling.setAppSettings({ ...appSettings, learnedWords: [...appSettings.learnedWords, entry] });
    await spelling.changeProjectState((current) => ({ ...current, learnedWords: current.learnedWords.filter((held) => held !== entry) }));
  };
  const ignored = projectState.ignoredIssues.length + projectState.ignoredWords.length + ignoredOccurrences.length;
  return (
    <div className="flex flex-col gap-5">
      <form
        className="flex max-w-md items-center gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          learn();
        }}
      >
        <input aria-label="Learn a word" className={inputClass} placeholder="Learn a word" value={word} onChange={(event) => setWord(event.target.value)} />
        <Button type="submit" variant="primary" size="md" disabled={!word.trim()}>
          Learn word
        </Button>
      </form>
      <WordList title="Project dictionary" empty="No learned words in this project.">
        {projectState.learnedWords.map((entry) => (
          <li key={entry} className="flex items-center justify-between gap-2 py-1">
            <span>{entry}</span>
            <Button type="button" variant="outline" size="sm" onClick={() => void promote(entry)}>
              Promote to app
            </Button>
          </li>
        ))}
      </WordList>
      <WordList title="App dictionary" empty="No learned words in the app.">
        {appSettings.learnedWords.map((entry) => (
          <li key={entry} className="py-1">
            {entry}
          </li>
        ))}
      </WordList>
      <WordList title="Ignored" empty={ignored === 0 ? 'No ignored issues.' : null}>
        {projectState.ignoredIssues.map((issue) => (
          <IgnoredRow
            key={`issue:${issue.kind}:${issue.word}:${issue.message}`}
            text={issue.message}
            detail={`${kindLabel(issue.kind)} · Entire project`}
            onRemove={() => void spelling.unignoreIssue(issue)}
          />
        ))}
        {projectState.ignoredWords.map((entry) => (
          <IgnoredRow key={`word:${entry}`} text={entry} detail="All checks · Entire project" onRemove={() => void spelling.unignoreWord(entry)} />
        ))}
        {ignoredOccurrences.map((entry: SessionIgnore) => (
          <IgnoredRow
            key={`session:${entry.fieldKey}:${entry.start}:${entry.length}:${entry.kind}:${entry.message}`}
            text={entry.message}
            detail={`${kindLabel(entry.kind)} · This occurrence (session)`}
            onRemove={() => spelling.unignoreOccurrence(entry)}
          />
        ))}
      </WordList>
    </div>
  );
}

function WordList({ title, empty, children }: { title: string; empty: string | null; children: React.ReactNode[] | React.ReactNode }) {
  const items = Array.isArray(children) ? children.flat() : [children];
  const none = items.filter(Boolean).length === 0;
  return (
    <section aria-label={title} className="max-w-md">
      <h3 className="mb-1 text-[12px] font-semibold uppercase tracking-wide text-ink-muted">{title}</h3>
      {none && empty ? <p className="text-sm text-ink-faint">{empty}</p> : <ul className="divide-y divide-line/50 text-sm text-ink">{children}</ul>}
    </section>
  );
}

function IgnoredRow({ text, detail, onRemove }: { text: string; detail: string; onRemove: () => void }) {
  return (
    <li className="flex items-center justify-between gap-2 py-1">
      <span className="min-w-0">
        <span className="block truncate">{text}</span>
        <span className="block text-[12px] text-ink-faint">{detail}</span>
      </span>
      <RemoveButton label={text} onClick={onRemove} />
    </li>
  );
}
