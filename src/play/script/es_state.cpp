// The nodes' common operations, the factory, and every statement's parse
// and run (expressions are in es_math.cpp, the compiler in es_compile.cpp).
#include "play/script/es_state.h"

#include <cmath>
#include <limits>

#include "game/tables/item_res.h"
#include "game/tables/unit_res.h"
#include "play/script/es_lexer.h"
#include "play/script/script_commands.h"
#include "platform/path.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/unit/unit_array.h"

namespace {

// Builds the node tree of an event script and runs it a frame at a time. Parsing goes down from
// parse_statement through make_statement and make_node into each node's parse, which consumes its
// own tokens and throws ScriptError on bad syntax. Running goes through run_list, where a block's
// cursor is its program counter: a waiting child leaves it in place, so the next run resumes
// there. Result codes climb from the child to the enclosing lists, and ESGotoState sets the
// cursors for a jump before its code reaches the root list. Calls reach their commands through
// start and poll.
const ESToken& current_token(ESLexer& lexer) {
  const ESToken* t = lexer.peek();
  if (!t) throw ScriptError("Unexpected end-of-file.");
  return *t;
}

// Raises `message` unless the current token is of the kind.
void expect(ESLexer& lexer, i32 kind, const char* message) {
  if (lexer.kind() != kind) throw ScriptError(message);
}

// After the keyword: the next token must be of the kind; then one on.
void expect_next(ESLexer& lexer, i32 kind, const char* message) {
  lexer.next();
  expect(lexer, kind, message);
  lexer.next();
}

// The five call keywords must stay consecutive: ESCallState::parse also turns the offset from
// kTokFunc into a node kind.
bool is_call_keyword(i32 kind) { return kind >= kTokFunc && kind <= kTokPara; }

// A float as an integer, cut toward zero and held within range.
i32 float_to_int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<i32>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return i32(v);
}

}  // namespace

// ---- the base -------------------------------------------------------------------

void ESState::release() {
  for (size_t i = nodes_.size(); i-- > 0;) delete nodes_[i];
  nodes_.clear();
  for (size_t i = vars_.size(); i-- > 0;) delete vars_[i];
  vars_.clear();
  for (ESIdState* entry : ids_) delete entry;
  ids_.clear();
  value_.clear();
  cursor_ = 1;
}

i32 ESState::execute(const ScriptOwner&) { return kRunDone; }

void ESState::parse(ESLexer&) {}

i32 ESState::make_node(i32 node_kind) {
  ESState* node = nullptr;
  switch (node_kind) {
    case kNodeRoot:
      node = new ScriptStatementCompile;
      break;
    case kNodeId:
      node = new ESIdState;
      break;
    case kNodeInit:
    case kNodeReset:
      node = new ESInitState(node_kind);
      break;
    case kNodeSpeaker:
    case kNodeUnit:
    case kNodeObject:
      node = new ESDeclareState(node_kind);
      break;
    case kNodeWait:
      node = new ESWaitState;
      break;
    case kNodeGoto:
      node = new ESGotoState;
      break;
    case kNodeExit:
      node = new ESExitState;
      break;
    case kNodeChoice:
      node = new ESChoiceState;
      break;
    case kNodeIf:
      node = new ESIfState;
      break;
    case kNodeValue:
      node = new ESValueState;
      break;
    case kNodeVarDecl:
      node = new ESVarDeclState;
      break;
    case kNodeAssign:
      node = new ESAssignState;
      break;
    case kNodeConst:
      node = new ESConstState;
      break;
    case kNodeCall:
      node = new ESCallState;
      break;
    case kNodeFunc:
      node = new ESFuncState;
      break;
    case kNodeDialog:
      node = new ESDialogState;
      break;
    case kNodeCamera:
      node = new ESCameraState;
      break;
    case kNodeAction:
      node = new ESActionState;
      break;
    case kNodePara:
      node = new ESParaState;
      break;
    case kNodeInclude:
      node = new ESScriptIncludeState;
      break;
    case kNodeMath:
      node = new ESMathState;
      break;
    default:
      node = new ESState;
      break;
  }
  // The parent must be set before the node parses, because root() and find_variable climb through
  // it.
  node->set_parent(this);
  nodes_.push_back(node);
  // Taken after the append, so positions start at 1; ESGotoState and the math program use this
  // number.
  node->index = i32(nodes_.size());
  return node->index;
}

