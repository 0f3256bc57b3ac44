// The conversation writes of a native chat run, played for the page's tests: each "ai-chat" event
// a test sends passes through `event`, which makes the writes the native run makes for it (the
// text entry a tool call or the run's end closes, the tool call and its outcome, the calls still
// open at the end as "stopped") and adds to the event what the native run adds after them.

type Item = Record<string, unknown>;

export class NativeRunWrites {
  private text = '';
  private open: string[] = [];
  private count = 0;
  updatedAt = 'u0';

  /** `items` is the stored conversation's list; the writes change it in place. */
  constructor(readonly items: Item[]) {}

  event(event: Item): Item {
    const written: Item[] = [];
    const stamp = () => `t${(this.count += 1)}`;
    const storeText = () => {
      if (this.text.trim() !== '') {
        const message = { kind: 'message', id: `m-run-${this.count + 1}`, role: 'assistant', content: this.text, createdAt: stamp() };
        this.items.push(message);
        written.push({ ...message, content: '' });
      }
      this.text = '';
    };
    // The run's latest call of the id, as the native store finds it.
    const update = (id: unknown, change: Item) => {
      this.open = this.open.filter((open) => open !== id);
      let at = this.items.length - 1;
      while (at >= 0 && !(this.items[at].kind === 'toolCall' && this.items[at].id === id && this.items[at].runId === event.runId)) at -= 1;
      if (at < 0) return;
      this.items[at] = { ...this.items[at], ...change, completedAt: stamp() };
      written.push(this.items[at]);
    };
    switch (event.type) {
      case 'textDelta':
        this.text += String(event.text);
        break;
      case 'toolStarted': {
        storeText();
        const call = { kind: 'toolCall', id: event.toolCallId, runId: event.runId, toolName: event.toolName, displayName: event.displayName, status: 'running', arguments: event.arguments ?? null, startedAt: stamp() };
        this.items.push(call);
        this.open.push(String(event.toolCallId));
        written.push(call);
        break;
      }
      case 'toolCompleted':
        update(event.toolCallId, { status: 'completed', resultSummary: event.resultSummary, durationMs: event.durationMs });
        break;
      case 'toolFailed':
        update(event.toolCallId, { status: 'failed', errorSummary: event.errorSummary, durationMs: event.durationMs });
        break;
      case 'completed':
      case 'cancelled':
      case 'failed':
        storeText();
        for (const id of this.open) update(id, { status: 'stopped' });
        break;
    }
    if (written.length === 0) return event;
    this.updatedAt = `u${this.count}`;
    return { ...event, stored: { updatedAt: this.updatedAt, items: structuredClone(written) } };
  }
}
