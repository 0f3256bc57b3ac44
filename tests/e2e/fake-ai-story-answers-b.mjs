// Scripted model answers for the timeline and board generation tests: what a model would
// answer for a small lighthouse story, in the untidy forms models do answer in.

/** A one-shot (not streamed) reply whose message is this text. */
export const oneShotReply = (text) => ({ json: { choices: [{ index: 0, message: { role: 'assistant', content: text }, finish_reason: 'stop' }] } });

/** A timeline draft for the Story cards "arrival" and "storm": one label, both cards and one issue. */
export function timelineDraftAnswer({ arrival, storm }) {
  return JSON.stringify({
    items: [
      { kind: 'label', text: 'Before the storm' },
      { kind: 'card', sourceCardId: arrival, storyDate: 'the first evening', summary: 'Mara reaches the lighthouse.' },
      { kind: 'card', sourceCardId: storm },
    ],
    issues: [{ message: 'The night of the storm is never dated.', cardIds: [storm] }],
  });
}

/** A Characters proposal wrapped in prose and a fence, with a trailing comma the reader repairs. */
export const charactersAnswer = [
  'Here is what the Story supports:',
  '```json',
  '{"cards": [',
  ' {"title": "Mara", "column": "Main", "fieldValues": {"role": "Lighthouse keeper", "occupation": "Keeper"}, "bodyMarkdown": "## Description\\n- Keeps the lamp burning", "gaps": []},',
  ' {"title": "Ivo", "column": "Supporting", "fieldValues": {"role": "Pilot"}, "gaps": ["age"]},',
  '],',
  ' "gapSummary": ["Mara: how long she has kept the light", "Ivo: where he sails from"]}',
  '```',
  'Let me know if you need more.',
].join('\n');
