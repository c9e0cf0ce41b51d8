/*
 * Hands out one shared block: the one last set, or else the built-in.
 */
#include "core/scratch_buffer.h"

namespace {
constinit u8 g_builtin[kScratchBufferSize] = {};
constinit u8* g_block = nullptr;
}  // namespace

u8* scratch_buffer() { return g_block ? g_block : g_builtin; }

void set_scratch_buffer(u8* block) { g_block = block; }
