import { expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import type { Backend } from '../native/backend';
import type { Board, Project } from '../native/types';
import { type PublishRequest, useShellPublishDialog } from './ShellPublishDialog';

const board = {
  id: 'b1',
  name: 'Novel',
  role: 'story',
  columns: [{ id: 'c1', name: 'One', placements: [] }],
  settings: { cardFaceFields: [], emphasizedFields: [], publish: { columns: ['c1'], includeFields: [], themeId: 'folio' } },
} as unknown as Board;
const project = { id: 'p', name: 'Novel', boards: [board], cards: [], fields: [] } as unknown as Project;

// The window's hold of the dialog, as the main window keeps it: a button opens it for the present.
function Host({ backend }: { backend: Backend }) {
  const [request, setRequest] = useState<PublishRequest | null>(null);
  const hosted = useShellPublishDialog({
    backend,
    project,
    projectRoot: '/p',
    board,
    runWorkspaceCommand: async () => null,
    onError: () => {},
    request,
    onRequestChange: setRequest,
    onWritingChange: () => {},
  });
  return (
    <>
      <button type="button" onClick={() => setRequest({ entry: null })}>
        open
      </button>
      {hosted.element}
      {hosted.notice}
    </>
  );
}

it('tells what the last publish wrote until the dialog opens again for a new one', async () => {
  const backend = {
    previewPublishHtml: vi.fn(() => new Promise(() => {})),
    chooseSaveFile: vi.fn(async () => '/books/Novel'),
    publishBoard: vi.fn(async () => []),
  } as unknown as Backend;
  render(<Host backend={backend} />);
  fireEvent.click(screen.getByRole('button', { name: 'open' }));
  await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Publish' })));
  await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Publish board' })).toBeNull());
  expect(screen.getByText('Novel.docx')).toBeTruthy();

  fireEvent.click(screen.getByRole('button', { name: 'open' }));
  expect(screen.getByRole('dialog', { name: 'Publish board' })).toBeTruthy();
  expect(screen.queryByText('Novel.docx')).toBeNull();
});
