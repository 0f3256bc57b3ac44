import { describe, expect, it } from 'vitest';
import { startBodyLoading, type BodyLoadingSteps } from './bodyLoading';

// A native side whose answers the test gives, batch by batch; every step is written down.
function loading(batches: string[][], awaited: string[], ahead: number, drawable = () => true) {
  const asked: string[][] = [];
  const answers: { resolve: (bodies: Record<string, string>) => void; reject: (text: string) => void }[] = [];
  const log: string[] = [];
  const steps: BodyLoadingSteps = {
    read: (ids) => {
      asked.push(ids);
      return new Promise((resolve, reject) => answers.push({ resolve, reject }));
    },
    merge: (loaded, first) => log.push(`merge ${Object.keys(loaded).join(',')}${first ? ' first' : ''}`),
    prepare: (loaded) => log.push(`prepare ${Object.keys(loaded).join(',')}`),
    progress: ({ done, total }) => log.push(`${done}/${total}`),
    mayDrawEarly: drawable,
    drawEarly: () => log.push('draw early'),
    finish: () => log.push('finish'),
  };
  const total = batches.flat().length;
  const stop = startBodyLoading({ batches, awaited, total, ahead }, steps);
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  const answer = async (at: number) => {
    answers[at].resolve(Object.fromEntries(batches[at].map((id) => [id, `body of ${id}`])));
    await settle();
    await settle();
  };
  const fail = async (at: number) => {
    answers[at].reject('The card store is busy.');
    await settle();
  };
  // The steps but the making of pages, which comes a moment after each batch.
  const handedOn = () => log.filter((step) => !step.startsWith('prepare'));
  return { asked, log, handedOn, stop, answer, fail };
}

const BATCHES = [['a'], ['b', 'c'], ['d', 'e'], ['f']];

describe('the loading of the continuous document', () => {
  it('asks for as many batches as it may ahead, and for the next one as each is answered', async () => {
    const run = loading(BATCHES, ['a'], 2);
    expect(run.asked).toEqual([['a'], ['b', 'c']]);
    await run.answer(0);
    expect(run.asked).toEqual([['a'], ['b', 'c'], ['d', 'e']]);
    await run.answer(1);
    await run.answer(2);
    await run.answer(3);
    expect(run.asked).toHaveLength(4);
    expect(run.log).toEqual([
      '0/6',
      'merge a first', 'draw early', '1/6', 'prepare a',
      'merge b,c', '3/6', 'prepare b,c',
      'merge d,e', '5/6', 'prepare d,e',
      // The last batch's pages are made after the end, as each batch's after its next call.
      'merge f', '6/6', 'finish', 'prepare f',
    ]);
  });

  it.each([
    ['the awaited bodies come in before the last batch', ['a', 'b'], () => true, 1],
    ['they come in with the last batch', ['f'], () => true, 0],
    ['the cards were drawn already', ['a'], () => false, 0],
  ])('draws under the cover once when %s', async (_, awaited, drawable, draws) => {
    const run = loading(BATCHES, awaited, 4, drawable);
    for (let at = 0; at < BATCHES.length; at += 1) await run.answer(at);
    expect(run.log.filter((step) => step === 'draw early')).toHaveLength(draws);
    expect(run.handedOn().slice(-1)).toEqual(['finish']);
  });

  it('ends at the first failure, with what came before it merged', async () => {
    const run = loading(BATCHES, ['a'], 4);
    await run.answer(0);
    await run.fail(1);
    await run.answer(2);
    expect(run.handedOn()).toEqual(['0/6', 'merge a first', 'draw early', '1/6', 'finish']);
  });

  it('hands on nothing once stopped, answers that were on their way included', async () => {
    const run = loading(BATCHES, ['a'], 2);
    await run.answer(0);
    const before = [...run.log];
    run.stop();
    await run.answer(1);
    await run.fail(2);
    expect(run.log).toEqual(before);
    expect(run.log).not.toContain('finish');
    expect(run.asked).toHaveLength(3);
  });
});
