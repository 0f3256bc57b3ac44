// Every test starts as a window that has not yet read its workspace state.
import { afterEach } from 'vitest';
import { workspaceStore } from '../workspace/workspaceStore';

afterEach(() => workspaceStore.forget());
