// The fake provider's answers to the story analysis and outline jobs: each request is told
// apart by its system prompt and answered with the JSON reply a model would give, built from
// the request itself (the skill it names, the card ids and beat labels it lists).

const textOf = (content) => (typeof content === 'string' ? content : Array.isArray(content) ? content.map((p) => p.text ?? '').join('') : '');

function prompts(body) {
  const messages = Array.isArray(body?.messages) ? body.messages : [];
  const system = [body?.system, ...messages.filter((m) => m.role === 'system').map((m) => textOf(m.content))].filter(Boolean).join('\n');
  const user = messages.filter((m) => m.role === 'user').map((m) => textOf(m.content)).join('\n');
  return { system, user, streamed: body?.stream === true };
}

/** A one-shot reply in the OpenAI-compatible shape, carrying the JSON text. */
const jsonReply = (value) => ({ json: { choices: [{ index: 0, message: { role: 'assistant', content: JSON.stringify(value) }, finish_reason: 'stop' }] } });

/**
 * Answers the analysis passes: `findingsBySkill` maps a skill heading's first word
 * ("Continuity", "Naming", "POV", "Plot", "Prose") to the findings that pass reports.
 */
export function analysisResponder(findingsBySkill, { delayMs = 0 } = {}) {
  return (body) => {
    const { system, streamed } = prompts(body);
    const skill = /# (\S+)[^\n]* skill/.exec(system);
    if (streamed || !skill) return null;
    return { ...jsonReply({ findings: findingsBySkill[skill[1]] ?? [], notes: [] }), delayMs };
  };
}

/** Answers outline batches: the cards of the batch, in order, onto the style's beats in turn. */
export function outlineResponder({ gaps = [], delayMs = 0 } = {}) {
  return (body) => {
    const { system, user, streamed } = prompts(body);
    if (streamed || !system.includes('Generate outline from Story')) return null;
    const labelsLine = /Columns \/ beat labels \(in order\):\r?\n([^\r\n]+)/.exec(system);
    const labels = (labelsLine?.[1] ?? '').replace(/\.$/, '').split('; ');
    const batch = user.slice(user.indexOf('## Source batch'));
    const ids = [...batch.matchAll(/^id: (.+)$/gm)].map((m) => m[1]);
    return {
      ...jsonReply({ assignments: ids.map((id, at) => ({ sourceCardId: id, beatLabel: labels[Math.min(at, labels.length - 1)] })), gaps }),
      delayMs,
    };
  };
}
