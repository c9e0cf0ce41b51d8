#pragma once
// The script peer's names other peers may see: the compiled root and the
// owner a script runs for.
#include "platform/types.h"

class ESState;
class ESFuncState;
class ScriptStatementCompile;
struct ScriptOwner;

// The context kinds a script runs in (passed to every node and command).
enum ScriptContext : i32 {
  kScriptNoOwner = 0,
  kScriptAvatar = 1,
  kScriptCustomer = 2,
  kScriptPlace = 3,
  kScriptGame = 4,
};

// The five call statements, each with its keyword table.
enum class CallKind : u8 { func, dialog, camera, action, para };
