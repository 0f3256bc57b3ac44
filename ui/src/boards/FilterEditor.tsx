// The filter editor: a name and the criteria a card must all match.
import { Plus, X } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../kit/Button';
import { Buttons, fieldClass, ModalDialog, useInitialFocus } from '../kit/Dialog';
import { mergeClassNames } from '../kit/classNames';
import { ALL_CARDS, CARDS_WITHOUT_BOARDS, criterionComplete, matchableFields } from './filters';
import type { FilterCriterion, ProjectRecord } from '../native/records';

const newFieldMatch = (): FilterCriterion => ({ type: 'fieldMatch', field: 'title', kind: 'contains', value: '' });

/** The criterion a row becomes when its kind is changed. */
export function criterionOfKind(kind: FilterCriterion['type'], project: ProjectRecord): FilterCriterion {
  if (kind === 'onBoard') return { type: 'onBoard', boardId: project.boards[0]?.id ?? '' };
  if (kind === 'notOnAnyBoard') return { type: 'notOnAnyBoard' };
  return newFieldMatch();
}

/** What the editor starts with for a filter id (none for a new filter). */
export function editorStart(project: ProjectRecord, filterId: string | null): { name: string; criteria: FilterCriterion[] } {
  if (filterId === null || filterId === ALL_CARDS) return { name: '', criteria: [] };
  if (filterId === CARDS_WITHOUT_BOARDS) return { name: '', criteria: [{ type: 'notOnAnyBoard' }] };
  const saved = project.filters?.find((f) => f.id === filterId);
  return saved ? { name: saved.name, criteria: saved.criteria.map((c) => ({ ...c })) } : { name: '', criteria: [] };
}

export const canSaveFilter = (name: string, criteria: readonly FilterCriterion[]) =>
  name.trim() !== '' && criteria.length > 0 && criteria.every(criterionComplete);

const selectClass = 'h-9 rounded-lg border border-line bg-surface px-2 text-sm text-ink outline-none focus:border-accent';

export function FilterEditor({
  project,
  filterId,
  onCancel,
  onCreate,
  onUpdate,
}: {
  project: ProjectRecord;
  /** The filter being edited; null for a new filter. */
  filterId: string | null;
  onCancel: () => void;
  onCreate: (name: string, criteria: FilterCriterion[]) => void;
  onUpdate: (filterId: string, name: string, criteria: FilterCriterion[]) => void;
}) {
  const start = editorStart(project, filterId);
  const [name, setName] = useState(start.name);
  const nameField = useInitialFocus<HTMLInputElement>();
  const [criteria, setCriteria] = useState<FilterCriterion[]>(start.criteria);
  const saved = filterId !== null && (project.filters ?? []).some((f) => f.id === filterId);
  const title = filterId === null ? 'New Filter' : 'Edit Filter';
  const ready = canSaveFilter(name, criteria);
  const fields = matchableFields(project);
  const setAt = (at: number, criterion: FilterCriterion) => setCriteria((list) => list.map((c, i) => (i === at ? criterion : c)));
  const create = () => ready && onCreate(name.trim(), criteria);
  return (
    <ModalDialog label={title} className="w-[min(640px,94vw)]" as="form" onSubmit={() => !saved && create()}>
      <h2 className="px-5 pt-4 text-base font-semibold text-ink">{title}</h2>
      <div className="flex flex-col gap-4 p-5">
        <label className="flex flex-col gap-1.5 text-sm text-ink-muted">
          Name
          <input ref={nameField} aria-label="Name" className={fieldClass} value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <fieldset className="flex flex-col gap-2">
          <legend className="text-sm font-medium text-ink">Criteria</legend>
          <p className="text-[13px] text-ink-muted">A card must match every criterion. Text matching ignores capitalization.</p>
          {criteria.map((criterion, at) => (
            <div key={at} className="flex flex-wrap items-center gap-2 rounded-lg border border-line/70 bg-surface/50 p-2">
              <select aria-label="Criterion" className={selectClass} value={criterion.type} onChange={(e) => setAt(at, criterionOfKind(e.target.value as FilterCriterion['type'], project))}>
                <option value="fieldMatch">Field match</option>
                <option value="onBoard">On board</option>
                <option value="notOnAnyBoard">Not on any board</option>
              </select>
              {criterion.type === 'fieldMatch' && (
                <>
                  <select aria-label="Field" className={selectClass} value={criterion.field} onChange={(e) => setAt(at, { ...criterion, field: e.target.value })}>
                    {fields.map((f) => (
                      <option key={f.key} value={f.key}>
                        {f.label}
                      </option>
                    ))}
                  </select>
                  <select aria-label="Match" className={selectClass} value={criterion.kind} onChange={(e) => setAt(at, { ...criterion, kind: e.target.value as 'exact' })}>
                    <option value="exact">Exact</option>
                    <option value="contains">Contains</option>
                    <option value="startsWith">Starts with</option>
                  </select>
                  <input aria-label="Value" className={mergeClassNames(fieldClass, 'w-auto min-w-32 flex-1')} value={criterion.value} onChange={(e) => setAt(at, { ...criterion, value: e.target.value })} />
                </>
              )}
              {criterion.type === 'onBoard' && (
                <select aria-label="Board" className={`${selectClass} flex-1`} value={criterion.boardId} onChange={(e) => setAt(at, { ...criterion, boardId: e.target.value })}>
                  {project.boards.map((b) => (
                    <option key={b.id} value={b.id}>
                      {b.name}
                    </option>
                  ))}
                </select>
              )}
              <Button type="button" size="icon" className="ml-auto" aria-label={`Remove criterion ${at + 1}`} disabled={criteria.length <= 1}
                onClick={() => setCriteria((list) => list.filter((_, i) => i !== at))}>
                <X />
              </Button>
            </div>
          ))}
          <Button type="button" variant="outline" size="sm" className="self-start" onClick={() => setCriteria((list) => [...list, newFieldMatch()])}>
            <Plus /> Add criterion
          </Button>
        </fieldset>
        <Buttons>
          <Button type="button" variant="ghost" size="md" onClick={onCancel}>
            Cancel
          </Button>
          {saved ? (
            <>
              <Button type="button" variant="outline" size="md" disabled={!ready} onClick={create}>
                Save as new filter
              </Button>
              <Button type="button" variant="primary" size="md" disabled={!ready} onClick={() => ready && onUpdate(filterId!, name.trim(), criteria)}>
                Update
              </Button>
            </>
          ) : (
            <Button type="submit" variant="primary" size="md" disabled={!ready}>
              {filterId === null ? 'Save' : 'Save as new filter'}
            </Button>
          )}
        </Buttons>
      </div>
    </ModalDialog>
  );
}
