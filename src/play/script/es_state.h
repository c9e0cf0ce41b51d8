#pragma once
// The nodes of a compiled event script. Every node parses its own syntax
// from the lexer (recursive descent) and, when run, reports a result code:
// -2 error, -1 end of pass, 0 running, 1 done, 2 jumped. A node owns its
// child nodes, its variables, its ID table entries (a root's) and its value.
#include <string>
#include <vector>

#include "core/str.h"
#include "play/script/es_value.h"
#include "play/script/script_types.h"

class DialogTextRes;
class ESLexer;
class ESIdState;
class ESDialogState;
class File;
struct ScriptCommand;
class Unit;

enum NodeKind : i32 {
  kNodeBare = -1,
  kNodeRoot = 1,
  kNodeId = 2,
  kNodeInit = 3,
  kNodeReset = 4,
  kNodeSpeaker = 5,
  kNodeUnit = 6,
  kNodeObject = 7,
  kNodeWait = 8,
  kNodeGoto = 9,
  kNodeExit = 10,
  kNodeChoice = 11,
  kNodeIf = 12,
  kNodeValue = 15,
  kNodeVarDecl = 16,
  kNodeAssign = 17,
  kNodeConst = 18,
  kNodeCall = 19,
  kNodeFunc = 20,
  kNodeDialog = 21,
  kNodeCamera = 22,
  kNodeAction = 23,
  kNodePara = 24,
  kNodeInclude = 26,
  kNodeMath = 27,
};

enum ScriptResult : i32 { kRunError = -2, kRunEndPass = -1, kRunWaiting = 0, kRunDone = 1, kRunJumped = 2 };

class ESState {
 public:
  explicit ESState(i32 kind = kNodeBare) : kind(kind) {}
  virtual ~ESState() { ESState::release(); }
  ESState(const ESState&) = delete;
  ESState& operator=(const ESState&) = delete;

  virtual void set_parent(ESState* node) { parent = node; }
  // Frees what the node owns: child nodes last to first, variables last to
  // first, the ID table, the value.
  virtual void release();
  virtual i32 execute(const ScriptOwner& owner);
  virtual void parse(ESLexer& lexer);
  virtual ESValue& value() { return value_; }
  virtual i32 value_kind() { return value().kind(); }
  virtual ESIdState* as_id() { return nullptr; }
  virtual ESDialogState* as_dialog() { return nullptr; }
  virtual ESFuncState* as_call() { return nullptr; }

  // A new child of the kind, appended; its position.
  i32 make_node(i32 node_kind);
  // The node that parses a statement begun by the token kind (a
  // declaration becomes a variable of this node instead).
  ESState* make_statement(i32 token_kind);
  ESState* get_node(i32 position) const;
  i32 node_count() const { return i32(nodes_.size()); }

  // The node list's cursor: the program counter.
  void rewind() { cursor_ = 1; }
  ESState* current() const { return get_node(cursor_); }
  bool advance();
  void go(i32 position) { cursor_ = position; }
  i32 cursor() const { return cursor_; }

  i32 add_variable();
  // The variable of that name, without regard to case, in this node's scope
  // or an enclosing one (later declarations first); null when none.
  ESState* find_variable(const char* name);
  i32 variable_count() const { return i32(vars_.size()); }
  ESState* get_variable(i32 position) const;

  ESState* root();
  // The first ID table entry of the id (a root's table); null when none.
  ESIdState* find_id(i32 id) const;
  void add_id_entry(ESIdState* entry) { ids_.push_back(entry); }
  // The dialogue texts of the tree that the table lacks, into the file.
  void collect_missing_texts(const DialogTextRes* known, File& out);

  i32 index = 0;
  ESState* parent = nullptr;
  const i32 kind;

 protected:
  // A child made and parsed, one level deeper.
  ESState* parse_node(i32 node_kind, ESLexer& lexer);
  ESState* parse_statement(ESLexer& lexer);
  // Statements until the closing brace (not consumed).
  void parse_statements(ESLexer& lexer);
  enum class ListKind { root, id, once, if_body };
  // One run of the node list from its cursor.
  i32 run_list(const ScriptOwner& owner, ListKind list);

  ESValue value_;
  std::vector<ESIdState*> ids_;

 private:
  std::vector<ESState*> nodes_;
  std::vector<ESState*> vars_;
  i32 cursor_ = 1;
};

class ESIdState final : public ESState {
 public:
  ESIdState() : ESState(kNodeId) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  ESIdState* as_id() override { return this; }
  i32 id = 0;
};

// INIT and RESET: run through once in the tree's life.
class ESInitState final : public ESState {
 public:
  explicit ESInitState(i32 node_kind = kNodeInit) : ESState(node_kind) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  u8 done = 0;
};

// SPEAKER, UNIT, OBJECT: a record number looked up when compiled.
class ESDeclareState final : public ESState {
 public:
  explicit ESDeclareState(i32 node_kind) : ESState(node_kind) {}
  i32 execute(const ScriptOwner&) override { return kRunDone; }
  void parse(ESLexer& lexer) override;
  i32 record = 0;
};

class ESWaitState final : public ESState {
 public:
  ESWaitState() : ESState(kNodeWait) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  u8 started = 0;
};

class ESGotoState final : public ESState {
 public:
  ESGotoState() : ESState(kNodeGoto) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
};

class ESExitState final : public ESState {
 public:
  ESExitState() : ESState(kNodeExit) {}
  i32 execute(const ScriptOwner&) override { return kRunEndPass; }
  void parse(ESLexer& lexer) override;
};

