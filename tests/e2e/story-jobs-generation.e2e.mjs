// Timeline and board generation in the real application against a fake provider on the
// loopback interface, driven with real mouse and key events: a timeline proposed from the Story
// board is reviewed and applied as one undo step, and a Characters board made from its template
// in the New Board dialog is filled by board generation, fine-tuned and applied as one undo step.
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, ok, openMenuItem, waitFor, updatePreferences } from './harness.mjs';
import { openAiPanel, withAiProject } from './ai-session.mjs';
import { textReply } from './fake-ai-provider.mjs';
import { charactersAnswer, oneShotReply, timelineDraftAnswer } from './fake-ai-story-answers-b.mjs';

/** The fake provider set up, a project open on its Story board with two Story cards. */
async function withStory(binary, body, provider) {
  await withAiProject(binary, 'norvi-e2e-story-jobs-', async ({ page, board, ...rest }) => {
    const column = board.columns[0].id;
    const arrival = await addCard(page, board.id, column, 'Arrival', 'Mara reaches the lighthouse on the first evening.');
    const storm = await addCard(page, board.id, column, 'Storm', 'Ivo brings the boat in through the storm.');
    await page.reload();
    await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
    await body({ page, board, ...rest, cards: { arrival, storm } });
  }, provider);
}

// The Anthropic and Gemini families on the one-shot road: each service's whole answers (a call of
// list_boards, then the board), and where each request keeps the tools and the call's result.
const toolFamilies = [
  {
    kind: 'anthropic',
    base: '/v1',
    model: 'claude-x',
    path: /^\/v1\/messages$/,
    calls: { content: [{ type: 'tool_use', id: 'tu_1', name: 'list_boards', input: {} }], stop_reason: 'tool_use' },
    answer: (text) => ({ content: [{ type: 'text', text }], stop_reason: 'end_turn' }),
    declared: (body) => body.tools.map((tool) => (assert.equal(typeof tool.input_schema, 'object'), tool.name)),
    result: (body) => {
      const last = body.messages[body.messages.length - 1];
      assert.equal(last.role, 'user');
      const block = last.content.find((b) => b.type === 'tool_result');
      assert.equal(block.tool_use_id, 'tu_1');
      return block.content;
    },
  },
  {
    kind: 'gemini',
    base: '/v1beta',
    model: 'gemini-x',
    path: /^\/v1beta\/models\/gemini-x:generateContent$/,
    calls: { candidates: [{ content: { role: 'model', parts: [{ functionCall: { name: 'list_boards', args: {} } }] } }] },
    answer: (text) => ({ candidates: [{ content: { role: 'model', parts: [{ text }] }, finishReason: 'STOP' }] }),
    declared: (body) => body.tools[0].functionDeclarations.map((declaration) => declaration.name),
    result: (body) => {
      const last = body.contents[body.contents.length - 1];
      assert.equal(last.role, 'user');
      const part = last.parts.find((p) => p.functionResponse);
      assert.equal(part.functionResponse.name, 'list_boards');
      return JSON.stringify(part.functionResponse.response);
    },
  },
];

async function clickText(page, selector, text) {
  const handle = await page.waitForFunction(
    (s, t) => [...document.querySelectorAll(s)].find((e) => e.textContent.trim() === t),
    { timeout: 15000 },
    selector,
    text,
  );
  await handle.asElement().click();
}

async function boardsMenu(page, entry) {
  await (await page.waitForSelector('button[aria-label="Boards menu"]')).click();
  await clickText(page, '[role="menuitem"]', entry);
}

async function setAppearance(page, appearance) {
  await updatePreferences(page, { appearance });
  await page.reload();
  await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
  await page.waitForFunction((mode) => document.documentElement.getAttribute('data-theme') === mode, { timeout: 15000 }, appearance);
}

const settle = () => new Promise((r) => setTimeout(r, 300));

