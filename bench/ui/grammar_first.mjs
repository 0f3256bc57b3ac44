// Run by hand: node bench/ui/grammar_first.mjs [path to norvi] [runs]
// The first grammar highlighting after start-up against the second: in a fresh process, once the
// window has drawn its first view (the earliest moment an author could open a card), the page
// asks for the highlights of a 3,000-word card, then of another 3,000-word card, each timed in
// the page from the call to its answer. The second card holds the first one's sentences in
// another order, so that both cost the parser the same and only what the first call still
// pays for being first tells them apart. The grammar model loads off the main thread at
// start-up, so the first answer should cost about what the second does. Each run starts its
// own process; the medians are printed.
import { resolve } from 'node:path';
import { appPage, launchNorvi } from '../../tests/e2e/harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
const runs = Number(process.argv[3] ?? 5);
const WORDS = 3000;

const subjects = ['The keeper', 'His daughter', 'The old sailor', 'A tired clerk', 'The captain', 'Our neighbour'];
const verbs = ['climbed', 'watched', 'painted', 'closed', 'carried', 'counted'];
const objects = ['the narrow stairs', 'the grey harbour', 'a wooden box', 'the heavy door', 'the last boat', 'every lamp'];
const endings = ['at dusk', 'before the storm', 'with great care', 'in the morning', 'after the long winter', 'without a word'];

/** The sentences of a card of about `words` words; `seed` makes each card's its own. */
function sentencesOf(words, seed) {
  const sentences = [];
  let count = 0;
  for (let n = seed; count < words; n++) {
    const sentence = `${subjects[n % 6]} ${verbs[(n * 5 + seed) % 6]} ${objects[(n * 7 + 1) % 6]} ${endings[(n * 11 + seed) % 6]}.`;
    sentences.push(n % 4 === 3 ? `${sentence.slice(0, -1)}, and the ${['wind', 'sea', 'night'][n % 3]} was ${['quiet', 'cold', 'dark'][(n + seed) % 3]}.` : sentence);
    count += sentences[sentences.length - 1].split(' ').length;
  }
  return sentences;
}

/** Two cards of the same sentences, the second's begun halfway through and wrapped round. */
function cardPair(words, seed) {
  const sentences = sentencesOf(words, seed);
  const half = Math.floor(sentences.length / 2);
  return [sentences.join(' '), [...sentences.slice(half), ...sentences.slice(0, half)].join(' ')];
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const first = [];
const second = [];
for (let run = 0; run < runs; run++) {
  const app = await launchNorvi(binary);
  try {
    const page = await appPage(app.browser);
    await page.waitForFunction(() => window.__norvi !== undefined, { timeout: 30000 });
    await page.waitForSelector('[data-norvi-ready]', { timeout: 30000 });
    const times = await page.evaluate(
      async (texts) => {
        const timed = async (text) => {
          const started = performance.now();
          await window.__norvi.invoke('tag_grammar_text', { text, screenplayDialogue: false });
          return performance.now() - started;
        };
        return [await timed(texts[0]), await timed(texts[1])];
      },
      cardPair(WORDS, run + 1),
    );
    first.push(times[0]);
    second.push(times[1]);
    console.log(`run ${run + 1}: first ${times[0].toFixed(0)} ms, second ${times[1].toFixed(0)} ms`);
  } finally {
    await app.stop();
  }
}
const a = median(first);
const b = median(second);
console.log(`first highlighting after start-up: ${a.toFixed(0)} ms; second: ${b.toFixed(0)} ms; ratio ${(a / b).toFixed(2)}`);