ESState* ESState::make_statement(i32 token_kind) {
  i32 node_kind = 0;
  switch (token_kind) {
    case kTokId:
      node_kind = kNodeId;
      break;
    case kTokInit:
      node_kind = kNodeInit;
      break;
    case kTokReset:
      node_kind = kNodeReset;
      break;
    case kTokSpeaker:
      node_kind = kNodeSpeaker;
      break;
    case kTokUnit:
      node_kind = kNodeUnit;
      break;
    case kTokObject:
      node_kind = kNodeObject;
      break;
    case kTokWait:
      node_kind = kNodeWait;
      break;
    case kTokGoto:
      node_kind = kNodeGoto;
      break;
    case kTokExit:
      node_kind = kNodeExit;
      break;
    case kTokChoice:
      node_kind = kNodeChoice;
      break;
    case kTokIf:
      node_kind = kNodeIf;
      break;
    case kTokFunc:
    case kTokDialog:
    case kTokCamera:
    case kTokAction:
    case kTokPara:
      node_kind = kNodeCall;
      break;
    case kTokScript:
      node_kind = kNodeInclude;
      break;
    case kTokIntDecl:
    case kTokFloatDecl:
    case kTokStringDecl:
    case kTokVectorDecl:
      // A declaration goes into vars_ and not into the node list, so it takes no position and is
      // never run as a step.
      return get_variable(add_variable());
    case kTokIdentifier:
      node_kind = kNodeAssign;
      break;
    default:
      throw ScriptError("Token type does not correspond to a statement!");
  }
  return get_node(make_node(node_kind));
}

ESState* ESState::get_node(i32 position) const {
  return position >= 1 && position <= i32(nodes_.size()) ? nodes_[size_t(position - 1)] : nullptr;
}

bool ESState::advance() {
  // On the last child the cursor stays put and the caller rewinds; with three children it goes 1,
  // 2, 3, then false.
  if (cursor_ >= i32(nodes_.size())) return false;
  ++cursor_;
  return true;
}

i32 ESState::add_variable() {
  auto* var = new ESVarDeclState;
  var->set_parent(this);
  vars_.push_back(var);
  return i32(vars_.size());
}

ESState* ESState::get_variable(i32 position) const {
  return position >= 1 && position <= i32(vars_.size()) ? vars_[size_t(position - 1)] : nullptr;
}

ESState* ESState::find_variable(const char* name) {
  // Climbs from the inside out, so a variable declared in an inner block hides one of the same
  // name outside.
  for (ESState* scope = this; scope; scope = scope->parent)
    for (size_t i = scope->vars_.size(); i-- > 0;)
      if (plat::names_equal_nocase(static_cast<ESVarDeclState*>(scope->vars_[i])->name.c_str(), name))
        return scope->vars_[i];
  return nullptr;
}

ESState* ESState::root() {
  ESState* node = this;
  while (node->parent) node = node->parent;
  return node;
}

// Duplicate ids are not refused: the entry registered first is found, which is the block whose "}"
// comes first in the text.
ESIdState* ESState::find_id(i32 id) const {
  for (ESIdState* entry : ids_)
    if (entry->id == id) return entry;
  return nullptr;
}

ESState* ESState::parse_node(i32 node_kind, ESLexer& lexer) {
  ParseDepth depth(lexer);
  ESState* node = get_node(make_node(node_kind));
  node->parse(lexer);
  return node;
}

ESState* ESState::parse_statement(ESLexer& lexer) {
  ParseDepth depth(lexer);
  ESState* node = make_statement(lexer.kind());
  node->parse(lexer);
  return node;
}

void ESState::parse_statements(ESLexer& lexer) {
  while (lexer.kind() != kTokBraceClose) parse_statement(lexer);
}

