// The format commands of the rich editor, by the names the Format menu, the shortcuts and the
// toolbar use: one table from a command name to what the editor does with the selection.
import type { ChainedCommands, Editor } from '@tiptap/core';
import { stepFontSize } from './extensions';

// Each command adds its steps to a chain: a focused one to apply it, a dry one to ask whether it can.
type Command = (chain: ChainedCommands, editor: Editor) => ChainedCommands;

// The marks that carry formatting; links, comments and mentions are not formatting.
const FORMATTING_MARKS = ['bold', 'italic', 'underline', 'strike', 'highlight', 'superscript', 'subscript', 'code', 'textStyle'];

const heading = (level: number): Command => (c) => c.setNode('heading', { level, class: null });

const clearFormatting: Command = (chain, e) => {
  for (const mark of FORMATTING_MARKS) if (e.schema.marks[mark]) chain.unsetMark(mark, { extendEmptyMarkRange: true });
  // Screenplay lines keep their element; prose blocks become plain paragraphs.
  if (e.schema.nodes.heading) chain.clearNodes();
  return chain;
};

export const FORMAT_COMMANDS: Readonly<Record<string, Command>> = {
  bold: (c) => c.toggleBold(),
  italic: (c) => c.toggleItalic(),
  underline: (c) => c.toggleUnderline(),
  strikethrough: (c) => c.toggleStrike(),
  highlight: (c) => c.toggleHighlight(),
  superscript: (c) => c.toggleSuperscript(),
  subscript: (c) => c.toggleSubscript(),
  'increase-font-size': (c, e) => c.setFontSize(stepFontSize(e.getAttributes('textStyle').fontSize, 1)),
  'decrease-font-size': (c, e) => c.setFontSize(stepFontSize(e.getAttributes('textStyle').fontSize, -1)),
  'style-normal': (c) => c.setParagraph(),
  'style-title': (c) => c.setNode('heading', { level: 1, class: 'title' }),
  'heading-1': heading(1),
  'heading-2': heading(2),
  'heading-3': heading(3),
  'heading-4': heading(4),
  'heading-5': heading(5),
  'heading-6': heading(6),
  'block-quote': (c) => c.toggleBlockquote(),
  code: (c) => c.toggleCodeBlock(),
  'bulleted-list': (c) => c.toggleBulletList(),
  'numbered-list': (c) => c.toggleOrderedList(),
  'task-list': (c) => c.toggleTaskList(),
  'remove-link': (c) => c.extendMarkRange('link').unsetLink(),
  callout: (c) => c.insertContent({ type: 'callout', content: [{ type: 'paragraph' }] }),
  aside: (c) => c.insertContent({ type: 'aside', content: [{ type: 'paragraph' }] }),
  'horizontal-rule': (c) => c.setHorizontalRule(),
  'table-add-row': (c) => c.addRowAfter(),
  'table-remove-row': (c) => c.deleteRow(),
  'table-add-column': (c) => c.addColumnAfter(),
  'table-remove-column': (c) => c.deleteColumn(),
  'table-delete': (c) => c.deleteTable(),
  'clear-formatting': clearFormatting,
};

const SCREENPLAY_PREFIX = 'sp-';

/** Applies a format command; answers whether the editor applied it (unknown names and commands the schema lacks answer false). */
export function runFormatCommand(editor: Editor, id: string): boolean {
  return formatChain(editor, id, editor.chain().focus());
}

/** Whether a format command would apply at the selection, without applying it. */
export function canRunFormatCommand(editor: Editor, id: string): boolean {
  if (id === 'remove-link' && !editor.isActive('link')) return false;
  // A style the paragraph already has stays on offer: choosing it again changes nothing.
  if (STYLE_IN_PLACE[id]?.(editor)) return true;
  return formatChain(editor, id, editor.can().chain());
}

const STYLE_IN_PLACE: Readonly<Record<string, (editor: Editor) => boolean>> = {
  'style-normal': (e) => e.isActive('paragraph') && !e.isActive('heading'),
  'style-title': (e) => e.isActive('heading', { class: 'title' }),
  ...Object.fromEntries([1, 2, 3, 4, 5, 6].map((level) => [`heading-${level}`, (e: Editor) => e.isActive('heading', { level, class: null })])),
};

function formatChain(editor: Editor, id: string, chain: ChainedCommands): boolean {
  try {
    if (id.startsWith(SCREENPLAY_PREFIX)) return chain.setScreenplayElement(id.slice(SCREENPLAY_PREFIX.length)).run();
    const command = FORMAT_COMMANDS[id];
    return command ? command(chain, editor).run() : false;
  } catch {
    // A command of an extension this editor does not carry (a list in a screenplay card).
    return false;
  }
}

/** Whether the caret is in a table, where the table commands apply. */
export const caretInTable = (editor: Editor) => editor.isActive('table');

/** Inserts an empty table with a header row at the caret. */
export const insertTable = (editor: Editor, rows: number, columns: number) =>
  editor.chain().focus().insertTable({ rows: Math.max(1, rows), cols: Math.max(1, columns), withHeaderRow: true }).run();
