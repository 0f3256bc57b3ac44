// The story jobs' screens in the real application against a fake provider on the loopback
// interface: a story analysis started from the AI panel whose findings are confirmed onto a new
// Issues board, and an outline generated in the chat view and applied as a new Outline board;
// each is one undo step. Every screen is kept as a screenshot, one of them in the dark look.
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { addCard, ok, openMenuItem, waitFor, updatePreferences } from './harness.mjs';
import { openAiPanel, withAiProject } from './ai-session.mjs';
import { analysisResponder, outlineResponder } from './fake-ai-story-answers-a.mjs';

const SCENES = [
  ['The storm', 'Mara rows out to the **lighthouse** as the storm breaks.'],
  ['The lamp room', 'The lamp is dark. Mara finds the keeper’s log.'],
  ['Dawn', 'The keeper returns at dawn; Mara hands back the log.'],
];

async function withStory(binary, body) {
  await withAiProject(binary, 'norvi-e2e-story-jobs-', async (session) => {
    const { page, board } = session;
    const cards = [];
    for (const [title, text] of SCENES) cards.push(await addCard(page, board.id, board.columns[0].id, title, text));
    await body({ ...session, cards });
  });
}

const openPanel = (page) => openAiPanel(page, '::-p-text(Analyze story)');
const clickText = async (page, scope, text) => (await page.waitForSelector(`${scope} ::-p-text(${text})`, { timeout: 20000 })).click();
const settle = () => new Promise((r) => setTimeout(r, 300));

async function setAppearance(page, appearance) {
  await updatePreferences(page, { appearance });
  await page.reload();
  await page.waitForSelector('[data-norvi-ready="project"]', { timeout: 30000 });
  await page.waitForFunction((mode) => document.documentElement.getAttribute('data-theme') === mode, { timeout: 15000 }, appearance);
}

const FINDINGS = {
  Continuity: [
    {
      title: 'The log changes hands twice',
      body: 'Mara finds the log in the lamp room,\nyet the keeper *still* has it at dawn.',
      issue_type: 'continuity',
      severity: 'high',
      fingerprint: 'continuity-log',
      evidence: [{ title: 'The lamp room', excerpt: 'Mara finds the keeper’s log.' }, { card_id: 'x' }],
    },
  ],
  POV: [{ title: 'Tense slips in the storm', body: 'Present tense once: "the storm breaks".', issueType: 'POV', severity: 'low', fingerprint: 'pov-storm' }],
};

