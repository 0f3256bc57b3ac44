import type { HostObject } from '../shell/bridge';

type Handler = (name: string, payloadJson: string) => void;

/** A host object that answers commands from a table and loops emitted events back. */
export function installFakeHost(
  commands: Record<string, (args: unknown) => unknown>,
  operations: Record<string, (args: unknown) => unknown> = {},
) {
  const handlers = new Set<Handler>();
  const calls: { command: string; argsJson: string }[] = [];
  const shellCalls: { operation: string; argsJson: string }[] = [];
  // Answers later, as the host does: the value of `run`, or its failure text.
  const answerLater = (run: (() => unknown) | undefined, missing: string, answer: (text: string) => void) =>
    setTimeout(() => {
      if (!run) {
        answer(JSON.stringify({ ok: false, error: missing }));
        return;
      }
      try {
        answer(JSON.stringify({ ok: true, value: run() }));
      } catch (error) {
        answer(JSON.stringify({ ok: false, error: String(error) }));
      }
    }, 0);
  const host: HostObject = {
    invoke(command, argsJson, answer) {
      calls.push({ command, argsJson });
      const run = commands[command];
      answerLater(run && (() => run(JSON.parse(argsJson))), `Command ${command} not found`, answer);
    },
    shell(operation, argsJson, answer) {
      shellCalls.push({ operation, argsJson });
      const run = operations[operation];
      answerLater(
        run && (() => run(JSON.parse(argsJson))),
        `the window main may not use the operation ${operation}`,
        answer,
      );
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
    /** Delivers an event as the native side would. */
    send(name: string, payloadJson: string) {
      handlers.forEach((h) => h(name, payloadJson));
    },
    connections: () => handlers.size,
  };
}