// Runs children from the cursor until one waits, jumps or ends the pass, or the list is through.
// Reaching the end rewinds, so the next run starts from the first child again. With children A, B,
// C and B waiting, this call runs A and B, and the next starts at B.
i32 ESState::run_list(const ScriptOwner& owner, ListKind list) {
  for (;;) {
    ESState* child = current();
    if (!child) {
      rewind();
      return kRunDone;
    }
    const i32 result = child->execute(owner);
    switch (result) {
      case kRunEndPass:
        rewind();
        return kRunEndPass;
      case kRunWaiting:
        return kRunWaiting;
      case kRunJumped:
        // Inner lists hand the jump upward; the root goes on, since the cursors already point at
        // the target. When the budget is spent they stay there, and the next frame starts with the
        // target.
        if (list == ListKind::root) {
          // A jump cycle ends the frame's pass; it goes on next frame.
          if (!ScriptStatementCompile::take_jump()) return kRunWaiting;
          continue;
        }
        if (list == ListKind::if_body) rewind();
        return kRunJumped;
      default:
        // Done; an error counts as done, so a list never repeats a
        // failing statement within the frame.
        if (!advance()) {
          rewind();
          return kRunDone;
        }
        break;
    }
  }
}

// ---- blocks ---------------------------------------------------------------------

void ESIdState::parse(ESLexer& lexer) {
  expect(lexer, kTokId, "Expecting Id!");
  lexer.next();
  expect(lexer, kTokInt, "Expecting int after ID.");
  id = lexer.read_int();
  expect(lexer, kTokBraceOpen, "Expecting '{' after ID.");
  lexer.next();
  parse_statements(lexer);
  // Registered when closed: an inner block before the one holding it.
  auto* entry = new ESIdState;
  // The entry only records where the block sits, by parent and position. It is never parsed or
  // run, and the root's ID table owns it.
  entry->parent = parent;
  entry->index = index;
  entry->id = id;
  root()->add_id_entry(entry);
  lexer.next();
  rewind();
}

// The block runs like any other statement when the flow reaches it; a jump is only another way in.
i32 ESIdState::execute(const ScriptOwner& owner) { return run_list(owner, ListKind::id); }

void ESInitState::parse(ESLexer& lexer) {
  const bool init = kind == kNodeInit;
  expect(lexer, init ? kTokInit : kTokReset, init ? "Expecting Init!" : "Expecting Reset!");
  lexer.next();
  expect(lexer, kTokBraceOpen, init ? "Expecting '{' after Init." : "Expecting '{' after Reset.");
  lexer.next();
  parse_statements(lexer);
  lexer.next();
  rewind();
}

i32 ESInitState::execute(const ScriptOwner& owner) {
  if (done) return kRunDone;
  const i32 result = run_list(owner, ListKind::once);
  // A block that waits resumes here later. One left by a jump or an EXIT is not marked done and
  // runs again when next reached.
  if (result == kRunDone) done = 1;
  return result;
}

void ESDeclareState::parse(ESLexer& lexer) {
  struct Words {
    i32 token;
    const char* keyword;
    const char* colon;
  };
  // Indexed by node kind less kNodeSpeaker, so the rows must keep the order of the node kinds:
  // kNodeObject is 7 - 5 = 2, the third row.
  static constexpr Words kDeclareWords[] = {
      {kTokSpeaker, "Expecting Speaker!", "Expecting ':' after Speaker."},
      {kTokUnit, "Expecting Unit!", "Expecting ':' after Unit."},
      {kTokObject, "Expecting Object!", "Expecting : after Object."},
  };
  const Words& w = kDeclareWords[kind - kNodeSpeaker];
  expect(lexer, w.token, w.keyword);
  lexer.next();
  expect(lexer, kTokColon, w.colon);
  lexer.next();
  expect(lexer, kTokString, "Expecting string after ':'.");
  // Points into the current token, so the search must come before the lexer moves on.
  const char* text = current_token(lexer).text.c_str();
  // Unknown names store 0: a declaration never fails the script.
  record = kind == kNodeObject ? item_res.search_item(text) : unit_res.search(text);
  lexer.next();
}

