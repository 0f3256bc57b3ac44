#pragma once

// How this process's heap gives memory back to the system.

namespace norvi::platform {

// Called once at start, before other threads run: blocks of a megabyte and more (a project's
// state as text, a whole file read, a large answer to a window) are mapped apart and go back to
// the system when freed. The allocator would otherwise raise its threshold past the largest
// block freed so far and take the next ones from its heap, whose pages it keeps after they go.
void keep_large_blocks_apart();

// Gives the pages of the heap that hold nothing back to the system (after a project is closed,
// when much that was in use at once has gone).
void give_back_free_memory();

}  // namespace norvi::platform
