import { describe, expect, it } from 'vitest';
import type { StoredConversation } from '../../native/conversation';
import { JOB_ITEM_TAGS, writeJobItem } from './jobItems';
import { type RegistryPhase, chooseConversationScreen } from './screenChoice';

const preview = (status: string) =>
  writeJobItem('Preview', JOB_ITEM_TAGS.outlinePreview, { status, style: 'seven-point', sourceBoardId: 'b1', assignments: [], gaps: [] });
const progress = (status: string, request?: object) =>
  writeJobItem('Progress', JOB_ITEM_TAGS.outlineProgress, { status, lines: ['x'], ...(request ? { request } : {}) });
const boardProgress = (status: string, request?: object) =>
  writeJobItem('Progress', JOB_ITEM_TAGS.boardProgress, { status, lines: [], ...(request ? { request } : {}) });
const boardProposal = (status: string) => writeJobItem('Proposal', JOB_ITEM_TAGS.boardProposal, { status, proposal: {} });
const outlineRequest = { sourceBoardId: 'b1', style: 'seven-point' };
const boardRequest = { targetBoardId: 'b2', templateId: 'characters', sourceBoardIds: ['b1'] };

const conversation = (type: string, ...contents: string[]) =>
  ({
    id: 'c1',
    type,
    items: contents.map((content, i) => ({ kind: 'message', id: `m${i}`, role: 'assistant', content, createdAt: 't' })),
  }) as unknown as StoredConversation;

describe('the screen of a selected conversation', () => {
  it.each<[string, string, RegistryPhase | null, string[], string]>([
    ['an analysis, always', 'analyze_story', null, [], 'analysis'],
    ['a chat', 'chat', 'running', [], 'transcript'],
    ['a timeline board’s conversation', 'timeline', null, [], 'transcript'],
    ['an outline with a running job', 'generate_outline', 'running', [preview('applied')], 'outline'],
    ['an outline job stopped in the registry', 'generate_outline', 'stopped', [], 'outline'],
    ['an outline with nothing yet', 'generate_outline', null, [], 'outline'],
    ['an outline with a pending preview', 'generate_outline', null, [progress('failed'), preview('pending')], 'outline'],
    ['an applied outline', 'generate_outline', null, [preview('pending'), preview('applied')], 'transcript'],
    ['a cancelled outline', 'generate_outline', null, [progress('running'), preview('cancelled')], 'transcript'],
    ['an outline whose last progress runs', 'generate_outline', null, [progress('running')], 'outline'],
    ['an outline failed with a request', 'generate_outline', null, [progress('failed', outlineRequest)], 'outline'],
    ['an outline failed without a request', 'generate_outline', null, [progress('failed')], 'transcript'],
    ['an outline stopped with an unknown style', 'generate_outline', null, [progress('stopped', { sourceBoardId: 'b1', style: 'odd' })], 'transcript'],
    ['a timeline job with nothing yet', 'generate_timeline', null, [], 'timeline'],
    ['a board job with nothing yet', 'generate_board', null, [], 'transcript'],
    ['a board job in preview', 'generate_board', 'preview', [], 'board'],
    ['a board proposal pending', 'generate_board', null, [boardProposal('pending')], 'board'],
    ['a board proposal applied', 'generate_board', null, [boardProgress('running'), boardProposal('applied')], 'transcript'],
    ['a board job running', 'generate_board', null, [boardProgress('running')], 'board'],
    ['a board job stopped with a request', 'generate_board', null, [boardProgress('stopped', boardRequest)], 'board'],
    ['a board job failed with an unknown template', 'generate_board', null, [boardProgress('failed', { ...boardRequest, templateId: 'nope' })], 'transcript'],
  ])('%s', (_name, type, registry, contents, screen) => {
    expect(chooseConversationScreen(type, registry, conversation(type, ...contents))).toBe(screen);
  });
});
