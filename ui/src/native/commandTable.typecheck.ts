// Checked by the type check, never run: the adapter's table agrees with the native commands
// (generated/nativeCommands.ts), and calls the native commands do not take are refused.
import type { Backend } from './backend';
import { commandEntry, commandTable, type TableAgreement } from './commandTable';

// Where the table disagrees, the error names each disagreement.
export const tableAgrees: TableAgreement<typeof commandTable> = true;

const misspelled = { createBoard: commandEntry('create_board', ['nme', 'role']) };
// @ts-expect-error the table sends "nme", which create_board does not read, and leaves out "name"
export const misspelledAgrees: TableAgreement<typeof misspelled> = true;

const stray = { renameBoard: commandEntry('rename_board', ['board', 'name'], { title: '' }) };
// @ts-expect-error a default for a key the method does not send
export const strayAgrees: TableAgreement<typeof stray> = true;

const unknownCommand = {
  // @ts-expect-error no native command of that name
  renameShelf: commandEntry('rename_shelf', ['shelf', 'name']),
};
export const unknownCommandAgrees = unknownCommand;

export async function refusedCalls(backend: Backend): Promise<void> {
  // @ts-expect-error a board's name is a string
  await backend.createBoard(7);
  // @ts-expect-error the role is one of the native board roles
  await backend.createBoard('Notes', 'chapters');
  // @ts-expect-error create_board reads two arguments
  await backend.createBoard('Notes', null, 'more');
  // @ts-expect-error open_project needs its root
  await backend.openProject();
  // @ts-expect-error an index is a number
  await backend.reorderColumn('b1', 'c1', '2');
  const state = await backend.openProject('/novel');
  // @ts-expect-error the answer is the workspace state, whose kinds are the native ones
  if (state.kind === 'project-closed') return;
  // Arguments that may be left out are optional parameters; their defaults are sent.
  await backend.addColumn('b1', 'Done');
  await backend.createBoard('Notes', 'notes');
}
