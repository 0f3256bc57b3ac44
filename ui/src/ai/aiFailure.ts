// A failure of the AI work in words the author can act on: never a raw error object, never a
// file path or an internal id.

const rules: [RegExp, string][] = [
  [
    /used by another process|os error 32|sharing violation|resource busy|ebusy/i,
    'Norvi could not save chat progress because the project file was briefly busy (common with cloud-synced folders such as Dropbox). If the reply looks incomplete, send another message and ask Chat to continue.',
  ],
  [
    /could not save|could not update tool activity/i,
    'Norvi could not save a step of this reply to the conversation file. If something looks missing, send another message and ask Chat to continue.',
  ],
  [
    /finished but could not be saved/i,
    'The reply finished, but Norvi could not save it to the conversation file. Send another message if you need Chat to repeat or continue.',
  ],
  [
    /unauthori[sz]ed|\b401\b|sign-in|sign in|credential|api key|expired/i,
    'Chat could not reach your AI provider. Open Settings → AI and reconnect or check your sign-in.',
  ],
  [/cancelled|canceled/i, 'Stopped.'],
  [
    /unknown source card|omitted source card|omitted.*story card|references an unknown/i,
    'Outline generation could not place every Story card in this pass. Try again.',
  ],
];

/** The text of any thrown value: a string as it is, an Error's message, else its JSON. */
export function failureText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  if (failure === null || failure === undefined) return '';
  if (typeof failure === 'object' && typeof (failure as { message?: unknown }).message === 'string') {
    return (failure as { message: string }).message;
  }
  try {
    return JSON.stringify(failure);
  } catch {
    return String(failure);
  }
}

export function describeAiFailure(failure: unknown): string {
  const text = failureText(failure).trim();
  if (text === '') return 'Something went wrong with Chat. Send another message to try again.';
  // A write refused past its file's bound says what is too long in its own words.
  const tooLong = /would make a file larger than/.test(text);
  if (!tooLong) for (const [pattern, words] of rules) if (pattern.test(text)) return words;
  let plain = text
    // A conversation's own files are named by what they hold, the rest by "the project file".
    .replace(/(?:[A-Za-z]:\\|\/)[^\s"']*[\\/]conversations[\\/]index\.json\b/g, 'the list of conversations')
    .replace(/(?:[A-Za-z]:\\|\/)[^\s"']*[\\/]conversations[\\/][^\s"'\\/]+\.json\b/g, 'the conversation file')
    .replace(/[A-Za-z]:\\[^\s"']*/g, 'the project file')
    .replace(/(?:\/|\b)[^\s"']*\.json\b/g, 'the project file')
    .replace(/[A-Za-z0-9_-]{16,}/g, 'a Story card')
    .replace(/\s+/g, ' ')
    .trim();
  if (plain.length > 280) plain = `${plain.slice(0, 277)}…`;
  return plain;
}
