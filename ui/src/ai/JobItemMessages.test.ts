import { describe, expect, it } from 'vitest';
import { proposalItemContent } from './boardJobs';
import type { AiConversationItem } from '../native/conversation';
import { hiddenJobItems } from './JobItemMessages';
import { timelinePreviewContent, timelineProgressContent } from './timelineJobs';

const message = (id: string, content: string, role = 'assistant'): AiConversationItem => ({ kind: 'message', id, role, content, createdAt: '' });
const draft = { items: [], issues: [] };
const proposal = { targetBoardId: 't', templateId: 'characters', sourceBoardIds: ['s'], cards: [], gapSummary: [] };

describe('job items a later message replaces', () => {
  it.each<[string, AiConversationItem[], string[]]>([
    ['only the newest progress shows', [message('r1', timelineProgressContent('running', [], 's')), message('r2', timelineProgressContent('running', ['a'], 's')), message('f', timelineProgressContent('failed', ['a'], 's', 'x'))], ['r1', 'r2']],
    ['a pending preview goes once applied', [message('p', timelinePreviewContent('P', 'pending', 's', draft)), message('a', timelinePreviewContent('A', 'applied', 's', draft, 'b'))], ['p']],
    ['a pending preview stays while nothing settled it', [message('p', timelinePreviewContent('P', 'pending', 's', draft)), message('u', 'ok', 'user')], []],
    ['board proposals: earlier pending ones stay until Confirm or Cancel', [message('p1', proposalItemContent('1', 'pending', proposal)), message('p2', proposalItemContent('2', 'pending', proposal))], []],
    ['board proposals: cancelled hides every pending one', [message('p1', proposalItemContent('1', 'pending', proposal)), message('p2', proposalItemContent('2', 'pending', proposal)), message('c', proposalItemContent('C', 'cancelled', proposal))], ['p1', 'p2']],
    ['an ordinary message with a broken block is no item', [message('x', '```norvi-generate-board-progress\n{nope\n```'), message('y', '```norvi-generate-board-progress\n{nope\n```')], []],
  ])('%s', (_label, items, hidden) => {
    expect([...hiddenJobItems(items)].sort()).toEqual(hidden);
  });
});