export function register(test, { binary, artifacts }) {
  test('a timeline generated from the Story board is reviewed, applied as one undo step and discussed', async () => {
    await withStory(binary, async ({ page, fake, cards }) => {
      fake.answer(oneShotReply(timelineDraftAnswer(cards)));
      await boardsMenu(page, 'New Timeline');
      await page.waitForSelector('[role="dialog"][aria-label="New Timeline"]');
      await clickText(page, '[role="dialog"] button', 'Generate from story');
      await page.waitForSelector('[role="dialog"] input[name="timeline-source-board"]');
      await page.screenshot({ path: join(artifacts, 'story-jobs-timeline-source.png') });
      await clickText(page, '[role="dialog"] button', 'Generate');

      const review = await page.waitForSelector('[data-generate-timeline="review"]', { timeout: 30000 });
      const shown = await review.evaluate((e) => e.innerText);
      assert.match(shown, /Label: Before the storm/i);
      assert.match(shown, /Add Story date: the first evening/);
      assert.match(shown, /No Story date change/);
      assert.match(shown, /The night of the storm is never dated\./);
      assert.match(shown, /2 cards/);
      const request = fake.received[0].body;
      assert.match(JSON.stringify(request.messages), /Extract the chronology this board evidences/);
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-jobs-timeline-review.png') });

      await clickText(page, '[data-generate-timeline] button', 'Confirm');
      const applied = await waitFor(async () => {
        const state = await ok(page, 'workspace_state');
        return state.project.boards.find((b) => b.kind === 'timeline') ? state : null;
      }, 'the Timeline board');
      const timeline = applied.project.boards.find((b) => b.kind === 'timeline');
      assert.equal(timeline.name, 'Timeline');
      assert.deepEqual(timeline.timeline.items.map((i) => (i.kind === 'label' ? i.text : i.cardId)), ['Before the storm', cards.arrival, cards.storm]);
      const dateField = applied.project.fields.find((f) => f.label === 'Story date');
      assert.equal(applied.project.cards.find((c) => c.id === cards.arrival).fields[dateField.key], 'the first evening');
      // The transcript now shows the applied chronology, not the pending one.
      await page.waitForFunction(() => document.querySelector('[data-chat-transcript]')?.innerText.includes('Applied timeline chronology'), { timeout: 15000 });
      assert.match(await page.$eval('[data-chat-transcript]', (e) => e.innerText), /Created Timeline with 2 Story cards\./);
      assert.equal(await page.$$eval('[data-chat-transcript] [data-timeline-draft]', (e) => e.length), 1);
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-jobs-timeline-applied.png') });

      // Discussing the new Timeline reopens the generation that made it.
      await clickText(page, 'nav[aria-label="Project navigation"] *', 'Timeline');
      await (await page.waitForSelector('button[aria-label="Discuss timeline"], [title="Discuss timeline"]', { timeout: 15000 })).click();
      await page.waitForFunction(() => document.querySelector('[data-chat-transcript]')?.innerText.includes('Applied timeline chronology'), { timeout: 15000 });
      const conversations = await ok(page, 'list_conversations');
      assert.equal(conversations.filter((c) => c.type === 'timeline').length, 0, 'no second conversation for the board');
      // A message sent there goes with the new Timeline as its context.
      fake.answer({ pieces: textReply(['The arrival comes first.']) });
      await page.click('[data-workspace-view="chat"] textarea[aria-label="Message to the assistant"]');
      await page.keyboard.type('What comes first?');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('[data-chat-transcript]')?.innerText.includes('The arrival comes first.'), { timeout: 20000 });
      const sent = JSON.stringify(fake.received[fake.received.length - 1].body.messages);
      assert.ok(sent.includes(timeline.id), 'the Timeline is the message context');

      // The whole apply is one step of the history.
      await (await openMenuItem(page, 'Edit', 'Undo')).click();
      await waitFor(async () => !(await ok(page, 'workspace_state')).project.boards.some((b) => b.kind === 'timeline'), 'the Timeline board to go');
      const after = await ok(page, 'workspace_state');
      assert.equal(after.project.cards.filter((c) => [cards.arrival, cards.storm].includes(c.id)).length, 2, 'the Story cards stay');
    });
  });

  test('a Characters board from the New Board dialog is filled by board generation, fine-tuned and applied as one undo step', async () => {
    await withStory(binary, async ({ page, fake }) => {
      fake.answer(oneShotReply(charactersAnswer));
      await boardsMenu(page, 'New Board');
      await page.waitForSelector('[role="dialog"][aria-label="New Board"]');
      await clickText(page, '[role="dialog"] button span', 'Characters');
      await clickText(page, '[role="dialog"] label', 'Generate board from Story');
      await page.waitForSelector('[role="dialog"] fieldset[aria-label="Source boards"] input[type="checkbox"]:checked');
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-jobs-new-board-generate.png') });
      await clickText(page, '[role="dialog"] button', 'Create');

      const preview = await page.waitForSelector('[data-generate-board="preview"]', { timeout: 45000 }).catch(async (error) => {
        await page.screenshot({ path: join(artifacts, 'story-jobs-board-no-preview.png') });
        throw error;
      });
      const text = await preview.evaluate((e) => e.innerText);
      assert.match(text, /Apply generated board\?/);
      assert.match(text, /Preview for Characters from Story using the Characters template\./);
      assert.match(text, /Lighthouse keeper/);
      assert.match(text, /Ivo: where he sails from/);
      const extract = fake.received[0].body.messages.map((m) => m.content).join('\n');
      assert.match(extract, /"mode":"extract"/);
      assert.match(extract, /"title":"Arrival"/);
      const boardsNow = (await ok(page, 'workspace_state')).project.boards;
      const target = boardsNow.find((b) => b.name === 'Characters');
      assert.ok(target.columns.every((c) => (c.placements ?? []).length === 0), 'nothing is written before Confirm');
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-jobs-board-preview.png') });

      // A removal by name is made without asking the provider again.
      await page.click('textarea[aria-label="Fine-tune preview"]');
      await page.keyboard.type('Please remove Ivo');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => !document.querySelector('[aria-label="Proposed card Ivo"]') && document.querySelector('[aria-label="Your changes"]'), { timeout: 15000 });
      assert.equal(fake.received.length, 1);
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-jobs-board-fine-tuned.png') });

      await clickText(page, '[data-generate-board] button', 'Confirm');
      const filled = await waitFor(async () => {
        const state = await ok(page, 'workspace_state');
        const board = state.project.boards.find((b) => b.id === target.id);
        return board.columns.some((c) => (c.placements ?? []).length) ? state : null;
      }, 'the generated cards');
      const board = filled.project.boards.find((b) => b.id === target.id);
      const titles = board.columns.flatMap((c) => (c.placements ?? []).map((p) => filled.project.cards.find((card) => card.id === p.card).title));
      assert.deepEqual(titles.sort(), ['Gaps', 'Mara']);
      const mara = filled.project.cards.find((c) => c.title === 'Mara');
      assert.equal(mara.fields.role, 'Lighthouse keeper');
      // The window shows the filled board.
      await page.waitForFunction(() => [...document.querySelectorAll('[data-card-id]')].some((t) => t.textContent.includes('Mara')), { timeout: 15000 });
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-jobs-board-applied.png') });

      // The generated cards are one step of the history; the templated board stays.
      await (await openMenuItem(page, 'Edit', 'Undo')).click();
      await waitFor(async () => {
        const state = await ok(page, 'workspace_state');
        const again = state.project.boards.find((b) => b.id === target.id);
        return again && again.columns.every((c) => (c.placements ?? []).length === 0);
      }, 'the generated cards to go');
      assert.equal((await ok(page, 'workspace_state')).project.cards.some((c) => c.title === 'Mara'), false);

      // The conversation keeps the outcome; its transcript in the AI panel, light and dark.
      await ok(page, 'redo_project');
      for (const appearance of ['light', 'dark']) {
        await setAppearance(page, appearance);
        await openAiPanel(page, '[data-chat-transcript]');
        await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-chat-transcript]')?.innerText.includes('Applied cards'), { timeout: 20000 });
        await settle();
        await page.screenshot({ path: join(artifacts, `story-jobs-board-transcript-${appearance}.png`) });
      }
    });
  });

  for (const family of toolFamilies) {
    test(`board generation through ${family.kind} offers the tools, runs the call and sends its result back`, async () => {
      const provider = (fake) => ({
        config: { id: `fake-${family.kind}`, kind: family.kind, endpoint: fake.endpoint.replace(/\/v1$/, family.base), model: family.model, hasKey: false },
        key: 'sk-test-key',
      });
      await withStory(
        binary,
        async ({ page, fake }) => {
          fake.answer({ json: family.calls });
          fake.answer({ json: family.answer(charactersAnswer) });
          await boardsMenu(page, 'New Board');
          await page.waitForSelector('[role="dialog"][aria-label="New Board"]');
          await clickText(page, '[role="dialog"] button span', 'Characters');
          await clickText(page, '[role="dialog"] label', 'Generate board from Story');
          await page.waitForSelector('[role="dialog"] fieldset[aria-label="Source boards"] input[type="checkbox"]:checked');
          await clickText(page, '[role="dialog"] button', 'Create');
          const preview = await page.waitForSelector('[data-generate-board="preview"]', { timeout: 45000 }).catch(async (error) => {
            await page.screenshot({ path: join(artifacts, `story-jobs-board-${family.kind}-no-preview.png`) });
            throw error;
          });
          assert.match(await preview.evaluate((e) => e.innerText), /Lighthouse keeper/);

          assert.equal(fake.received.length, 2, 'one tool round: the question and the question with the result');
          for (const request of fake.received) assert.match(request.path, family.path);
          // Both requests declare the tool catalogue in the family's form.
          for (const request of fake.received) {
            const names = family.declared(request.body);
            assert.ok(names.length >= 40, `${names.length} tools declared`);
            assert.ok(names.includes('list_boards') && names.includes('get_card_body'));
          }
          // The call ran on the window's project, and its result went back in the family's form.
          const boards = (await ok(page, 'workspace_state')).project.boards;
          const result = family.result(fake.received[1].body);
          assert.ok(boards.some((b) => result.includes(b.id)), `the boards are in the result: ${result}`);
        },
        provider,
      );
    });
  }

  test('a timeline generation that failed is shown with its progress and runs again with Try again', async () => {
    await withStory(binary, async ({ page, fake, cards }) => {
      // The provider fails the only request; a second start answers a draft after a pause.
      fake.answer({ status: 500, json: { error: { message: 'The model is overloaded.' } } });
      await boardsMenu(page, 'New Timeline');
      await clickText(page, '[role="dialog"] button', 'Generate from story');
      await clickText(page, '[role="dialog"] button', 'Generate');
      const failed = await page.waitForSelector('[data-generate-timeline="done"] button::-p-text(Try again)', { timeout: 30000 });
      const shown = await page.$eval('[data-generate-timeline]', (e) => e.innerText);
      assert.match(shown, /Timeline generation failed before a preview was ready\./);
      assert.match(shown, /\*\*Error:\*\*|Error: The AI provider could not answer/);
      assert.match(shown, /Generation progress/);
      assert.match(await page.$eval('[data-ai-alert]', (e) => e.textContent), /the service is having trouble/);
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-jobs-timeline-failed.png') });

      fake.answer({ ...oneShotReply(timelineDraftAnswer(cards)), delayMs: 2500 });
      await failed.click();
      await page.waitForSelector('[data-generate-timeline="running"] [data-job-status="live"]', { timeout: 15000 });
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-jobs-timeline-running.png') });
      await page.waitForSelector('[data-generate-timeline="review"]', { timeout: 30000 });
      assert.equal(await page.$('[data-ai-alert]'), null, 'Try again clears the failure');
    });
  });
}