class ESChoiceState final : public ESState {
 public:
  ESChoiceState() : ESState(kNodeChoice) {}
  i32 execute(const ScriptOwner&) override { return kRunDone; }
  void parse(ESLexer& lexer) override;
  std::vector<Str> texts;
};

class ESIfState final : public ESState {
 public:
  ESIfState() : ESState(kNodeIf) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
};

// A value: a variable by name, or its child (constant, call, include or
// expression), copied into its own cell when run.
class ESValueState final : public ESState {
 public:
  ESValueState() : ESState(kNodeValue) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  std::string name;
};

class ESVarDeclState final : public ESState {
 public:
  ESVarDeclState() : ESState(kNodeVarDecl) {}
  i32 execute(const ScriptOwner&) override { return kRunDone; }
  void parse(ESLexer& lexer) override;
  std::string name;
};

class ESAssignState final : public ESState {
 public:
  ESAssignState() : ESState(kNodeAssign) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  // The call a WAIT polls: the value's call statement, null when the value
  // is no call.
  ESFuncState* value_call();
  std::string name;
};

class ESConstState final : public ESState {
 public:
  ESConstState() : ESState(kNodeConst) {}
  i32 execute(const ScriptOwner&) override { return kRunDone; }
  void parse(ESLexer& lexer) override;
};

// A call statement: its call node is child 1.
class ESCallState final : public ESState {
 public:
  ESCallState() : ESState(kNodeCall) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  ESValue& value() override;
  ESFuncState* call();
};

// The call node of FUNC; DIALOG, CAMERA, ACTION and PARA derive from it.
class ESFuncState : public ESState {
 public:
  explicit ESFuncState(i32 node_kind = kNodeFunc) : ESState(node_kind) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  ESFuncState* as_call() override { return this; }
  CallKind call_kind() const { return CallKind(kind - kNodeFunc); }

  virtual void start(const ScriptOwner& owner);
  virtual bool poll(const ScriptOwner& owner);
  // The keyword table's row found for the name; null when none.
  const ScriptCommand* command() const { return command_; }

  // Argument n (1-based) as the command expects it: a missing one, or one
  // of another kind, gives 0, the empty text or the zero vector (an
  // integer and a float are taken bit for bit).
  i32 arg_count() const { return node_count(); }
  i32 arg_kind(i32 n) const;
  i32 arg_int(i32 n) const;
  float arg_float(i32 n) const;
  const char* arg_str(i32 n) const;
  ScriptVec arg_vec(i32 n) const;
  // Argument n as a unit record: 0 is the owner unit (avatar and customer
  // scripts only), -1 the shown place's player unit where the command
  // allows it, else that unit; null unless it names a live unit.
  Unit* unit_arg(i32 n, const ScriptOwner& owner, bool place_player = false) const;

  void set_int(i32 v) { value_.set_int(v); }
  void set_float(float v) { value_.set_float(v); }
  void set_str(const char* text) { value_.set_str(text); }

  std::string name;

 private:
  const ScriptCommand* command_ = nullptr;
};

class ESDialogState final : public ESFuncState {
 public:
  ESDialogState() : ESFuncState(kNodeDialog) {}
  ESDialogState* as_dialog() override { return this; }
};

class ESCameraState final : public ESFuncState {
 public:
  ESCameraState() : ESFuncState(kNodeCamera) {}
};

class ESActionState final : public ESFuncState {
 public:
  ESActionState() : ESFuncState(kNodeAction) {}
};

class ESParaState final : public ESFuncState {
 public:
  ESParaState() : ESFuncState(kNodePara) {}
};

class ESScriptIncludeState final : public ESState {
 public:
  // Includes deeper than this are refused.
  static constexpr i32 kMaxIncludeDepth = 8;
  ESScriptIncludeState() : ESState(kNodeInclude) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  // A name that stays inside the script folder.
  static bool safe_name(const char* name);
  std::string name;
};

// A parenthesised expression: operand children and a postfix program of
// operand positions (positive) and operator token kinds (negative).
class ESMathState final : public ESState {
 public:
  ESMathState() : ESState(kNodeMath) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;
  const std::vector<i32>& program() const { return program_; }
  // The result of one operator; false for kinds it does not take.
  static bool apply(i32 op, const ESValue& left, const ESValue& right, ESValue& out);
  static i32 strength(i32 op);

 private:
  std::vector<i32> program_;
  std::vector<ESValue> stack_;  // kept between runs
};

// The root of a compiled script.
class ScriptStatementCompile final : public ESState {
 public:
  // At most this many jumps a frame (an owner's script with its includes);
  // the next ends the pass.
  static constexpr i32 kMaxJumps = 256;
  static constexpr const char* kSuccess = "0 error(s), you're good to go!";

  ScriptStatementCompile() : ESState(kNodeRoot) {}
  i32 execute(const ScriptOwner& owner) override;
  void parse(ESLexer& lexer) override;

  // True when the text compiled; otherwise the tree is empty and the
  // message holds the report, shown in a box when `show_box` is set.
  bool compile(const char* text, bool show_box = true);
  Str get_message() const { return message_; }
  void set_message(const char* text) { message_ = text; }
  void set_name(const char* text) { name_ = text; }
  const Str& script_name() const { return name_; }
  // How deep this root is included (0 for a script of its own).
  i32 include_depth = 0;
  // One jump of the frame's pass; false once the budget is spent.
  static bool take_jump();

 private:
  static i32 pass_depth_;
  static i32 pass_jumps_;
  Str name_;
  Str message_;
};
