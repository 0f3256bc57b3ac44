// The texts the spelling dialog checks for a card: its title, its body's text and each text
// field of the project, as the editor currently holds them when it can say.
import { bodyPlainText } from '../kit/bodyText';
import type { Card, Project } from '../native/types';
import type { FieldSchema } from '../native/generated/nativeCommands';

export interface FieldText {
  fieldKey: string;
  label: string;
  text: string;
}

/** A project field as far as the checks read it; only fields of the text kind are checked. */
export interface ProjectFieldSchema extends Pick<FieldSchema, 'key' | 'label'> {
  kind?: { type?: string };
}

export const textFields = (project: Project): ProjectFieldSchema[] =>
  ((project as { fields?: ProjectFieldSchema[] }).fields ?? []).filter((field) => field.kind?.type === 'text');

/** The texts the dialog checks: title, body, then each text field of the project, from the editor's snapshot when it has one. */
export function spellingFieldTexts(
  project: Project,
  card: Card,
  snapshot: { title: string; body: string; fields: Record<string, unknown> } | null,
): FieldText[] {
  const fields = snapshot?.fields ?? card.fields ?? {};
  return [
    { fieldKey: 'title', label: 'Title', text: snapshot?.title ?? card.title },
    // The body's words as the page shows them, not its Markdown markers.
    { fieldKey: 'body', label: 'Body', text: bodyPlainText(snapshot?.body ?? card.body ?? '') },
    ...textFields(project).map((field) => ({
      fieldKey: field.key,
      label: field.label,
      text: typeof fields[field.key] === 'string' ? (fields[field.key] as string) : '',
    })),
  ];
}
