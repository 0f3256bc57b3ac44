// Run by hand: node bench/ui/ai_long_reply.mjs [path to norvi] [rows, e.g. "1k,10k,1mb,5mb,table,code,list,conv50"]
// How long a long assistant reply takes to show in the AI panel, against the same stream read by
// curl from the same loopback server in the same run. A fake provider streams the reply; the
// time runs from the first byte it writes to the frame drawn after the reply's last words stand
// in the panel. Meanwhile a key is pressed every 50 ms and the page times each press from the
// event to the next frame drawn: the slowest one says how long the page stopped answering.
// Goals: 10,000 tokens at most 2x curl; every reply shown in full with every key press drawn
// within 100 ms; the reply's last line, once drawn, stays where it stands (to a pixel) on every
// frame after, while the text above it is drawn.
// The row "conv50" opens (through the panel's Conversations list) a stored conversation of 50
// long replies, from a small one, and tells the long tasks until all of it stands and the
// slowest key press meanwhile, beside its floor: the same replies drawn once, statically.
// NORVI_BENCH_DETAIL=1 also prints when each "ai-chat" event was heard and the long tasks;
// NORVI_BENCH_TRACE and NORVI_BENCH_PROFILE print where the page's time went, and a value
// ending in ".json" also keeps the trace or the profile in that file.
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { textReply } from '../../tests/e2e/fake-ai-provider.mjs';
import { openAiPanel, withAiProject } from '../../tests/e2e/ai-session.mjs';
import { ok } from '../../tests/e2e/harness.mjs';

const binary = resolve(process.argv[2] ?? 'build/norvi');
// The shapes that grow without a blank line (a table, a code block, a list) stream at 20 KB/s, in
// pieces of 8 characters, and each is shown beside its floor: the same Markdown parsed, sanitised,
// put in and laid out once, in the same page.
const SHAPE_RATE = 20000;
const SHAPES = {
  table: () => `The table:\n\n| # | Name | Place | Note |\n|---|---|---|---|\n${Array.from({ length: 2000 }, (_, i) => `| ${i} | Keeper ${i} | Harbour ${i % 37} | note **${i}** |`).join('\n')}\n\nEnd of table.`,
  code: () => `Here is the code:\n\n\`\`\`js\n${Array.from({ length: 3000 }, (_, i) => `function f${i}(a, b) { return a * ${i} + b; } // line ${i}`).join('\n')}\n\`\`\`\n\nThat is all.`,
  list: () => `Items:\n\n${Array.from({ length: 500 }, (_, i) => `- item ${i} with *some* words about the lamp`).join('\n')}\n\nDone.`,
};
const ROWS = {
  '1k': { label: '1,000 tokens', tokens: 1000 },
  '10k': { label: '10,000 tokens', tokens: 10000 },
  '1mb': { label: '1 MB reply', bytes: 1 << 20 },
  '5mb': { label: '5 MB reply', bytes: 5 << 20 },
  table: { label: 'a table of 2,000 rows', shape: 'table' },
  code: { label: 'a code block of 3,000 lines', shape: 'code' },
  list: { label: 'a list of 500 items', shape: 'list' },
  conv50: { label: 'opening a conversation of 50 long replies', replies: 50 },
};
const chosen = (process.argv[3] ?? '1k,10k,1mb').split(',').map((name) => {
  if (!ROWS[name]) throw new Error(`no row "${name}"; rows: ${Object.keys(ROWS).join(', ')}`);
  return ROWS[name];
});
const KEY_GOAL_MS = 100;
const CURL_FACTOR_GOAL = 2;
// A line's rounding: the reply's last line may not move by more once it is drawn.
const END_MOVE_MOST_PX = 1;

// A shape's text in pieces of 8 characters, the marker at its end.
function shapePieces(row, marker) {
  const text = `${SHAPES[row.shape]()}\n\n${marker}`;
  const pieces = [];
  for (let at = 0; at < text.length; at += 8) pieces.push(text.slice(at, at + 8));
  return pieces;
}

