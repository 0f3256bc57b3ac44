import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, renderHook, waitFor } from '@testing-library/react';
import { useUnreadFiles } from './UnreadFilesNotice';
import type { UnreadProjectFile } from '../native/generated/nativeCommands';

afterEach(cleanup);

const conversation: UnreadProjectFile = { path: '.norvi/conversations/c1.json', kind: 'conversation', reason: 'stream did not contain valid UTF-8' };
const record: UnreadProjectFile = { path: '.norvi/history/operations/o1.json', kind: 'history record', reason: 'expected value' };

/** A native side whose list of files not read the test sets, telling the page as it changes. */
function nativeSide() {
  let files: UnreadProjectFile[] = [];
  const told = new Set<() => void>();
  let asked = 0;
  return {
    backend: {
      listUnreadFiles: async () => {
        asked += 1;
        return files;
      },
      subscribeUnreadFiles: (handler: () => void) => {
        told.add(handler);
        return () => void told.delete(handler);
      },
    },
    change(next: UnreadProjectFile[]) {
      files = next;
      for (const handler of told) handler();
    },
    asked: () => asked,
    listening: () => told.size,
  };
}

describe('the files not read of a window', () => {
  it('are asked as the project opens and again whenever the native side says they changed; a dismissed list stays away until it changes', async () => {
    const native = nativeSide();
    const { result, rerender } = renderHook(({ root }) => useUnreadFiles(native.backend, root), { initialProps: { root: null as string | null } });
    expect(native.asked()).toBe(0);
    native.change([conversation]);
    rerender({ root: '/books/Novel' });
    await waitFor(() => expect(result.current.files).toEqual([conversation]));
    act(() => result.current.dismiss());
    expect(result.current.files).toEqual([]);
    act(() => native.change([conversation, record]));
    await waitFor(() => expect(result.current.files).toEqual([conversation, record]));
    act(() => native.change([]));
    await waitFor(() => expect(result.current.files).toEqual([]));
    rerender({ root: null });
    expect(native.listening()).toBe(0);
  });
});