export function register(test, { binary, artifacts }) {
  test('a story analysis started in the AI panel is confirmed onto a new Issues board as one undo step', async () => {
    await withStory(binary, async ({ page, fake }) => {
      fake.respond(analysisResponder(FINDINGS, { delayMs: 1500 }));
      await setAppearance(page, 'light');
      await openPanel(page);
      await clickText(page, '[data-ai-panel]', 'Analyze story');
      await page.waitForSelector('[data-ai-panel] [data-job-screen="analysis"] ::-p-text(Start analysis)', { timeout: 15000 });
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-analysis-setup.png') });

      await clickText(page, '[data-ai-panel]', 'Start analysis');
      await page.waitForSelector('[data-ai-panel] ::-p-text(Analyzing story…)', { timeout: 15000 });
      await page.waitForFunction(() => document.querySelector('[data-analysis-commentary]')?.innerText.includes('Pass:'), { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'story-analysis-running.png') });

      await page.waitForSelector('[data-ai-panel] ::-p-text(Review findings)', { timeout: 30000 });
      assert.equal(await page.$eval('[data-findings-count]', (e) => e.textContent), '2 of 2 findings shown');
      const tiles = await page.$$eval('[data-finding]', (list) => list.map((e) => e.innerText));
      assert.match(tiles[0], /High[\s\S]*Continuity[\s\S]*The log changes hands twice[\s\S]*2 evidence references/);
      // The model's Markdown is drawn, not shown as marks.
      assert.equal(await page.$eval('[data-finding="continuity-log"] em', (e) => e.textContent), 'still');
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-analysis-review.png') });

      const before = await ok(page, 'workspace_state');
      await clickText(page, '[data-ai-panel]', 'Confirm');
      await page.waitForSelector('[data-ai-panel] ::-p-text(Findings were added to the Issues board)', { timeout: 20000 });
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-analysis-done.png') });

      const after = await ok(page, 'workspace_state');
      const issues = after.project.boards.find((b) => b.name === 'Issues');
      assert.ok(issues, 'an Issues board was made');
      assert.deepEqual(issues.columns.map((c) => c.name), ['To do', 'In progress', 'Fixed', "Won't fix"]);
      const placed = issues.columns[0].placements.map((p) => after.project.cards.find((c) => c.id === p.card));
      assert.deepEqual(placed.map((c) => c.title), ['The log changes hands twice', 'Tense slips in the storm']);
      assert.deepEqual(placed[0].fields, { issuetype: 'Continuity', severity: 'High', analysisfingerprint: 'continuity-log' });
      const body = (await ok(page, 'load_card_bodies', { cards: [placed[0].id] }))[0][1];
      // (The store keeps a body without its final line feed.)
      assert.equal(body.trimEnd(), 'Mara finds the log in the lamp room,\nyet the keeper *still* has it at dawn.\n\n## Evidence\n\n- [[The lamp room]] — "Mara finds the keeper’s log."');
      assert.ok(['issuetype', 'severity'].every((key) => after.project.fields.some((f) => f.key === key)));

      // One undo takes back the board, its cards and the two fields.
      await (await openMenuItem(page, 'Edit', 'Undo')).click();
      const undone = await waitFor(async () => {
        const state = await ok(page, 'workspace_state');
        return state.project.boards.some((b) => b.name === 'Issues') ? null : state;
      }, 'the Issues board to go with one undo');
      assert.equal(undone.project.cards.length, before.project.cards.length);
      assert.deepEqual(undone.project.fields.map((f) => f.key).sort(), before.project.fields.map((f) => f.key).sort());

      // The same screen in the dark look, on a second run's review.
      await setAppearance(page, 'dark');
      await openPanel(page);
      await clickText(page, '[data-ai-panel]', 'Start analysis');
      await page.waitForSelector('[data-ai-panel] ::-p-text(Review findings)', { timeout: 30000 });
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-analysis-review-dark.png') });
    });
  });

  test('an outline generated in the chat view is applied as a new Outline board in one undo step', async () => {
    await withStory(binary, async ({ page, fake, board, cards }) => {
      fake.respond(outlineResponder({ gaps: [{ message: 'The midpoint turn is thin.' }], delayMs: 1500 }));
      await setAppearance(page, 'light');
      await (await openMenuItem(page, 'Tools', 'AI Tools')).hover();
      await (await page.waitForSelector('::-p-aria([name="Generate outline from Story"][role="menuitem"])')).click();
      const view = '[data-workspace-view="chat"]';
      await page.waitForSelector(`${view} [data-job-screen="outline"] ::-p-text(Start outline)`, { timeout: 15000 });
      const style = await page.waitForSelector(`${view} select[aria-label="Outline style"]`);
      await style.select('seven-point');
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-outline-setup.png') });

      await clickText(page, view, 'Start outline');
      await page.waitForSelector(`${view} [data-job-status="live"] ::-p-text(Mapping manuscript onto seven-point…)`, { timeout: 15000 });
      await page.screenshot({ path: join(artifacts, 'story-outline-running.png') });
      await page.waitForSelector(`${view} ::-p-text(Review your outline)`, { timeout: 30000 });
      assert.equal(await page.$eval(`${view} [data-outline-count]`, (e) => e.textContent), '3 of 3 Story cards placed');
      const beats = await page.$$eval(`${view} [data-outline-beat]`, (list) => list.map((e) => e.innerText.replace(/\s+/g, ' ').trim()));
      assert.deepEqual(beats.slice(0, 4), ['1 Hook The storm', '2 Plot Turn 1 The lamp room', '3 Pinch 1 Dawn', '4 Midpoint No Story cards assigned']);
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-outline-review.png') });

      const before = await ok(page, 'workspace_state');
      await clickText(page, view, 'Confirm');
      // The applied outline goes back to the conversation, whose transcript shows the summary.
      await page.waitForFunction(() => document.querySelector('[data-workspace-view="chat"] [data-chat-transcript]')?.innerText.includes('Applied outline placements'), { timeout: 20000 });
      await settle();
      await page.screenshot({ path: join(artifacts, 'story-outline-applied.png') });

      const after = await ok(page, 'workspace_state');
      const outline = after.project.boards.find((b) => b.name === 'Outline');
      assert.ok(outline, 'an Outline board was made');
      assert.equal(outline.role, 'story');
      assert.deepEqual(outline.columns.map((c) => c.name), ['Hook', 'Plot Turn 1', 'Pinch 1', 'Midpoint', 'Pinch 2', 'Plot Turn 2', 'Resolution']);
      assert.deepEqual(outline.columns.slice(0, 3).map((c) => c.placements.map((p) => p.card)), [[cards[0]], [cards[1]], [cards[2]]]);
      assert.equal(after.project.cards.length, before.project.cards.length);
      assert.deepEqual(after.project.boards.find((b) => b.id === board.id).columns, before.project.boards.find((b) => b.id === board.id).columns);

      await (await openMenuItem(page, 'Edit', 'Undo')).click();
      const undone = await waitFor(async () => {
        const state = await ok(page, 'workspace_state');
        return state.project.boards.some((b) => b.name === 'Outline') ? null : state;
      }, 'the Outline board to go with one undo');
      assert.deepEqual(undone.project.boards.map((b) => b.id), before.project.boards.map((b) => b.id));
    });
  });
}