// The reply's events in writes of SHAPE_RATE bytes a second, a write every 16 ms.
function steadyWrites(events) {
  const per = Math.max(1, Math.round((SHAPE_RATE * 16) / 1000 / 8));
  const writes = [];
  for (let at = 0; at < events.length; at += per) writes.push(events.slice(at, at + per).join(''));
  return writes;
}

// A reply of word-sized pieces with some Markdown: paragraphs, emphasis, lists and code.
function replyPieces(row, marker) {
  const pieces = [];
  let bytes = 0;
  for (let n = 0; row.tokens ? pieces.length < row.tokens - 1 : bytes < row.bytes; n++) {
    let piece = n % 9 === 4 ? ` **w${n}**` : ` w${n}`;
    if (n % 60 === 59) piece += '\n\n';
    if (n % 600 === 300) piece += '\n\n- one item\n- another item\n\n```\nsome code\n```\n\n';
    pieces.push(piece);
    bytes += piece.length;
  }
  pieces.push(` ${marker}`);
  return pieces;
}

function curlRead(endpoint) {
  return new Promise((done, fail) => {
    const child = spawn('curl', ['-sN', '-o', '/dev/null', '-X', 'POST', '-H', 'content-type: application/json', '-d', '{}', `${endpoint}/chat/completions`]);
    child.on('error', fail);
    child.on('exit', (code) => (code === 0 ? done(performance.timeOrigin + performance.now()) : fail(new Error(`curl exited ${code}`))));
  });
}

// The same Markdown parsed, sanitised, put in and laid out once beside the reply, with the
// libraries the page uses: the median of three.
const UI_MODULES = resolve(new URL('../../ui/node_modules', import.meta.url).pathname);
async function floorMs(page, markdown) {
  if (await page.evaluate(() => typeof window.__floorLibs === 'undefined')) {
    for (const file of ['marked/lib/marked.umd.js', 'dompurify/dist/purify.js']) {
      await page.evaluate(`(function(){var exports=undefined, module=undefined, define=undefined; ${readFileSync(join(UI_MODULES, file), 'utf8')}\n}).call(window)`);
    }
    await page.evaluate(() => (window.__floorLibs = true));
  }
  const times = [];
  for (let n = 0; n < 3; n++) {
    times.push(
      await page.evaluate((md) => {
        const beside = document.querySelector('[data-ai-panel] [data-message="assistant"]');
        const started = performance.now();
        const box = document.createElement('div');
        box.className = 'chat-markdown';
        box.innerHTML = window.DOMPurify.sanitize(window.marked.parse(md, { gfm: true, breaks: true }));
        beside.parentElement.append(box);
        void box.offsetHeight;
        const ms = performance.now() - started;
        box.remove();
        return ms;
      }, markdown),
    );
  }
  return times.sort((a, b) => a - b)[1];
}

// A long stored reply: prose, a list, a code block and a table, about 18 KB of Markdown (0.9 MB for 50).
function storedReply(n) {
  const prose = Array.from({ length: 24 }, (_, p) => `The keeper climbs the *stairs* at dusk, sentence ${p} of reply ${n}, and the lamp turns **slowly** over the grey water; the ships go by.`).join(' ');
  const paragraphs = prose.match(/.{1,2000}(?:\s|$)/g).join('\n\n');
  const list = Array.from({ length: 40 }, (_, i) => `- item ${i} of reply ${n} with *some* words`).join('\n');
  const code = '```js\n' + Array.from({ length: 60 }, (_, i) => `function f${i}(a, b) { return a * ${i} + b; } // line ${i}`).join('\n') + '\n```';
  const table = '| # | Name | Place | Note |\n|---|---|---|---|\n' + Array.from({ length: 30 }, (_, i) => `| ${i} | Keeper ${i} | Harbour ${i % 7} | note **${i}** |`).join('\n');
  return `## Reply ${n}\n\n${paragraphs}\n\n${paragraphs}\n\n${list}\n\n${paragraphs}\n\n${paragraphs}\n\n${code}\n\n${table}\n\nEnd of reply ${n}.`;
}

