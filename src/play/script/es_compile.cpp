// The compiler: a script text into a tree under its root, one report on
// failure; and the SCRIPT include, a root of its own compiled from a file of
// the script folder.
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "play/script/es_lexer.h"
#include "play/script/es_state.h"
#include "platform/file_io.h"

namespace {

constexpr const char* kIncludeFolder = "SCRIPT\\RPG\\";
constexpr size_t kReportMax = 254;

}  // namespace

i32 ScriptStatementCompile::pass_depth_ = 0;
i32 ScriptStatementCompile::pass_jumps_ = 0;

void ScriptStatementCompile::parse(ESLexer& lexer) {
  if (lexer.count() < 2) throw ScriptError("This script is too small to be valid.");
  const ESToken* t = lexer.peek();
  if (!t || t->kind != kTokString) throw ScriptError("Must name script.");
  name_ = t->text.c_str();
  lexer.next();
  if (lexer.kind() != kTokBraceOpen) throw ScriptError("Missing opening brace for Script block.");
  lexer.next();
  // The closing brace is left: what follows it is not read.
  parse_statements(lexer);
  rewind();
}

i32 ScriptStatementCompile::execute(const ScriptOwner& owner) {
  if (node_count() == 0) return kRunDone;
  // The outermost root's pass opens the frame's jump budget; included
  // roots draw on it too, so nested includes cannot multiply it.
  struct PassLevel {
    PassLevel() {
      if (pass_depth_++ == 0) pass_jumps_ = 0;
    }
    ~PassLevel() { --pass_depth_; }
  } level;
  return run_list(owner, ListKind::root);
}

bool ScriptStatementCompile::take_jump() { return ++pass_jumps_ <= kMaxJumps; }

bool ScriptStatementCompile::compile(const char* text, bool show_box) {
  release();
  message_ = kSuccess;
  ESLexer lexer;
  std::string error;
  try {
    lexer.tokenize(text ? text : "");
    lexer.rewind();
    parse(lexer);
    return true;
  } catch (const ScriptError& e) {
    error = e.what();
  } catch (const FatalError&) {
    throw;
  } catch (...) {
    error = "Unhandled exception in ScriptStatementCompile::compile.";
  }
  Str report(error.c_str());
  report += "\nLine number: ";
  report += lexer.line();
  if (const ESToken* t = lexer.peek()) {
    report += "\nError token type: ";
    report += t->kind;
    report += "\nError token string: ";
    report += t->text.c_str();
    if (report.len() > int(kReportMax)) report = report.substr(0, int(kReportMax));
  }
  message_ = report;
  if (show_box) err.message("%s", report.c_str());
  release();
  return false;
}

bool ESScriptIncludeState::safe_name(const char* name) {
  if (!name || !*name || name[0] == '/' || name[0] == '\\') return false;
  return !std::strstr(name, "..") && !std::strchr(name, ':');
}

void ESScriptIncludeState::parse(ESLexer& lexer) {
  static constexpr const char* kCannotOpen = "Cannot open script";
  if (lexer.kind() != kTokScript) throw ScriptError("Expecting Script!");
  lexer.next();
  if (lexer.kind() != kTokOpen) throw ScriptError("Expecting ( after Script!");
  lexer.next();
  const ESToken* t = lexer.peek();
  if (!t || t->kind != kTokString) throw ScriptError("Expecting script name");
  name = t->text.c_str();
  // Names stay inside the script folder, and includes do not nest without end.
  const ESState* top = root();
  const i32 depth = top->kind == kNodeRoot ? static_cast<const ScriptStatementCompile*>(top)->include_depth : 0;
  if (!safe_name(name.c_str()) || depth + 1 > kMaxIncludeDepth) throw ScriptError(kCannotOpen);
  std::string path = std::string(kIncludeFolder) + name.c_str();
  std::vector<u8> bytes;
  if (!plat::read_whole_file(path.c_str(), bytes)) throw ScriptError(kCannotOpen);
  std::string text(bytes.begin(), bytes.end());
  auto* sub = static_cast<ScriptStatementCompile*>(get_node(make_node(kNodeRoot)));
  sub->set_parent(nullptr);
  sub->include_depth = depth + 1;
  // A failure there is its own report; this script goes on.
  sub->compile(text.c_str(), true);
  lexer.next();
  if (lexer.kind() != kTokClose) throw ScriptError("Expecting ) for the ending script!");
  lexer.next();
}

i32 ESScriptIncludeState::execute(const ScriptOwner& owner) {
  ESState* sub = get_node(1);
  const i32 result = sub ? sub->execute(owner) : kRunDone;
  value_.set_int(result);
  return result == kRunWaiting ? kRunWaiting : kRunDone;
}
