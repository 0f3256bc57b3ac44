// The AI panel in the real application against a fake provider on the loopback interface, with
// real key and mouse events: a reply streams into the panel, a proposed card is confirmed there,
// shows on the board at once and goes again with one undo, Stop ends a run, and the panel is
// kept in a light and a dark look.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, ok, openMenuItem, waitFor, updatePreferences } from './harness.mjs';
import { textReply, toolReply } from './fake-ai-provider.mjs';
import { openAiPanel, withAiProject } from './ai-session.mjs';

const withPanel = (binary, body) => withAiProject(binary, 'norvi-e2e-ai-panel-', body);

/** Opens the AI panel with its shortcut and waits for its composer. */
const openPanel = (page) => openAiPanel(page, 'textarea[aria-label="Message to the assistant"]:not([disabled])');

async function say(page, text) {
  await page.click('[data-ai-panel] textarea[aria-label="Message to the assistant"]');
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

const transcriptText = (page) => page.$eval('[data-ai-panel] [data-chat-transcript]', (e) => e.innerText);

function storedConversation(root) {
  const folder = join(root, '.norvi', 'conversations');
  const file = readdirSync(folder).find((name) => name.startsWith('conversation-') && name.endsWith('.json'));
  return JSON.parse(readFileSync(join(folder, file), 'utf8'));
}

const idle = (page) => page.waitForSelector('[data-ai-panel] button[aria-label="Send"]', { timeout: 30000 });

/** A card "Harbour" on the board, shown in its tab after a reload; its id and its body's selector. */
async function harbourOpenInATab(page, board) {
  const card = await addCard(page, board.id, board.columns[0].id, 'Harbour', 'The boats came in.');
  await ok(page, 'set_board_sessions', {
    sessions: { sessions: { [board.id]: { openCardIds: [card], activeTab: card } }, lastSelection: { kind: 'board', id: board.id }, recentOpenedCardIds: [] },
  });
  await page.reload();
  const body = `[data-card-editor="${card}"] .ProseMirror`;
  await page.waitForSelector(body, { timeout: 30000 });
  return { card, body };
}

export function register(test, { binary, artifacts }) {
  test('a reply streams into the AI panel as Markdown and is kept in the conversation', async () => {
    await withPanel(binary, async ({ page, fake, root }) => {
      fake.answer({ pieces: textReply(['The **lighthouse** ', 'keeper waits', ' for the storm.']), gapMs: 400 });
      await openPanel(page);
      await say(page, 'Who waits?\u0020');
      // The first piece is on screen while the rest is still on its way.
      await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-message="assistant"] strong')?.textContent === 'lighthouse', { timeout: 15000 });
      assert.ok(!(await transcriptText(page)).includes('for the storm'));
      await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-message="assistant"]')?.textContent.includes('for the storm.'), { timeout: 15000 });
      await idle(page);

      const request = fake.received[0];
      assert.equal(request.path, '/v1/chat/completions');
      assert.equal(request.body.stream, true);
      assert.equal(request.body.messages.at(-1).content, 'Who waits?');
      // The window's context reaches the model as JSON text inside the messages.
      const texts = request.body.messages.map((m) => (typeof m.content === 'string' ? m.content : '')).join('\n');
      assert.match(texts, /"surface":"panel"/);
      assert.match(texts, /"board":\{"id":"[^"]+","name":"Story"\}/);
      const stored = await waitFor(() => {
        const conversation = storedConversation(root);
        return conversation.items.length === 2 ? conversation : null;
      }, 'the reply to be stored');
      assert.deepEqual(stored.items.map((i) => [i.role, i.content]), [['user', 'Who waits?'], ['assistant', 'The **lighthouse** keeper waits for the storm.']]);
      assert.equal(stored.title, 'Who waits?');
    });
  });

  test('a reply selected with the pointer is copied with Ctrl+C and pasted into the open card with Ctrl+V', async () => {
    await withPanel(binary, async ({ page, fake, board }) => {
      const { body } = await harbourOpenInATab(page, board);
      fake.answer({ pieces: textReply(['The tide ', 'turns at dawn.']), gapMs: 20 });
      await openPanel(page);
      await say(page, 'When?');
      await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-message="assistant"]')?.textContent.includes('dawn.'), { timeout: 15000 });
      await idle(page);
      // The card's editor was the last to have the focus; the reply is selected by a drag across it.
      await page.click(body);
      const reply = await page.$eval('[data-ai-panel] [data-message="assistant"] p', (p) => {
        const r = p.getBoundingClientRect();
        return { x: r.left, y: r.top + r.height / 2, right: r.right };
      });
      await page.mouse.move(reply.x + 1, reply.y);
      await page.mouse.down();
      await page.mouse.move(reply.right + 4, reply.y, { steps: 8 });
      await page.mouse.up();
      assert.equal(await page.evaluate(() => String(getSelection()).trim()), 'The tide turns at dawn.');
      const chord = async (key) => {
        await page.keyboard.down('Control');
        await page.keyboard.press(key);
        await page.keyboard.up('Control');
      };
      await chord('KeyC');
      await page.click(body);
      await chord('End');
      await chord('KeyV');
      await page.waitForFunction((b) => document.querySelector(b).textContent.includes('The boats came in.The tide turns at dawn.'), { timeout: 15000 }, body);
    });
  });

  test('a card proposed in the panel is confirmed there, shows on the board at once and goes with one undo', async () => {
    await withPanel(binary, async ({ page, fake, board }) => {
      fake.answer({ pieces: toolReply('call-1', 'create_card', { title: 'The lamp room', board: board.name }) });
      fake.answer({ pieces: textReply(['Added the card.']) });
      await openPanel(page);
      await say(page, 'Add a card for the lamp room');
      const card = await page.waitForSelector('[data-ai-panel] section[aria-label="Proposed change"]', { timeout: 20000 });
      const summary = await card.evaluate((e) => e.innerText);
      assert.match(summary, /The lamp room/);
      assert.equal(await page.$$eval('[data-card-id]', (tiles) => tiles.some((t) => t.textContent.includes('The lamp room'))), false);

      const confirm = await page.waitForSelector('[data-ai-panel] section[aria-label="Proposed change"] ::-p-text(Confirm)');
      await confirm.click();
      try {
        await page.waitForFunction(() => [...document.querySelectorAll('[data-card-id]')].some((t) => t.textContent.includes('The lamp room')), { timeout: 10000 });
      } catch (error) {
        await page.screenshot({ path: join(artifacts, 'ai-panel-confirm-failed.png') });
        throw error;
      }
      await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-chat-transcript]')?.innerText.includes('Added the card.'), { timeout: 20000 });
      await idle(page);
      assert.equal(await page.$('[data-ai-panel] section[aria-label="Proposed change"]'), null);
      assert.match(await transcriptText(page), /Create card done/);
      await page.screenshot({ path: join(artifacts, 'ai-panel-confirmed.png') });

      // The run's changes are one step of the project's history.
      await (await openMenuItem(page, 'Edit', 'Undo')).click();
      await page.waitForFunction(() => ![...document.querySelectorAll('[data-card-id]')].some((t) => t.textContent.includes('The lamp room')), { timeout: 10000 });
      const state = await ok(page, 'workspace_state');
      assert.equal(state.project.cards.some((c) => c.title === 'The lamp room'), false);
    });
  });

  test('Stop ends a run that is still answering, keeping what arrived', async () => {
    await withPanel(binary, async ({ page, fake, root }) => {
      fake.answer({ pieces: textReply(['Thinking about the tide']).slice(0, 2), holdOpen: true });
      await openPanel(page);
      await say(page, 'Tell me about the tide');
      await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-message="assistant"]')?.textContent.includes('Thinking about the tide'), { timeout: 15000 });
      await page.click('[data-ai-panel] button[aria-label="Stop"]');
      await idle(page);
      const stored = await waitFor(() => {
        const conversation = storedConversation(root);
        return conversation.items.length === 2 ? conversation : null;
      }, 'the partial reply to be stored');
      assert.equal(stored.items[1].content, 'Thinking about the tide');
      // A stopped run leaves the window free for the next message.
      fake.answer({ pieces: textReply(['Low tide at six.']) });
      await say(page, 'And when?');
      await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-chat-transcript]')?.innerText.includes('Low tide at six.'), { timeout: 20000 });
    });
  });

  test('the mouse wheel scrolls up through a reply that is still streaming, and the end key takes the view back to following it', async () => {
    await withPanel(binary, async ({ page, fake }) => {
      const pieces = Array.from({ length: 1500 }, (_, n) => `Wave ${n} rolls over the harbour wall and back.${n % 3 === 2 ? '\n\n' : ' '}`);
      fake.answer({ pieces: textReply(pieces), gapMs: 10 });
      await openPanel(page);
      await say(page, 'Tell me about the waves');
      const transcript = '[data-ai-panel] [data-chat-transcript]';
      await page.waitForFunction((t) => document.querySelector(t).scrollHeight > 4 * document.querySelector(t).clientHeight, { timeout: 30000 }, transcript);
      const fromBottom = () => page.$eval(transcript, (e) => e.scrollHeight - e.scrollTop - e.clientHeight);
      const streaming = async () => (await page.$('[data-ai-panel] button[aria-label="Stop"]')) !== null;
      const box = await (await page.$(transcript)).boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      // Each turn of the wheel takes the view further up while the reply goes on arriving below.
      let last = await fromBottom();
      for (let turn = 0; turn < 3; turn++) {
        await page.mouse.wheel({ deltaY: -200 });
        await new Promise((r) => setTimeout(r, 300));
        const now = await fromBottom();
        assert.ok(now > last + 100, `wheel turn ${turn + 1} left the view ${now} px from the bottom (before it ${last} px)`);
        last = now;
      }
      const read = await page.$eval(transcript, (e) => e.scrollTop);
      await new Promise((r) => setTimeout(r, 500));
      assert.ok(await streaming(), 'the reply was still streaming');
      assert.equal(await page.$eval(transcript, (e) => e.scrollTop), read, 'the view stayed where the author scrolled it');
      // At the bottom again, the view follows the reply.
      await page.focus(transcript);
      await page.keyboard.press('End');
      await waitFor(async () => (await fromBottom()) <= 32, 'the view to reach the bottom', 5000);
      const height = await page.$eval(transcript, (e) => e.scrollHeight);
      await page.waitForFunction((t, h) => document.querySelector(t).scrollHeight > h + 200, { timeout: 20000 }, transcript, height);
      await waitFor(async () => (await fromBottom()) <= 32, 'the view to follow the reply again', 5000);
      assert.ok(await streaming(), 'the reply was still streaming');
      await page.click('[data-ai-panel] button[aria-label="Stop"]');
      await idle(page);
    });
  });

  test('the AI panel in a light and a dark look, with a reply and a proposal waiting', async () => {
    await withPanel(binary, async ({ page, fake, board }) => {
      for (const appearance of ['light', 'dark']) {
        await updatePreferences(page, { appearance });
        await page.reload();
        await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
        await page.waitForFunction((mode) => document.documentElement.getAttribute('data-theme') === mode, { timeout: 15000 }, appearance);
        await openPanel(page);
        fake.answer({
          pieces: textReply([`Here is a plan (${appearance}):\n\n1. Open with the **storm**.\n2. Cut to the keeper's \`log\`.\n\n> The lamp must not go out.\n\nSee [the board](norvi://board/${board.id}).`]),
        });
        await say(page, `Plan the first chapter (${appearance})`);
        await idle(page);
        fake.answer({ pieces: toolReply(`call-${appearance}`, 'create_card', { title: `Storm scene (${appearance})`, board: board.name }) });
        await say(page, 'Add a card for the storm scene');
        await page.waitForSelector('[data-ai-panel] section[aria-label="Proposed change"]', { timeout: 20000 });
        await new Promise((r) => setTimeout(r, 300));
        await page.screenshot({ path: join(artifacts, `ai-panel-${appearance}.png`) });
        fake.answer({ pieces: textReply(['Left it out.']) });
        await (await page.waitForSelector('[data-ai-panel] section[aria-label="Proposed change"] ::-p-text(Cancel)')).click();
        await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-chat-transcript]')?.innerText.includes('Left it out.'), { timeout: 20000 });
        await idle(page);
        assert.match(await transcriptText(page), /Create card cancelled/);
      }
    });
  });

  test('a question asked on the home page is answered in the chat view', async () => {
    await withPanel(binary, async ({ page, fake }) => {
      fake.answer({ pieces: textReply(['Start with the **storm**, ', 'then the keeper.']), gapMs: 200 });
      await (await page.waitForSelector('nav ::-p-text(Home)')).click();
      await (await page.waitForSelector('textarea[aria-label="Ask AI"]')).click();
      await page.keyboard.type('How should chapter one open?');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('[data-workspace-view="chat"] [data-message="assistant"]')?.textContent.trim() === 'Start with the storm, then the keeper.', { timeout: 20000 });
      assert.equal(fake.received.length, 1);
      assert.equal(fake.received[0].body.messages.at(-1).content, 'How should chapter one open?');
      const texts = fake.received[0].body.messages.map((m) => (typeof m.content === 'string' ? m.content : '')).join('\n');
      assert.match(texts, /"surface":"chat"/);
    });
  });

  test('a reply that finishes while the panel is closed is announced, and the notice opens it in the chat view', async () => {
    await withPanel(binary, async ({ page, fake }) => {
      fake.answer({ pieces: textReply(['The keeper ', 'rows out at dawn.']), gapMs: 1500 });
      await openPanel(page);
      await say(page, 'What happens next?');
      await page.waitForSelector('[data-ai-panel] button[aria-label="Stop"]', { timeout: 15000 });
      await page.click('[data-ai-panel] button[aria-label="Close the AI panel"]');
      const notice = await page.waitForSelector('[data-ai-notice="ready"]', { timeout: 20000 });
      assert.match(await notice.evaluate((e) => e.innerText), /Chat is ready\s+Open Chat to review the result\./);
      await (await page.waitForSelector('[data-ai-notice] ::-p-aria([name="Open Chat"][role="button"])')).click();
      await page.waitForFunction(() => document.querySelector('[data-workspace-view="chat"] [data-message="assistant"]')?.textContent.trim() === 'The keeper rows out at dawn.', { timeout: 15000 });
      assert.equal(await page.$('[data-ai-notice]'), null);
    });
  });

  test('the panel is resized by its edge and opens again at that width after a reload', async () => {
    await withPanel(binary, async ({ page, root }) => {
      await openPanel(page);
      const before = await page.$eval('[data-ai-panel]', (e) => e.getBoundingClientRect().width);
      const edge = await (await page.$('[data-ai-panel] [role="separator"]')).boundingBox();
      await page.mouse.move(edge.x + edge.width / 2, edge.y + 200);
      await page.mouse.down();
      await page.mouse.move(edge.x + edge.width / 2 - 60, edge.y + 200, { steps: 6 });
      await page.mouse.move(edge.x + edge.width / 2 - 120, edge.y + 200, { steps: 6 });
      await page.mouse.up();
      const after = await page.$eval('[data-ai-panel]', (e) => e.getBoundingClientRect().width);
      assert.equal(Math.round(after - before), 120);
      const stored = await waitFor(() => {
        const session = JSON.parse(readFileSync(join(root, '.norvi', 'ui-session.json'), 'utf8'));
        return session.aiPanel?.width === Math.round(after) ? session : null;
      }, 'the width to be stored');
      assert.equal(stored.aiPanel.width, Math.round(after));
      await page.reload();
      await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
      await openPanel(page);
      assert.equal(Math.round(await page.$eval('[data-ai-panel]', (e) => e.getBoundingClientRect().width)), Math.round(after));
    });
  });

  test('a rename of the open card confirmed in the panel shows in its editor at once, with the card offered as context', async () => {
    await withPanel(binary, async ({ page, fake, board }) => {
      const { card, body } = await harbourOpenInATab(page, board);
      await openPanel(page);
      assert.equal(await page.$eval('[data-ai-panel] [data-context-chip]', (e) => e.textContent), 'Card: Harbour');
      fake.answer({ pieces: toolReply('call-title', 'rename_card', { card: 'Harbour', title: 'Harbour at night' }) });
      fake.answer({ pieces: textReply(['Renamed it.']) });
      await say(page, 'Call it Harbour at night');
      const confirm = await page.waitForSelector('[data-ai-panel] section[aria-label="Proposed change"] ::-p-text(Confirm)', { timeout: 20000 }).catch(async (error) => {
        throw new Error(`${error.message}; the panel shows: ${await transcriptText(page)}`);
      });
      await confirm.click();
      const title = `[data-card-editor="${card}"] input[aria-label="Card title"]`;
      await page.waitForFunction((selector) => document.querySelector(selector)?.value === 'Harbour at night', { timeout: 10000 }, title);
      assert.equal(await page.$eval(body, (e) => e.innerText.trim()), 'The boats came in.');
      const texts = fake.received[0].body.messages.map((m) => (typeof m.content === 'string' ? m.content : '')).join('\n');
      assert.match(texts, new RegExp(`"card":\\{"id":"${card}","title":"Harbour"\\}`));
      await idle(page);
    });
  });

  test('the open panel follows every provider change made in the settings, without being opened again', async () => {
    await withPanel(binary, async ({ page, fake }) => {
      const settings = '[role="dialog"][aria-label="Application Settings"]';
      const pane = `${settings} section[aria-labelledby="ai-settings-heading"]`;
      const paneButton = (name) => page.waitForSelector(`${pane} ::-p-aria([name="${name}"][role="button"])`, { timeout: 15000 });
      const shownProvider = () =>
        page.evaluate(() => {
          const panel = document.querySelector('[data-ai-panel]');
          if (panel?.querySelector('[data-ai-no-provider]')) return 'none';
          return panel?.querySelector('select[aria-label="AI provider"]')?.selectedOptions[0]?.textContent ?? null;
        });
      const panelShows = (wanted) => waitFor(async () => (await shownProvider()) === wanted, `the panel to show ${wanted}`, 15000);
      const openSettings = async () => {
        await (await openMenuItem(page, 'File', 'Application Settings')).click();
        await (await page.waitForSelector(`${settings} [role="tab"]::-p-text(AI)`)).click();
        await page.waitForSelector(pane);
      };
      const closeSettings = async () => {
        await (await page.waitForSelector(`${settings} button[aria-label="Close"]`)).click();
        await waitFor(async () => (await page.$(settings)) === null, 'the settings to close', 10000);
      };
      const saveCompatible = async (model) => {
        await (await paneButton('OpenAI-compatible')).click();
        for (const [field, value] of [['Endpoint', fake.endpoint], ['Model', model]]) {
          await page.click(`${pane} input[aria-label="${field}"]`, { clickCount: 3 });
          await page.keyboard.press('Backspace');
          await page.type(`${pane} input[aria-label="${field}"]`, value);
        }
        await page.type(`${pane} input[aria-label="API key"]`, 'sk-tide');
        await page.keyboard.press('Enter');
        await page.waitForSelector(`${pane} [data-ai-provider-status]::-p-text(${model})`, { timeout: 15000 });
      };

      await openPanel(page);
      await panelShows('OpenAI-compatible · gpt-4o-mini');

      // Replaced: the panel names the new model at once, and a message goes to it.
      await openSettings();
      await (await paneButton('Replace')).click();
      await saveCompatible('tide-model');
      await closeSettings();
      await panelShows('OpenAI-compatible · tide-model');
      fake.answer({ pieces: textReply(['High tide at noon.']) });
      await say(page, 'When is high tide?');
      await page.waitForFunction(() => document.querySelector('[data-ai-panel] [data-chat-transcript]')?.innerText.includes('High tide at noon.'), { timeout: 20000 });
      await idle(page);
      assert.equal(fake.received.at(-1).body.model, 'tide-model');

      // Disconnected: the panel says no provider is set up; a first one saved shows at once.
      await openSettings();
      await (await paneButton('Disconnect')).click();
      await paneButton('Sign in');
      await closeSettings();
      await panelShows('none');
      await openSettings();
      await saveCompatible('harbour-model');
      await closeSettings();
      await panelShows('OpenAI-compatible · harbour-model');
      await page.waitForSelector('[data-ai-panel] textarea[aria-label="Message to the assistant"]:not([disabled])', { timeout: 15000 });
    });
  });

  test('a reply the provider cuts short says so in the panel, and what arrived is kept in the conversation', async () => {
    await withPanel(binary, async ({ page, fake, root }) => {
      // The reply's text, then its end at the provider's length limit; after it, a reply whose
      // provider sends an error event halfway.
      const [start, ...text] = textReply(['The keeper rows ', 'out at dawn']).slice(0, 3);
      fake.answer({ pieces: [start, ...text, 'data: {"choices":[{"index":0,"delta":{},"finish_reason":"length"}]}\n\n', 'data: [DONE]\n\n'] });
      fake.answer({ pieces: [...textReply(['The lamp ', 'burns']).slice(0, 3), 'data: {"error":{"message":"Overloaded","type":"server_error"}}\n\n'] });
      await openPanel(page);
      const alert = () => page.$eval('[data-ai-panel] [data-ai-alert]', (e) => e.textContent).catch(() => '');
      await say(page, 'Write the whole chapter');
      await waitFor(async () => (await alert()).includes('length limit'), 'the notice of the cut reply', 20000);
      assert.equal(await alert(), 'The AI provider stopped the answer at its length limit, the most it writes at once. The answer stopped there: what arrived is kept. Try again.');
      assert.ok((await transcriptText(page)).includes('The keeper rows out at dawn'));
      await page.screenshot({ path: join(artifacts, 'ai-panel-reply-cut-short.png') });
      await say(page, 'And the lamp?');
      await waitFor(async () => (await alert()).startsWith('Overloaded.'), 'the notice of the provider\'s failure', 20000);
      assert.equal(await alert(), 'Overloaded. The answer stopped there: what arrived is kept. Try again.');
      const stored = await waitFor(() => {
        const conversation = storedConversation(root);
        return conversation.items.length === 4 ? conversation : null;
      }, 'both cut replies to be stored');
      assert.deepEqual(stored.items.map((i) => [i.role, i.content]), [
        ['user', 'Write the whole chapter'], ['assistant', 'The keeper rows out at dawn'],
        ['user', 'And the lamp?'], ['assistant', 'The lamp burns'],
      ]);
    });
  });

  test('a long reply streamed in thousands of pieces is drawn in full at the bottom of the panel and stored whole', async () => {
    await withPanel(binary, async ({ page, fake, root }) => {
      const pieces = [];
      for (let n = 0; n < 30000; n++) {
        let piece = n % 11 === 3 ? ` **tide${n}**` : ` wave${n}`;
        if (n % 80 === 79) piece += '\n\n';
        if (n % 2000 === 1000) piece += '\n\n| hour | height |\n|---|---|\n| 6 | low |\n\n```\nsteady\n```\n\n- first\n- second\n\n';
        pieces.push(piece);
      }
      pieces.push(' The last words.');
      const reply = pieces.join('');
      fake.answer({ pieces: textReply(pieces) });
      await openPanel(page);
      await say(page, 'Tell me everything about the tides');
      await page.waitForFunction(
        () => [...document.querySelectorAll('[data-ai-panel] [data-message="assistant"] .chat-markdown')].at(-1)?.lastElementChild?.textContent.endsWith('The last words.'),
        { timeout: 120000 },
      );
      await idle(page);
      // The transcript followed the reply down to its end, once its blocks have their height.
      const distance = () => page.$eval('[data-ai-panel] [data-chat-transcript]', (e) => e.scrollHeight - e.scrollTop - e.clientHeight);
      await waitFor(async () => (await distance()) <= 32, 'the transcript to end at the reply\'s last words', 5000).catch(async () => {
        assert.fail(`the transcript stopped ${await distance()} px above its end`);
      });
      const stored = await waitFor(() => {
        const conversation = storedConversation(root);
        return conversation.items.length === 2 ? conversation : null;
      }, 'the long reply to be stored');
      assert.equal(stored.items[1].content, reply);
      // The reply's end is drawn first and the text above it is put in over the frames after.
      const expected = { tables: 15, code: 15, strong: pieces.filter((p) => p.includes('**')).length };
      const drawn = () =>
        page.$eval('[data-ai-panel] [data-message="assistant"] .chat-markdown', (e) => ({
          tables: e.querySelectorAll('table').length,
          code: e.querySelectorAll('pre').length,
          strong: e.querySelectorAll('strong').length,
        }));
      await waitFor(async () => JSON.stringify(await drawn()) === JSON.stringify(expected), 'the whole reply drawn', 30000).catch(() => {});
      assert.deepEqual(await drawn(), expected);
      await page.screenshot({ path: join(artifacts, 'ai-panel-long-reply.png') });
    });
  });
  test('a stored conversation of many long replies opens at its bottom in the panel and in the chat view, and is drawn whole', async () => {
    await withPanel(binary, async ({ page }) => {
      const count = 30;
      const reply = (n) =>
        `## Reply ${n}\n\n${'The keeper climbs the *stairs* and the lamp turns **slowly** over the water. '.repeat(120)}\n\n` +
        `${Array.from({ length: 30 }, (_, i) => `- item ${i}`).join('\n')}\n\n| # | tide |\n|---|---|\n${Array.from({ length: 20 }, (_, i) => `| ${i} | high |`).join('\n')}\n\nEnd of reply ${n}.`;
      const long = (await ok(page, 'create_conversation', { input: { title: 'Many long replies', type: 'chat' } })).id;
      for (let n = 0; n < count; n++) {
        await ok(page, 'append_conversation_message', { conversationId: long, message: { role: 'user', content: `Question ${n}` } });
        await ok(page, 'append_conversation_message', { conversationId: long, message: { role: 'assistant', content: reply(n) } });
      }
      const short = (await ok(page, 'create_conversation', { input: { title: 'A short one', type: 'chat' } })).id;
      await ok(page, 'append_conversation_message', { conversationId: short, message: { role: 'assistant', content: 'Hello there.' } });
      await openPanel(page);
      for (const [room, shot] of [['[data-ai-panel]', 'ai-panel-many-replies.png'], ['[data-workspace-view="chat"]', 'chat-view-many-replies.png']]) {
        if (room !== '[data-ai-panel]') {
          await (await page.waitForSelector('nav ::-p-text(Chat)')).click();
          await page.waitForSelector(`${room} button[aria-label="Conversations"]`, { timeout: 15000 });
        }
        for (const title of ['A short one', 'Many long replies']) {
          await page.click(`${room} button[aria-label="Conversations"]`);
          await (await page.waitForSelector(`${room} ul[aria-label="Conversations"] ::-p-text(${title})`)).click();
        }
        const transcript = `${room} [data-chat-transcript]`;
        const drawn = () => page.$eval(transcript, (e) => (e.textContent.match(/End of reply \d+\./g) ?? []).length);
        const distance = () => page.$eval(transcript, (e) => e.scrollHeight - e.scrollTop - e.clientHeight);
        // The last reply stands at the bottom first; the earlier ones come in above it.
        await page.waitForFunction((t, last) => document.querySelector(t)?.textContent.includes(last), { timeout: 30000, polling: 'raf' }, transcript, `End of reply ${count - 1}.`);
        await waitFor(async () => (await drawn()) === count, 'every reply drawn', 60000);
        await waitFor(async () => (await distance()) <= 32, 'the transcript to stand at its bottom', 5000).catch(async () => {
          assert.fail(`the transcript stopped ${await distance()} px above its end`);
        });
        const text = await page.$eval(transcript, (e) => e.innerText);
        for (let n = 0; n < count; n++) assert.ok(text.includes(`Question ${n}`) && text.includes(`End of reply ${n}.`), `reply ${n} is shown`);
        await page.screenshot({ path: join(artifacts, shot) });
      }
    });
  });

  test('the AI panel from the keyboard: its first opening focuses the message box, Escape gives the focus back, a run goes on and is stopped from the keys', async () => {
    await withPanel(binary, async ({ page, fake, board }) => {
      const tile = await addCard(page, board.id, board.columns[0].id, 'Harbour', '<p>The boats.</p>');
      await page.reload();
      await page.waitForSelector(`[data-cell-id="${tile}"]`, { timeout: 30000 });
      const focused = () =>
        page.evaluate(() => {
          const active = document.activeElement;
          return !active || active === document.body ? 'nothing' : (active.getAttribute('data-cell-id') ?? active.getAttribute('aria-label'));
        });
      const expectFocus = (want, step) => waitFor(async () => (await focused()) === want, `${want} focused ${step}`, 15000).catch(async (e) => assert.fail(`${e.message}; ${await focused()} holds it`));
      const keys = async (...chord) => {
        for (const key of chord.slice(0, -1)) await page.keyboard.down(key);
        await page.keyboard.press(chord.at(-1));
        for (const key of chord.slice(0, -1).reverse()) await page.keyboard.up(key);
      };
      await page.focus(`[data-cell-id="${tile}"]`);
      // The first opening in the window: the box waits for the providers and then takes the focus.
      await keys('Control', 'Shift', 'KeyA');
      await expectFocus('Message to the assistant', 'as the panel opens the first time');
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[data-ai-panel]'), { timeout: 15000 });
      await expectFocus(tile, 'after Escape closed the panel');

      // Escape while a reply streams closes the panel and the run goes on: opened again, the
      // panel shows it with Stop, reached with Tab, and Stop leaves the focus on the box.
      fake.answer({ pieces: textReply(['The tide ', 'turns']).slice(0, 2), holdOpen: true });
      await keys('Control', 'Shift', 'KeyA');
      await expectFocus('Message to the assistant', 'as the panel opens again');
      await page.keyboard.type('Tell me about the tide');
      await page.keyboard.press('Enter');
      await page.waitForSelector('[data-ai-panel] button[aria-label="Stop"]', { timeout: 15000 });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.querySelector('[data-ai-panel]'), { timeout: 15000 });
      await expectFocus(tile, 'after Escape closed the panel while the reply streamed');
      await keys('Control', 'Shift', 'KeyA');
      await expectFocus('Message to the assistant', 'as the panel opens on the running reply');
      await page.waitForSelector('[data-ai-panel] button[aria-label="Stop"]', { timeout: 15000 });
      await page.keyboard.press('Tab');
      await expectFocus('Stop', 'after Tab from the box');
      await page.keyboard.press('Enter');
      await idle(page);
      await expectFocus('Message to the assistant', 'after Stop');

      // The transcript is a stop of its own, before the box and the board offered as its context.
      await keys('Shift', 'Tab');
      await expectFocus('Leave out this context', 'after Shift+Tab from the box');
      await keys('Shift', 'Tab');
      await expectFocus('Conversation', 'after Shift+Tab from the context');
      await page.screenshot({ path: join(artifacts, 'ai-panel-transcript-focused.png') });
    });
  });
}
