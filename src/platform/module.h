#pragma once
// Run-time modules in the original calling shape. The libraries the game
// loads by name are built into the platform layer; LoadLibraryA finds them
// by name (without regard to case) and GetProcAddress their entry points.
// Any other name is a missing library.
#include "platform/types.h"

struct ModuleRecord;
using HMODULE = const ModuleRecord*;
using FARPROC = void (*)();

HMODULE LoadLibraryA(const char* name);
// Null for an unknown entry or a null module.
FARPROC GetProcAddress(HMODULE module, const char* entry);
int FreeLibrary(HMODULE module);

namespace plat {

// Test hooks: a hidden module (entry null) or entry is reported missing
// until clear_hidden_modules.
void hide_module(const char* name, const char* entry = nullptr);
void clear_hidden_modules();

}  // namespace plat