void ESWaitState::parse(ESLexer& lexer) {
  expect(lexer, kTokWait, "Expecting Wait!");
  lexer.next();
  expect(lexer, kTokBraceOpen, "Expecting '{' after Wait.");
  lexer.next();
  // Admits calls and assignments only; execute relies on this when it picks the call to poll.
  for (;;) {
    const i32 k = lexer.kind();
    if (is_call_keyword(k))
      parse_node(kNodeCall, lexer);
    else if (k == kTokIdentifier)
      parse_node(kNodeAssign, lexer);
    else if (k == kTokBraceClose)
      break;
    else
      throw ScriptError("Expecting '}' after Wait.");
  }
  lexer.next();
  rewind();
}

// The first run starts every child and then polls at once; later runs only poll. Polling begins at
// the first child each time and stops at the first unfinished one, so a finished call may be
// polled again while a later one is still busy.
i32 ESWaitState::execute(const ScriptOwner& owner) {
  const i32 count = node_count();
  if (count == 0) return kRunDone;
  if (!started) {
    for (i32 i = 1; i <= count; ++i) get_node(i)->execute(owner);
    started = 1;
    rewind();
  }
  for (i32 i = 1; i <= count; ++i) {
    ESState* child = get_node(i);
    ESFuncState* call = child->kind == kNodeCall     ? static_cast<ESCallState*>(child)->call()
                        : child->kind == kNodeAssign ? static_cast<ESAssignState*>(child)->value_call()
                                                     : nullptr;
    if (call && !call->poll(owner)) {
      rewind();
      return kRunWaiting;
    }
  }
  rewind();
  // Cleared so that the calls start afresh when the flow comes back to this WAIT.
  started = 0;
  return kRunDone;
}

void ESGotoState::parse(ESLexer& lexer) {
  expect(lexer, kTokGoto, "Expecting Goto!");
  expect_next(lexer, kTokColon, "Expecting ':' after Goto.");
  parse_node(kNodeValue, lexer);
}

i32 ESGotoState::execute(const ScriptOwner& owner) {
  ESState* target = get_node(1);
  if (!target) return kRunError;
  target->execute(owner);
  const ESIdState* entry = root()->find_id(target->value().as_int());
  // run_list counts this error as done, so a jump to an unknown id goes on with the next
  // statement.
  if (!entry || !entry->parent) return kRunError;
  for (ESState* up = parent; up; up = up->parent) up->rewind();
  ESState* holder = entry->parent;
  // The target block starts from its first statement even if it was left halfway.
  if (ESState* block = holder->get_node(entry->index)) block->rewind();
  holder->go(entry->index);
  // Points each ancestor's cursor at the child that leads to the target. For a block that is child
  // 3 of child 2 of the root, the holder goes to 3 and the root to 2.
  for (ESState* n = holder; n->parent; n = n->parent) n->parent->go(n->index);
  return kRunJumped;
}

void ESExitState::parse(ESLexer& lexer) {
  expect(lexer, kTokExit, "Expecting Exit!");
  lexer.next();
}

void ESChoiceState::parse(ESLexer& lexer) {
  static constexpr const char* kChoiceClose = "Expecting '}' after Choice.";
  expect(lexer, kTokChoice, "Expecting Choice!");
  expect_next(lexer, kTokBraceOpen, "Expecting '{' after Choice.");
  for (;;) {
    const i32 k = lexer.kind();
    if (k == kTokBraceClose) break;
    if (k != kTokString) throw ScriptError(kChoiceClose);
    texts.emplace_back(current_token(lexer).text.c_str());
    lexer.next();
    const i32 after = lexer.kind();
    if (after == kTokComma) {
      lexer.next();
      // A "}" is accepted right after a comma, so a list may end in one.
      continue;
    }
    if (after == kTokBraceClose) break;
    throw ScriptError(kChoiceClose);
  }
  lexer.next();
}

void ESIfState::parse(ESLexer& lexer) {
  expect(lexer, kTokIf, "Expecting IF!");
  lexer.next();
  parse_node(kNodeMath, lexer);
  expect(lexer, kTokBraceOpen, "Expecting { for the IF!");
  lexer.next();
  parse_statements(lexer);
  lexer.next();
  rewind();
}

