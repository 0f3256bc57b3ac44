import { describe, expect, it } from 'vitest';
import { describeAiFailure } from './aiFailure';

describe('describeAiFailure', () => {
  it.each([
    ['', 'Something went wrong with Chat. Send another message to try again.'],
    ['write failed: The process cannot access the file because it is being used by another process. (os error 32)', /briefly busy/],
    ['could not update tool activity: disk full', /could not save a step of this reply/],
    ['the reply finished but could not be saved: disk full', /The reply finished, but Norvi could not save it/],
    ['HTTP 401 Unauthorized', 'Chat could not reach your AI provider. Open Settings → AI and reconnect or check your sign-in.'],
    ['The API key was refused', /reconnect or check your sign-in/],
    ['cancelled', 'Stopped.'],
    ['The model omitted 2 Story cards', 'Outline generation could not place every Story card in this pass. Try again.'],
    ['The AI provider did not answer within 120 seconds.', 'The AI provider did not answer within 120 seconds.'],
    ['cannot read C:\\Users\\me\\Novel\\.norvi\\conversations\\x.json now', 'cannot read the conversation file now'],
    [
      '/home/me/Novel/.norvi/conversations/abcdefghijklmnopqrstu.json: is larger than 64 MB, the most that is read of such a file',
      'the conversation file: is larger than 64 MB, the most that is read of such a file',
    ],
    ['/home/me/Novel/.norvi/conversations/index.json: is not a regular file', 'the list of conversations: is not a regular file'],
    ['cannot read /home/me/Novel/.norvi/ui-session.json now', 'cannot read the project file now'],
    [
      'could not save the reply: the conversation "Plans" would make a file larger than 64 MB, the most that is read of such a file',
      'could not save the reply: the conversation "Plans" would make a file larger than 64 MB, the most that is read of such a file',
    ],
    ['no card conversation-abcdefghijklmnopqrstu here', 'no card a Story card here'],
    ['  two\n\nlines  ', 'two lines'],
  ])('%j', (text, expected) => {
    const words = describeAiFailure(text);
    if (expected instanceof RegExp) expect(words).toMatch(expected);
    else expect(words).toBe(expected);
  });

  it('cuts a long text to 280 characters', () => {
    const words = describeAiFailure('word '.repeat(100));
    expect(words).toHaveLength(278);
    expect(words.endsWith('…')).toBe(true);
  });

  it('reads an error object by its message, never as [object Object]', () => {
    expect(describeAiFailure(new Error('Provider said no'))).toBe('Provider said no');
    expect(describeAiFailure({ message: 'Quota reached' })).toBe('Quota reached');
  });
});
