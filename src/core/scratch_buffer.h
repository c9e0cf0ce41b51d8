#pragma once
// The shared 65,536-byte read buffer that archives opened with the shared
// flag read into; a built-in block until the shell points it at its own.
#include "platform/types.h"

constexpr u32 kScratchBufferSize = 65536;

u8* scratch_buffer();
// The block must hold kScratchBufferSize bytes and outlive its use; null
// goes back to the built-in block.
void set_scratch_buffer(u8* block);
