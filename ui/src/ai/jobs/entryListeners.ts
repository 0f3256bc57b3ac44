// Who hears of a job registry's changes: the listeners of one conversation's entry and those of
// every entry. A listener that goes while others are told is still told this once.
export class EntryListeners {
  private readonly byConversation = new Map<string, Set<() => void>>();
  private readonly ofAny = new Set<() => void>();

  subscribe(conversationId: string, listener: () => void): () => void {
    const set = this.byConversation.get(conversationId) ?? new Set();
    set.add(listener);
    this.byConversation.set(conversationId, set);
    return () => {
      set.delete(listener);
      if (set.size === 0 && this.byConversation.get(conversationId) === set) this.byConversation.delete(conversationId);
    };
  }

  subscribeAny(listener: () => void): () => void {
    this.ofAny.add(listener);
    return () => void this.ofAny.delete(listener);
  }

  notify(conversationId: string) {
    for (const listener of [...(this.byConversation.get(conversationId) ?? [])]) listener();
    for (const listener of [...this.ofAny]) listener();
  }
}