// Opens a stored conversation of long replies from a small one through the panel's list: the
// time until every reply stands, the long tasks meanwhile and the slowest key press, then how
// far the view stands from the bottom; beside it the floor, all the replies drawn once.
async function openConversationRow(page, row) {
  const panel = '[data-ai-panel]';
  const titles = { big: `Long replies ${row.replies}`, small: `Short one ${row.replies}` };
  const big = (await ok(page, 'create_conversation', { input: { title: titles.big, type: 'chat' } })).id;
  let markdown = '';
  for (let n = 0; n < row.replies; n++) {
    const text = storedReply(n);
    markdown += `${text}\n\n`;
    await ok(page, 'append_conversation_message', { conversationId: big, message: { role: 'user', content: `Question ${n}` } });
    await ok(page, 'append_conversation_message', { conversationId: big, message: { role: 'assistant', content: text } });
  }
  const small = (await ok(page, 'create_conversation', { input: { title: titles.small, type: 'chat' } })).id;
  await ok(page, 'append_conversation_message', { conversationId: small, message: { role: 'user', content: 'hello' } });
  await ok(page, 'append_conversation_message', { conversationId: small, message: { role: 'assistant', content: 'Hello there.' } });
  // The panel opened again lists the new conversations.
  await page.click(`${panel} button[aria-label="Close the AI panel"]`);
  await openAiPanel(page, 'textarea[aria-label="Message to the assistant"]:not([disabled])');
  const choose = async (title) => {
    await page.click(`${panel} button[aria-label="Conversations"]`);
    return page.waitForSelector(`${panel} ul[aria-label="Conversations"] ::-p-text(${title})`);
  };
  await (await choose(titles.small)).click();
  await page.waitForFunction((p) => document.querySelector(`${p} [data-chat-transcript]`)?.textContent.includes('Hello there.'), { polling: 'raf' }, panel);
  const runs = [];
  for (let opening = 0; opening < 3; opening++) {
    const option = await choose(titles.big);
    await page.evaluate(() => {
      const state = { longTasks: [], keys: [], startedAt: performance.now() };
      window.__opening = state;
      state.observer = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) state.longTasks.push([entry.startTime, entry.duration]);
      });
      state.observer.observe({ type: 'longtask' });
      // When the frame after each key press was drawn, by the wall clock the bench sends it by.
      state.onKey = () => requestAnimationFrame(() => state.keys.push(performance.timeOrigin + performance.now()));
      window.addEventListener('keydown', state.onKey, { capture: true });
    });
    const tracing = opening === 0 && !!process.env.NORVI_BENCH_TRACE;
    if (tracing) await page.tracing.start({ categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
    await option.click();
    // Every reply stands, the first one too; key presses go on meanwhile, each timed from when
    // the bench sent it to the frame drawn after it.
    let opened = false;
    const sent = [];
    const pressing = (async () => {
      while (!opened) {
        sent.push(performance.timeOrigin + performance.now());
        await page.keyboard.press('Shift');
        await new Promise((r) => setTimeout(r, 50));
      }
    })();
    const all = () =>
      page.evaluate((p, count) => {
        const replies = document.querySelectorAll(`${p} [data-message="assistant"]`);
        return replies.length === count && replies[0].textContent.includes('End of reply 0.') && replies[count - 1].textContent.includes(`End of reply ${count - 1}.`);
      }, panel, row.replies);
    const deadline = Date.now() + 120000;
    while (!(await all())) {
      if (Date.now() > deadline) throw new Error(`${row.label}: the conversation never stood whole`);
      await new Promise((r) => setTimeout(r, 20));
    }
    opened = true;
    await pressing;
    if (tracing) summariseTrace(Buffer.from(await page.tracing.stop()));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const run = await page.evaluate((p) => {
        const state = window.__opening;
        state.observer.disconnect();
        window.removeEventListener('keydown', state.onKey, { capture: true });
        const transcript = document.querySelector(`${p} [data-chat-transcript]`);
        const tasks = state.longTasks.filter(([at]) => at >= state.startedAt).map(([, ms]) => Math.round(ms));
        return { ms: performance.now() - state.startedAt, tasks, drawnAt: state.keys, fromBottom: transcript.scrollHeight - transcript.scrollTop - transcript.clientHeight };
      }, panel);
    run.keys = run.drawnAt.map((at, n) => at - sent[n]);
    runs.push(run);
    await (await choose(titles.small)).click();
    await page.waitForFunction((p) => document.querySelector(`${p} [data-chat-transcript]`)?.textContent.includes('Hello there.'), { polling: 'raf' }, panel);
  }
  const floor = await floorMs(page, markdown);
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const longest = runs.map((run) => Math.max(0, ...run.tasks));
  const slowestKey = Math.max(...runs.flatMap((run) => run.keys));
  console.log(
    `${row.label} (${(markdown.length / 1048576).toFixed(2)} MB of Markdown): all of it stands after ${median(runs.map((run) => run.ms)).toFixed(0)} ms (median of ${runs.length}); the longest task ${median(longest)} ms (runs: ${longest.join(', ')}), ${median(runs.map((run) => run.tasks.length))} long tasks; slowest key press ${slowestKey.toFixed(0)} ms; ${Math.max(...runs.map((run) => Math.abs(run.fromBottom))).toFixed(0)} px from the bottom; floor (drawn once) ${floor.toFixed(0)} ms`,
  );
  if (process.env.NORVI_BENCH_DETAIL) for (const run of runs) console.log(`  long tasks: ${run.tasks.join(' ')}`);
  return { row, slowestKey, endMoved: Math.max(...runs.map((run) => Math.abs(run.fromBottom))), pageMs: 0, curlMs: 0 };
}

