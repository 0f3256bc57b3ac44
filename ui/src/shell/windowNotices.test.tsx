import { readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, within } from '@testing-library/react';
import { PROJECT_WINDOW_NOTICES, ProjectWindowNotices, type WindowNoticeParts } from './windowNotices';
import { AiNoticeToast } from '../ai/AiNoticeToast';
import { PublishedNoticeBar } from '../publish/PublishedNotice';
import type { UpdateController } from './updates/useUpdateController';
import type { Backend } from '../native/backend';

afterEach(cleanup);

/** The window's parts with something to tell in every one of them, or in none. */
function partsTelling(telling: boolean) {
  const dismissed: string[] = [];
  const note = (name: string) => () => void dismissed.push(name);
  const parts: WindowNoticeParts = {
    links: { staleLink: telling ? 'This card was moved or deleted.' : null, dismissStaleLink: note('stale link') },
    publish: {
      notice: telling && <PublishedNoticeBar backend={{} as Backend} path="/books/Novel.epub" onDismiss={note('published')} onError={() => {}} />,
    },
    ai: {
      notice: (
        <AiNoticeToast
          notice={telling ? { id: 'n1', kind: 'ready', conversationId: 'c1', label: 'Chat', title: 'Chat is ready', body: 'The answer is in.', action: 'open_chat' } : null}
          onOpen={() => {}}
          onDismiss={note('AI work')}
        />
      ),
    },
    stored: { tabsNotice: telling ? 'The tabs were not reopened.' : null, dismissTabsNotice: note('tabs not reopened') },
    newerHistory: { notRecorded: telling, dismiss: note('history not recorded') },
    unreadFiles: {
      files: telling ? [{ path: '.norvi/conversations/c1.json', kind: 'conversation', reason: 'stream did not contain valid UTF-8' }] : [],
      dismiss: note('files not read'),
    },
    updates: { toast: telling ? { kind: 'error', message: 'The update failed.' } : null, dismissToast: note('update'), openReleaseNotes: () => {} } as unknown as UpdateController,
    error: telling ? 'The project could not be saved.' : null,
    setError: (message) => message === null && dismissed.push('error'),
  };
  return { parts, dismissed };
}

describe('the notices of a project window', () => {
  it('stand one under the other in the one notice stack, each with its Dismiss', () => {
    const { parts, dismissed } = partsTelling(true);
    const { container } = render(<ProjectWindowNotices parts={parts} />);
    const stack = container.querySelector('[data-notice-stack]') as HTMLElement;
    const bars = [...stack.children];
    expect(bars).toHaveLength(PROJECT_WINDOW_NOTICES.length);
    expect(container.querySelectorAll('[data-notice-bar]')).toHaveLength(PROJECT_WINDOW_NOTICES.length);
    for (const bar of bars) {
      expect(bar.hasAttribute('data-notice-bar')).toBe(true);
      fireEvent.click(within(bar as HTMLElement).getByRole('button', { name: 'Dismiss' }));
    }
    expect(dismissed).toEqual(PROJECT_WINDOW_NOTICES.map((n) => n.name));
  });

  it('draw nothing while the window has nothing to tell', () => {
    const { container } = render(<ProjectWindowNotices parts={partsTelling(false).parts} />);
    expect(container.querySelector('[data-notice-stack]')?.children).toHaveLength(0);
  });
});

describe('the bottom of a window', () => {
  // A notice that floats over the window's lower edge covers what lies there (the AI composer,
  // a board's controls); every notice goes into the notice stack instead.
  it('has nothing floating over it outside the notice stack', () => {
    const source = join(process.cwd(), 'src');
    const files = (readdirSync(source, { recursive: true }) as string[]).filter((f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f));
    const floating = /(?:^|[\s'"`])(?:fixed|absolute)\s[^'"`]*\bbottom-(?!full)|\bbottom-(?!full)[^'"`]*\s(?:fixed|absolute)(?:[\s'"`]|$)/;
    const found = files.filter((file) => floating.test(readFileSync(join(source, file), 'utf8'))).map((file) => relative(source, join(source, file)));
    expect(found).toEqual([]);
  });
});

describe('a notice with a lifetime', () => {
  it('leaves on its own, unless the pointer is on it', () => {
    vi.useFakeTimers();
    try {
      const cases = [
        { hovered: false, gone: true },
        { hovered: true, gone: false },
      ];
      for (const { hovered, gone } of cases) {
        const onDismiss = vi.fn();
        const { getByRole, unmount } = render(<PublishedNoticeBar backend={{} as Backend} path="/books/Novel.epub" onDismiss={onDismiss} onError={() => {}} />);
        if (hovered) fireEvent.pointerEnter(getByRole('status', { name: 'Published' }));
        vi.advanceTimersByTime(10000);
        expect(onDismiss).toHaveBeenCalledTimes(gone ? 1 : 0);
        unmount();
      }
    } finally {
      vi.useRealTimers();
    }
  });
});
