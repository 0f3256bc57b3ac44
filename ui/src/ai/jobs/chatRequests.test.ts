import { expect, it } from 'vitest';
import { NO_CHAT_REQUESTS, requestedConversation, withHandled } from './chatRequests';

it.each([
  ['nothing asked', {}, null],
  ['an analysis', { analysisConversationId: 'a' }, { key: 'analysisConversationId', id: 'a' }],
  ['an outline with its job', { outlineConversationId: 'o', outlineJob: { conversationId: 'o', sourceBoardId: 's', style: 'seven-point' } }, { key: 'outlineConversationId', id: 'o' }],
  ['a generated board', { generatedBoardConversationId: 'g' }, { key: 'generatedBoardConversationId', id: 'g' }],
  ['a timeline', { timelineConversationId: 't' }, { key: 'timelineConversationId', id: 't' }],
  ['a chat begun on the home page', { initialConversationId: 'h' }, { key: 'initialConversationId', id: 'h' }],
  ['a job conversation before the initial one', { initialConversationId: 'h', timelineConversationId: 't' }, { key: 'timelineConversationId', id: 't' }],
])('the chat view shows the conversation of %s', (_name, requests, shown) => {
  expect(requestedConversation({ ...NO_CHAT_REQUESTS, ...requests })).toEqual(shown);
});

it('a handled request is cleared and the others stay', () => {
  const requests = { ...NO_CHAT_REQUESTS, outlineConversationId: 'o', outlineJob: { conversationId: 'o', sourceBoardId: 's', style: 'seven-point' } };
  const handled = withHandled(requests, 'outlineConversationId');
  expect(handled).toEqual({ ...requests, outlineConversationId: null });
  expect(withHandled(handled, 'outlineJob')).toEqual(NO_CHAT_REQUESTS);
  expect(withHandled(NO_CHAT_REQUESTS, 'timelineJob')).toBe(NO_CHAT_REQUESTS);
});