// The page's main thread by kind of work: the outermost pieces, then every piece.
function summariseTrace(trace) {
  if (process.env.NORVI_BENCH_TRACE.endsWith('.json')) writeFileSync(process.env.NORVI_BENCH_TRACE, trace);
  const { traceEvents } = JSON.parse(trace.toString());
  const main = traceEvents.find((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain');
  const spans = traceEvents.filter((e) => e.ph === 'X' && e.tid === main?.tid && e.pid === main?.pid).sort((a, b) => a.ts - b.ts);
  const outer = new Map();
  let end = 0;
  for (const span of spans) {
    if (span.ts < end) continue;
    end = span.ts + (span.dur ?? 0);
    outer.set(span.name, (outer.get(span.name) ?? 0) + (span.dur ?? 0) / 1000);
  }
  const every = new Map();
  for (const span of spans) every.set(span.name, (every.get(span.name) ?? 0) + (span.dur ?? 0) / 1000);
  const top = (map, count) => [...map].sort((a, b) => b[1] - a[1]).slice(0, count).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
  console.log(`  outermost: ${top(outer, 12)}`);
  console.log(`  all: ${top(every, 18)}`);
}

const results = [];
await withAiProject(binary, 'norvi-bench-long-', async ({ page, fake }) => {
  const composer = 'textarea[aria-label="Message to the assistant"]:not([disabled])';
  await openAiPanel(page, composer);

  for (const [n, row] of chosen.entries()) {
    if (row.replies) {
      results.push(await openConversationRow(page, row));
      continue;
    }
    const marker = `Endmark${n}x`;
    const text = row.shape ? shapePieces(row, marker) : replyPieces(row, marker);
    const pieces = row.shape ? steadyWrites(textReply(text)) : textReply(text);
    const gapMs = row.shape ? 16 : 0;
    const replyBytes = pieces.reduce((sum, piece) => sum + piece.length, 0);

    // curl first, on the same stream from the same server.
    const forCurl = { pieces, gapMs };
    fake.answer(forCurl);
    const curlEnd = await curlRead(fake.endpoint);
    const curlMs = curlEnd - forCurl.firstByteAt;

    const forPage = { pieces, gapMs };
    fake.answer(forPage);
    // In the page: the frame after the marker stands at the end of the last reply, and every
    // key press's wait for its frame.
    await page.evaluate((wanted) => {
      const state = { drawnAt: null, heardAt: null, events: 0, keys: [], longTasks: [], heard: [], endMoves: [] };
      window.__longReply = state;
      window.__norvi.listen('ai-chat', (event) => {
        state.events += 1;
        state.heard.push([performance.timeOrigin + performance.now(), event.payload?.text?.length ?? 0]);
        if (event.payload?.type === 'completed') state.heardAt = performance.timeOrigin + performance.now();
      });
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) state.longTasks.push([Math.round(performance.timeOrigin + entry.startTime), Math.round(entry.duration)]);
      }).observe({ type: 'longtask' });
      window.addEventListener(
        'keydown',
        (event) => {
          const pressed = event.timeStamp;
          requestAnimationFrame(() => state.keys.push(performance.now() - pressed));
        },
        { capture: true },
      );
      const panel = document.querySelector('[data-ai-panel]');
      // Only the reply boxes the changes touched are looked at (the marker is in this reply only):
      // searching the whole panel after every change would itself cost the page a walk through
      // every paragraph of a long reply.
      const BOX = '[data-message="assistant"] .chat-markdown';
      const touched = (record) => {
        const at = record.target.nodeType === Node.ELEMENT_NODE ? record.target : record.target.parentElement;
        const box = at?.closest(BOX);
        if (box) return [box];
        return [...record.addedNodes].flatMap((node) => (node.nodeType !== Node.ELEMENT_NODE ? [] : node.matches(BOX) ? [node] : [...node.querySelectorAll(BOX)]));
      };
      const seen = new MutationObserver((records) => {
        const shows = records.some((record) => touched(record).some((box) => box.lastElementChild?.textContent.includes(wanted)));
        if (!shows) return;
        seen.disconnect();
        requestAnimationFrame(() => (state.drawnAt = performance.timeOrigin + performance.now()));
        // From then on, on every frame: how far the reply's last line stands above the bottom of
        // the transcript, while the text before it is still being drawn.
        const transcript = panel.querySelector('[data-chat-transcript]');
        const lastLine = () => {
          const boxes = transcript.querySelectorAll(BOX);
          const range = document.createRange();
          // Only its last part is measured: the rectangles of all of a long reply's lines would
          // cost the frames more than drawing them.
          range.selectNodeContents(boxes[boxes.length - 1].lastElementChild);
          const rects = range.getClientRects();
          return transcript.getBoundingClientRect().bottom - rects[rects.length - 1].bottom;
        };
        // The watch ends once the transcript has not changed for a while.
        let quiet = 0;
        new MutationObserver(() => (quiet = 0)).observe(transcript, { childList: true, subtree: true, characterData: true });
        const watch = () => {
          state.endMoves.push(lastLine());
          if (++quiet > 30) state.endWatched = true;
          else requestAnimationFrame(watch);
        };
        requestAnimationFrame(watch);
      });
      seen.observe(panel, { childList: true, subtree: true, characterData: true });
    }, marker);
    const profiler = process.env.NORVI_BENCH_PROFILE ? await page.createCDPSession() : null;
    if (profiler) {
      await profiler.send('Profiler.enable');
      await profiler.send('Profiler.start');
      profiler.startedAt = await page.evaluate(() => performance.timeOrigin + performance.now());
    }
    const tracing = !!process.env.NORVI_BENCH_TRACE;
    if (tracing) await page.tracing.start({ categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline'] });
    await page.click(`[data-ai-panel] ${composer}`);
    await page.keyboard.type(`Long reply ${n}`);
    await page.keyboard.press('Enter');
    const deadline = Date.now() + 600000;
    let drawnAt = null;
    while (drawnAt === null) {
      if (Date.now() > deadline) throw new Error(`${row.label}: the reply never showed in full`);
      await page.keyboard.press('Shift');
      await new Promise((r) => setTimeout(r, 50));
      drawnAt = await page.evaluate(() => window.__longReply.drawnAt);
    }
    // Key presses go on until the run has settled and its stored reply is drawn.
    await page.waitForSelector('[data-ai-panel] button[aria-label="Send"]', { timeout: 120000 });
    for (let k = 0; k < 10; k++) {
      await page.keyboard.press('Shift');
      await new Promise((r) => setTimeout(r, 50));
    }
    await page.waitForFunction(() => window.__longReply.endWatched, { timeout: 120000 });
    const { keys, heardAt, events, longTasks, heard, endMoves } = await page.evaluate(() => window.__longReply);
    if (tracing) {
      const trace = Buffer.from(await page.tracing.stop());
      summariseTrace(trace);
    }
    if (profiler) {
      // The functions that took the most of the page's time, by their own time.
      const { profile } = await profiler.send('Profiler.stop');
      if (process.env.NORVI_BENCH_PROFILE.endsWith('.json')) writeFileSync(process.env.NORVI_BENCH_PROFILE, JSON.stringify({ profile, startedAt: profiler.startedAt, firstByteAt: forPage.firstByteAt, drawnAt }));
      const self = new Map();
      const gaps = profile.timeDeltas;
      const byId = new Map(profile.nodes.map((node) => [node.id, node]));
      profile.samples.forEach((id, at) => {
        const { functionName, url, lineNumber, columnNumber } = byId.get(id).callFrame;
        const name = `${functionName || "(anonymous)"} ${url.split("/").pop()}:${lineNumber}:${columnNumber}`;
        self.set(name, (self.get(name) ?? 0) + (gaps[at + 1] ?? 0) / 1000);
      });
      for (const [name, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`  ${ms.toFixed(0)} ms ${name}`);
    }
    const pageMs = drawnAt - forPage.firstByteAt;
    if (process.env.NORVI_BENCH_DETAIL) {
      console.log(`  ${events} ai-chat events; the end heard ${(heardAt - forPage.firstByteAt).toFixed(0)} ms after the first byte`);
      console.log(`  events heard (ms after the first byte:text bytes): ${heard.map(([at, bytes]) => `${Math.round(at - forPage.firstByteAt)}:${bytes}`).join(' ')}`);
      console.log(`  long tasks (start after first byte, ms long): ${longTasks.map(([at, ms]) => `${Math.round(at - forPage.firstByteAt)}:${ms}`).join(' ')}`);
    }
    // The reply's last line, once drawn, stays where it stands while the text above it is drawn.
    const endMoved = Math.max(...endMoves) - Math.min(...endMoves);
    results.push({ row, replyBytes, curlMs, pageMs, slowestKey: Math.max(...keys), keyCount: keys.length, endMoved });
    console.log(
      `${row.label} (${(replyBytes / 1048576).toFixed(1)} MB of stream): page ${pageMs.toFixed(0)} ms, curl ${curlMs.toFixed(0)} ms (${(pageMs / curlMs).toFixed(1)}x); slowest of ${keys.length} key presses ${Math.max(...keys).toFixed(0)} ms; the last line moved ${endMoved.toFixed(0)} px over ${endMoves.length} frames`,
    );
    if (row.shape) {
      const during = longTasks.filter(([at]) => at >= forPage.firstByteAt).map(([, ms]) => ms);
      const floor = await floorMs(page, text.join(''));
      console.log(
        `  while it streamed: ${during.length} long tasks, ${during.reduce((a, b) => a + b, 0)} ms in all, the longest ${Math.max(0, ...during)} ms; floor (drawn once) ${floor.toFixed(0)} ms`,
      );
    }
  }
});

for (const { row, curlMs, pageMs, slowestKey, endMoved } of results) {
  if (slowestKey > KEY_GOAL_MS) process.exitCode = 1;
  if (row.tokens === 10000 && pageMs > CURL_FACTOR_GOAL * curlMs) process.exitCode = 1;
  if (endMoved > END_MOVE_MOST_PX) process.exitCode = 1;
}
console.log(`goals: 10,000 tokens at most ${CURL_FACTOR_GOAL}x curl; every key press drawn within ${KEY_GOAL_MS} ms; the last line still once drawn`);