i32 ESIfState::execute(const ScriptOwner& owner) {
  // Child 1 is the condition and the body starts at 2. A cursor past 1 means the body was left
  // waiting or a jump aimed inside it, so the condition is not tested again.
  if (cursor() <= 1) {
    ESState* condition = get_node(1);
    if (!condition) return kRunDone;
    condition->execute(owner);
    if (!ESValue::usable(condition->value_kind())) return kRunError;
    if (!condition->value().truth() || node_count() < 2) return kRunDone;
    go(2);
  }
  return run_list(owner, ListKind::if_body);
}

// ---- values ---------------------------------------------------------------------

void ESValueState::parse(ESLexer& lexer) {
  const i32 k = lexer.kind();
  if (k == kTokOpen) {
    parse_node(kNodeMath, lexer);
  } else if (k == kTokInt || k == kTokFloat || k == kTokString || k == kTokXyz) {
    parse_node(kNodeConst, lexer);
  } else if (is_call_keyword(k)) {
    parse_node(kNodeCall, lexer);
  } else if (k == kTokScript) {
    parse_node(kNodeInclude, lexer);
  } else if (k == kTokIdentifier) {
    // No child is made for a variable; execute takes the missing child as the sign to look the
    // name up.
    name = current_token(lexer).text.c_str();
    lexer.next();
  } else {
    throw ScriptError("Expecting script/function/variable/constant/math expression!");
  }
}

i32 ESValueState::execute(const ScriptOwner& owner) {
  ESState* source = get_node(1);
  if (source) {
    source->execute(owner);
  } else {
    source = find_variable(name.c_str());
    if (!source) return kRunError;
  }
  if (ESValue::usable(source->value_kind())) value_.copy_from(source->value());
  return kRunDone;
}

void ESVarDeclState::parse(ESLexer& lexer) {
  // The zero gives the variable its kind, which later assignments convert to or else leave it
  // unchanged.
  switch (lexer.kind()) {
    case kTokIntDecl:
      value_.set_zero(kValInt);
      break;
    case kTokFloatDecl:
      value_.set_zero(kValFloat);
      break;
    case kTokStringDecl:
      value_.set_zero(kValStr);
      break;
    default:
      value_.set_zero(kValVec);
      break;
  }
  lexer.next();
  name = current_token(lexer).text.c_str();
  lexer.next();
}

void ESAssignState::parse(ESLexer& lexer) {
  expect(lexer, kTokIdentifier, "Expecting Variable Name!");
  name = current_token(lexer).text.c_str();
  expect_next(lexer, kTokAssign, "Expecting = after Variable Name.");
  parse_node(kNodeValue, lexer);
}

// Storing 3.9 in an integer variable gives 3; storing a string there changes nothing and still
// returns kRunDone.
i32 ESAssignState::execute(const ScriptOwner& owner) {
  ESState* var = find_variable(name.c_str());
  ESState* source = get_node(1);
  if (!var || !source) return kRunError;
  source->execute(owner);
  const ESValue& from = source->value();
  ESValue& to = var->value();
  // The variable keeps its kind: integers and floats convert, any other
  // mismatch leaves it as it was.
  if (from.kind() == to.kind())
    to.copy_from(from);
  else if (to.kind() == kValInt && from.kind() == kValFloat)
    to.set_int(float_to_int(from.as_float()));
  else if (to.kind() == kValFloat && from.kind() == kValInt)
    to.set_float(float(from.as_int()));
  return kRunDone;
}

ESFuncState* ESAssignState::value_call() {
  ESState* source = get_node(1);
  ESState* inner = source ? source->get_node(1) : nullptr;
  // A call inside parentheses sits under a math node, so it gives null here and a WAIT does not
  // wait for it.
  return inner && inner->kind == kNodeCall ? static_cast<ESCallState*>(inner)->call() : nullptr;
}

void ESConstState::parse(ESLexer& lexer) {
  // The value is set once while parsing, so execute has nothing to do. The read calls step past
  // their own tokens; the string case must do so itself.
  switch (lexer.kind()) {
    case kTokInt:
      value_.set_int(lexer.read_int());
      break;
    case kTokFloat:
      value_.set_float(lexer.read_float());
      break;
    case kTokString:
      value_.set_str(current_token(lexer).text.c_str());
      lexer.next();
      break;
    case kTokXyz: {
      float v[3];
      lexer.read_vector(v);
      value_.set_vec({v[0], v[1], v[2]});
      break;
    }
    default:
      throw ScriptError("Undefined Constant!");
  }
}

