import type { HostObject } from '../shell/bridge';

type Handler = (name: string, payloadJson: string) => void;

/** A host object that answers commands from a table and loops emitted events back. */
export function installFakeHost(commands: Record<string, (args: unknown) => unknown>) {
  const handlers = new Set<Handler>();
  const calls: { command: string; argsJson: string }[] = [];
  const host: HostObject = {
    invoke(command, argsJson, answer) {
      calls.push({ command, argsJson });
      const run = commands[command];
      setTimeout(() => {
        if (!run) {
          answer(JSON.stringify({ ok: false, error: `Command ${command} not found` }));
          return;
        }
        try {
          answer(JSON.stringify({ ok: true, value: run(JSON.parse(argsJson)) }));
        } catch (error) {
          answer(JSON.stringify({ ok: false, error: String(error) }));
        }
      }, 0);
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
    /** Delivers an event as the native side would. */
    send(name: string, payloadJson: string) {
      handlers.forEach((h) => h(name, payloadJson));
    },
    connections: () => handlers.size,
  };
}
