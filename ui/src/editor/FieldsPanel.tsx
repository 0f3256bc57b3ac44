// The Fields panel of a card: the fields of the project that fit this card (those its boards show
// or that it holds a value in; the others one click away), each with this card's value in an
// editor that suits its kind. A change goes into the card's draft; leaving an editor saves the card.
import { useState } from 'react';
import type { FieldSchema, FieldValue } from '../native/records';
import { shownFieldText, typedFieldValue, withFieldValue } from './fieldValues';

export function FieldsPanel({
  fields: allFields,
  fitting = null,
  values,
  onChange,
  onCommit,
}: {
  fields: readonly FieldSchema[];
  /** The keys of the fields that fit the card; none: every field does. */
  fitting?: ReadonlySet<string> | null;
  values: Record<string, unknown>;
  onChange: (values: Record<string, unknown>) => void;
  onCommit: () => void;
}) {
  // The text being typed into the focused editor, kept as typed (a list's "a," stays so).
  const [typing, setTyping] = useState<{ key: string; text: string } | null>(null);
  const [showAll, setShowAll] = useState(false);
  // The field being typed into stays while it is typed into, even when it fits no more.
  const fits = (field: FieldSchema) => !fitting || fitting.has(field.key) || typing?.key === field.key;
  const others = allFields.filter((field) => !fits(field)).length;
  const fields = showAll ? allFields : allFields.filter(fits);
  const set = (key: string, value: FieldValue | undefined) => onChange(withFieldValue(values, key, value));
  const control = 'w-full rounded-md border border-line bg-panel px-2 py-1 text-[13px] text-ink outline-none focus:border-accent';

  return (
    <aside aria-label="Fields" className="flex w-64 shrink-0 flex-col border-l border-line/60 text-ink">
      <h2 className="px-3 pb-1 pt-3 text-[13px] font-semibold">Fields</h2>
      <div className="min-h-0 flex-1 space-y-3 overflow-y-auto px-3 pb-3 text-[13px]">
        {allFields.length === 0 && <p className="text-ink-muted">This project has no fields yet.</p>}
        {fields.map((field) => {
          const value = values[field.key];
          const id = `card-field-${field.key}`;
          if (field.kind.type === 'flag')
            return (
              <label key={field.key} className="flex items-center gap-2">
                <input
                  type="checkbox"
                  checked={value === true}
                  onChange={(event) => set(field.key, event.target.checked)}
                  onBlur={onCommit}
                  className="accent-[var(--color-accent)]"
                />
                {field.label}
              </label>
            );
          const text = typing?.key === field.key ? typing.text : shownFieldText(value);
          const typed = {
            id,
            value: text,
            onFocus: () => setTyping({ key: field.key, text: shownFieldText(value) }),
            onChange: (event: React.ChangeEvent<HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement>) => {
              setTyping({ key: field.key, text: event.target.value });
              set(field.key, typedFieldValue(field.kind, event.target.value));
            },
            onBlur: () => {
              setTyping(null);
              onCommit();
            },
            className: control,
          };
          return (
            <div key={field.key}>
              <label htmlFor={id} className="mb-1 block text-xs text-ink-muted">
                {field.label}
              </label>
              {field.kind.type === 'longText' ? (
                <textarea {...typed} rows={3} className={`${control} resize-y`} />
              ) : field.kind.type === 'select' ? (
                <select {...typed}>
                  <option value="">—</option>
                  {field.kind.options.map((option) => (
                    <option key={option} value={option}>
                      {option}
                    </option>
                  ))}
                  {text !== '' && !field.kind.options.includes(text) && <option value={text}>{text}</option>}
                </select>
              ) : (
                <input
                  {...typed}
                  type={field.kind.type === 'number' ? 'number' : 'text'}
                  placeholder={field.kind.type === 'list' ? 'Separate entries with commas' : undefined}
                />
              )}
            </div>
          );
        })}
        {others > 0 && (
          <button type="button" className="text-[12px] text-accent hover:underline" onClick={() => setShowAll((shown) => !shown)}>
            {showAll ? 'Show only the fields of this card' : `Show all fields (${others} more)`}
          </button>
        )}
      </div>
    </aside>
  );
}