// ---- calls ----------------------------------------------------------------------

void ESCallState::parse(ESLexer& lexer) {
  const i32 k = lexer.kind();
  if (!is_call_keyword(k)) throw ScriptError("Expecting FUNC/DIALOG/CAMERA/ACTION/PARA!");
  lexer.next();
  expect(lexer, kTokOpen, "Expecting ( after a function.");
  lexer.next();
  // Keyword and node kinds must run in the same order: the third keyword gives 20 + 2,
  // kNodeCamera.
  parse_node(kNodeFunc + (k - kTokFunc), lexer);
  expect(lexer, kTokClose, "Expecting ) at the end of a function.");
  lexer.next();
}

i32 ESCallState::execute(const ScriptOwner& owner) {
  ESState* call = get_node(1);
  return call ? call->execute(owner) : kRunDone;
}

// Hands out the call node's own cell, so a result the command sets later, during poll, is seen
// here too.
ESValue& ESCallState::value() {
  ESState* call = get_node(1);
  return call ? call->value() : value_;
}

ESFuncState* ESCallState::call() {
  ESState* node = get_node(1);
  return node ? node->as_call() : nullptr;
}

void ESFuncState::parse(ESLexer& lexer) {
  expect(lexer, kTokString, "Expecting a function name!");
  name = current_token(lexer).text.c_str();
  // Looked up once, in the table for this kind of call. An unknown name leaves null, and then
  // start does nothing and poll reports finished, so a WAIT cannot hang on it.
  command_ = keyword_table(call_kind()).find(name.c_str());
  lexer.next();
  while (lexer.kind() == kTokComma) {
    lexer.next();
    parse_node(kNodeValue, lexer);
  }
}

i32 ESFuncState::execute(const ScriptOwner& owner) {
  // Arguments are run last to first, and all of them before the command starts. The result is
  // always done; waiting for a command is left to WAIT.
  for (i32 n = node_count(); n >= 1; --n) get_node(n)->execute(owner);
  start(owner);
  return kRunDone;
}

void ESFuncState::start(const ScriptOwner& owner) {
  if (command_) command_->start(*this, owner);
}

bool ESFuncState::poll(const ScriptOwner& owner) { return command_ ? command_->poll(*this, owner) : true; }

i32 ESFuncState::arg_kind(i32 n) const {
  ESState* arg = get_node(n);
  return arg ? arg->value_kind() : kValNone;
}

i32 ESFuncState::arg_int(i32 n) const {
  ESState* arg = get_node(n);
  return arg ? arg->value().as_int() : 0;
}

float ESFuncState::arg_float(i32 n) const {
  ESState* arg = get_node(n);
  return arg ? arg->value().as_float() : 0.0f;
}

const char* ESFuncState::arg_str(i32 n) const {
  ESState* arg = get_node(n);
  return arg ? arg->value().as_str() : "";
}

ScriptVec ESFuncState::arg_vec(i32 n) const {
  ESState* arg = get_node(n);
  return arg ? arg->value().as_vec() : ScriptVec{};
}

Unit* ESFuncState::unit_arg(i32 n, const ScriptOwner& owner, bool place_player) const {
  i32 recno = arg_int(n);
  if (recno == 0) return owner.context == kScriptAvatar || owner.context == kScriptCustomer ? owner.unit : nullptr;
  // Without place_player a -1 falls through to the range check and gives null.
  if (recno == -1 && place_player) {
    const Place* shown = place_view.get_place();
    if (!shown) return nullptr;
    recno = shown->player_unit;
  }
  // Record numbers run from 1 to size() inclusive; the range is tested first so that is_deleted is
  // asked only about numbers within it.
  if (recno < 1 || recno > unit_array.size() || unit_array.is_deleted(recno)) return nullptr;
  return unit_array[recno];
}
