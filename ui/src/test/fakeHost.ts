import type { HostObject } from '../native/bridge';

type Handler = (name: string, payloadJson: string) => void;

/** A host object that answers commands from a table and loops emitted events back. */
export function installFakeHost(
  commands: Record<string, (args: any) => unknown>,
  operations: Record<string, (args: any) => unknown> = {},
) {
  const handlers = new Set<Handler>();
  const calls: { command: string; argsJson: string }[] = [];
  const shellCalls: { operation: string; argsJson: string }[] = [];
  const answerWith = (table: Record<string, (args: any) => unknown>, name: string, argsJson: string, answer: (t: string) => void, missing: string) =>
    setTimeout(() => {
      const run = table[name];
      if (!run) {
        answer(JSON.stringify({ ok: false, error: missing }));
        return;
      }
      Promise.resolve()
        .then(() => run(JSON.parse(argsJson)))
        .then(
          (value) => answer(JSON.stringify({ ok: true, value: value ?? null })),
          (error) => answer(JSON.stringify({ ok: false, error: String(error) })),
        );
    }, 0);
  const host: HostObject = {
    invoke(command, argsJson, answer) {
      calls.push({ command, argsJson });
      answerWith(commands, command, argsJson, answer, `Command ${command} not found`);
    },
    shell(operation, argsJson, answer) {
      shellCalls.push({ operation, argsJson });
      answerWith(operations, operation, argsJson, answer, `the window main may not use the operation ${operation}`);
    },
    emit(name, payloadJson) {
      setTimeout(() => handlers.forEach((h) => h(name, payloadJson)), 0);
    },
    emitTo(_label, name, payloadJson) {
      setTimeout(() => handlers.forEach((h) => h(name, payloadJson)), 0);
    },
    event: {
      connect: (h) => void handlers.add(h),
      disconnect: (h) => void handlers.delete(h),
    },
  };
  window.__norviHost = Promise.resolve(host);
  return {
    calls,
    shellCalls,
    /** The arguments of every call of one command, parsed. */
    argsOf: (command: string) => calls.filter((c) => c.command === command).map((c) => JSON.parse(c.argsJson)),
    /** Delivers an event as the native side would. */
    send(name: string, payloadJson: string) {
      handlers.forEach((h) => h(name, payloadJson));
    },
    connections: () => handlers.size,
  };
}

type SessionDocument = Record<string, unknown>;

/**
 * The native commands of a project's stored UI session over one document: an update lays its
 * members over the document (over its member `within` when one is named), as the native side does.
 */
export function storedUiSession(initial: SessionDocument = {}) {
  let document = initial;
  const laid = (target: unknown, changes: SessionDocument) => ({ ...(target && typeof target === 'object' && !Array.isArray(target) ? target : {}), ...changes });
  return {
    document: () => document,
    commands: {
      get_board_sessions: () => document,
      set_board_sessions: ({ sessions }: { sessions: SessionDocument }) => void (document = sessions),
      update_board_sessions: ({ changes, within }: { changes: SessionDocument; within: string | null }) =>
        (document = within ? { ...document, [within]: laid(document[within], changes) } : laid(document, changes)),
    },
  };
}
