import { expect, it } from 'vitest';
import { commentMarksKey } from './commentMarks';
import { grammarMarksKey } from './grammarMarks';
import { mentionMarksKey } from './mentionMarks';
import { showDecorations } from './metaDecorations';
import { spellingMarksKey } from './spellingMarks';
import { editorWith } from './testEditors';

const keys = [
  ['comment', commentMarksKey],
  ['mention', mentionMarksKey],
  ['spelling', spellingMarksKey],
  ['grammar', grammarMarksKey],
] as const;

it.each(keys)('%s marks: a transaction only when there is something to show or to take away', (_kind, key) => {
  const editor = editorWith('<p>One two three</p>');
  let transactions = 0;
  editor.on('transaction', () => (transactions += 1));
  const mark = { from: 1, to: 4, id: 'c1', className: 'spelling-underline', category: 'nouns', mention: { term: 'One' } };
  const shown = () => key.getState(editor.state)!.find().map((d) => [d.from, d.to]);

  // [decorations handed over, transactions made, decorations shown]
  const steps: [object[], number, number[][]][] = [
    [[], 0, []],
    [[mark], 1, [[1, 4]]],
    [[mark], 1, [[1, 4]]],
    [[], 1, []],
    [[], 0, []],
  ];
  for (const [items, made, after] of steps) {
    transactions = 0;
    showDecorations(editor, key, items as never);
    expect([transactions, shown()]).toEqual([made, after]);
  }
});
