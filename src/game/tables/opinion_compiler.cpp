// The opinion compiler: the developer command "OPINION in out" turns the
// catalogue's text source into RESOURCE\OPINION.RES. Every message is a box
// with one OK button; nothing is written unless every check passes.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "core/misc.h"
#include "core/stackt.h"
#include "game/tables/opinion_res.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"

namespace {

constexpr const char* kCompilerTag = "OpinRes";
constexpr int kMaxLine = 1023;
// A token may reach this length; one more character makes tokenize refuse it.
constexpr int kMaxToken = 126;
// One below the size of the text field, which leaves room for the terminating zero that compile
// copies along with the text.
constexpr int kMaxText = SubOpinionInfo::kTextSize - 1;

void say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A message longer than the buffer is cut at 2399 characters instead of overrunning it.
void say(const char* fmt, ...) {
  char text[2400];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  msg_box.show(text);
}

// One [STR] line with the [SERIOUS] and [COND] lines that follow it. Seriousness starts at 0,
// outside the accepted 1 to 10, so a variant without the tag fails check_catalogue. has_cond is
// kept apart from items because an empty condition compiles to no items, yet a second [COND] must
// still be refused.
struct SourceVariant {
  int seriousness = 0;
  std::string text;
  std::vector<CondItem> items;
  bool has_cond = false;
};

// Class and type stay 0 until their tags are read, and check_catalogue refuses 0, so a forgotten
// tag is reported there.
struct SourceOpinion {
  int id = 0;
  int class_id = 0;
  int type_id = 0;
  std::vector<SourceVariant> variants;
};

// ---- conditions -------------------------------------------------------------

enum class TokenKind { kIdentifier, kOperator, kOpen, kClose, kNumber };

struct Token {
  TokenKind kind;
  std::string text;
};

// The test for zero is needed because strchr also finds the terminating zero of its string, which
// would make the end of the text count as an operator.
bool is_condition_operator_char(char c) { return c && std::strchr("+-*/^>=<&|!", c); }
bool is_name_start(char c) { return std::isalpha(u8(c)) || c == '_'; }
bool is_decimal_digit(char c) { return std::isdigit(u8(c)); }

// The position plus one is the operator's stored code: "+" is 1 and "||" is 13. Reordering the
// list changes the codes in the compiled file, and kPrecedence has to follow the same order.
constexpr const char* kOperators[CondItem::kLastOperator] = {"+",  "-",  "*",  "/",  "^",  "<", ">",
                                                             "<=", ">=", "==", "!=", "&&", "||"};
// A higher number binds tighter: "^" is 6 and "||" is 1.
constexpr int kPrecedence[CondItem::kLastOperator] = {4, 4, 5, 5, 6, 3, 3, 3, 3, 3, 3, 2, 1};

const char* after_name(TokenKind kind) {
  switch (kind) {
    case TokenKind::kIdentifier:
      return "identifer";
    case TokenKind::kOperator:
      return "operator";
    case TokenKind::kOpen:
    case TokenKind::kClose:
      return "parenthesis";
    case TokenKind::kNumber:
      break;
  }
  return "number";
}

// Cuts one condition into tokens, growing `current` while `open` is set. Operator characters are
// taken greedily, so ">=" is one token, but "a>=-1" yields ">=-", which convert later refuses as
// an operator. Parentheses never grow, so "((" gives two tokens.
bool tokenize(const char* text, std::vector<Token>& tokens) {
  bool open = false;
  Token current{TokenKind::kOperator, ""};
  for (const char* p = text;; ++p) {
    const char c = *p;
    const bool stop = c == 0 || c == '\r' || c == '\n';
    if (open && !stop) {
      bool extends = false;
      switch (current.kind) {
        case TokenKind::kIdentifier:
          extends = is_name_start(c) || is_decimal_digit(c);
          break;
        case TokenKind::kOperator:
          extends = is_condition_operator_char(c);
          break;
        case TokenKind::kNumber:
          extends = is_decimal_digit(c) || c == '.';
          break;
        default:
          break;
      }
      if (extends) {
        // The extra character is added only so that the message shows the token that went over the
        // limit.
        if (int(current.text.size()) == kMaxToken) {
          current.text += c;
          say("Error: token too long.%s", current.text.c_str());
          return false;
        }
        current.text += c;
        continue;
      }
    }
    // Remembers that this very character closed a token. `current` still holds that token after
    // the push, for the number test and the error message below.
    const bool ended = open;
    if (open) tokens.push_back(current), open = false;
    // Tested after the push, so the last token of the text is not lost.
    if (stop) return true;
    // A letter may not follow a number ("5a").
    if (is_name_start(c) && !(ended && current.kind == TokenKind::kNumber)) {
      current = {TokenKind::kIdentifier, std::string(1, c)};
    } else if (is_decimal_digit(c)) {
      current = {TokenKind::kNumber, std::string(1, c)};
    } else if (is_condition_operator_char(c)) {
      current = {TokenKind::kOperator, std::string(1, c)};
    } else if (c == '(' || c == ')') {
      current = {c == '(' ? TokenKind::kOpen : TokenKind::kClose, std::string(1, c)};
    } else if (std::isspace(u8(c))) {
      // Skips the line that sets `open`, so a blank separates tokens without starting one. "5 a"
      // therefore passes here and is left for check_order to refuse, while "5a" fails at once.
      continue;
    } else {
      if (ended)
        say("Error: Invalid character '%c' after %s %s.", c, after_name(current.kind), current.text.c_str());
      else
        say("Error: Unknown character '%c'.\r\n%s", c, text);
      return false;
    }
    open = true;
  }
}

// Checks that operands and operators alternate and that parentheses balance, so that convert can
// rely on both. There are no unary operators: "-5" and "!a" are refused, as is "()". An empty list
// passes; check_catalogue reports the missing condition later.
bool check_order(const std::vector<Token>& tokens) {
  // Starting as if after an operator makes the first token have to be an operand or "(".
  TokenKind prev = TokenKind::kOperator;
  int depth = 0;
  auto ends_operand = [](TokenKind k) {
    return k == TokenKind::kIdentifier || k == TokenKind::kNumber || k == TokenKind::kClose;
  };
  for (const Token& t : tokens) {
    const bool wants_operator = ends_operand(prev);
    if (wants_operator &&
        (t.kind == TokenKind::kIdentifier || t.kind == TokenKind::kNumber || t.kind == TokenKind::kOpen)) {
      say("Error: Illegal expression.");
      return false;
    }
    if (!wants_operator && (t.kind == TokenKind::kOperator || t.kind == TokenKind::kClose)) {
      say("Error: Illegal expression.");
      return false;
    }
    if (t.kind == TokenKind::kOpen) ++depth;
    // Depth below zero means a ")" came before its "(", as in "a)+(b", which a comparison of
    // totals at the end would miss.
    if (t.kind == TokenKind::kClose && --depth < 0) {
      say("Error: Unmatched closing parenthesis.\r\n");
      return false;
    }
    prev = t.kind;
  }
  // A condition may not end waiting for an operand either.
  if (!tokens.empty() && !ends_operand(prev)) {
    say("Error: Illegal expression.");
    return false;
  }
  if (depth > 0) {
    say("Error: %d unmatched opening parenthesis.", depth);
    return false;
  }
  return true;
}

// Matches without regard to case; 0 means no such variable, which is why the valid codes have to
// start above 0.
int variable_code(const char* name) {
  for (int code = CondItem::kFirstVariable; code <= CondItem::kLastVariable; ++code)
    if (equal_nocase(opinion_variable_name(code), name)) return code;
  return 0;
}

// strtod stops at a second '.', as the number's value should.
float number_value(const std::string& text) { return float(std::strtod(text.c_str(), nullptr)); }

// A check that a valid token sequence never fails.
bool inconsistent(int line) {
  say("Error on line %d in file \"%s\".", line, "opinion_compiler.cpp");
  return false;
}

// Turns the infix tokens into postfix order with an operator stack: operands go straight out,
// operators wait until one of no higher precedence, a ")" or the end releases them. "1+2*3"
// becomes 1 2 3 * +. Parentheses leave no item behind, only their effect on the order.
bool convert(const std::vector<Token>& tokens, std::vector<CondItem>& out) {
  StackT<int> ops;  // operator codes; 0 for "("
  for (const Token& t : tokens) {
    switch (t.kind) {
      case TokenKind::kIdentifier: {
        const int code = variable_code(t.text.c_str());
        if (!code) {
          say("Error: Illegal operand \"%s\".", t.text.c_str());
          return false;
        }
        out.push_back(CondItem::make(true, u8(code)));
        break;
      }
      case TokenKind::kNumber:
        out.push_back(CondItem::make(true, CondItem::kNumber, number_value(t.text)));
        break;
      case TokenKind::kOperator: {
        int code = 0;
        for (int i = 0; i < CondItem::kLastOperator; ++i)
          if (t.text == kOperators[i]) code = i + 1;
        // Catches runs of operator characters that tokenize accepted as one token, such as "=" or
        // "&&!".
        if (!code) {
          say("Error: Illegal operator \"%s\".", t.text.c_str());
          return false;
        }
        // Popping on equal precedence groups from the left: "8-3-2" becomes 8 3 - 2 -. The same
        // holds for "^", so "2^3^2" is (2^3)^2. The 0 of an open parenthesis stops the loop, and
        // is tested first because it has no entry in kPrecedence.
        while (!ops.empty() && ops.peek() != 0 && kPrecedence[ops.peek() - 1] >= kPrecedence[code - 1])
          out.push_back(CondItem::make(false, u8(ops.pop())));
        ops.push(code);
        break;
      }
      case TokenKind::kOpen:
        ops.push(0);
        break;
      case TokenKind::kClose:
        while (!ops.empty() && ops.peek() != 0) out.push_back(CondItem::make(false, u8(ops.pop())));
        if (ops.empty()) return inconsistent(__LINE__);
        // Drops the 0 of the matching "(".
        ops.pop();
        break;
    }
  }
  while (!ops.empty()) {
    const int code = ops.pop();
    if (code == 0) return inconsistent(__LINE__);
    out.push_back(CondItem::make(false, u8(code)));
  }
  return true;
}

// The stages run in this order and stop at the first failure, since each relies on what the one
// before it checked. On failure `out` may hold part of the items.
bool compile_condition(const char* text, std::vector<CondItem>& out) {
  std::vector<Token> tokens;
  return tokenize(text, tokens) && check_order(tokens) && convert(tokens, out);
}

// ---- the source -------------------------------------------------------------

bool starts_with(const char* line, const char* tag) { return std::strncmp(line, tag, std::strlen(tag)) == 0; }

// Applies one tagged line to what has been read so far. [ID] opens an opinion and [STR] opens a
// variant in it; the other tags change the latest opinion or variant, so their order in the source
// matters. Each failure shows a message and stops the whole compilation.
bool parse_line(const char* line, int line_no, std::vector<SourceOpinion>& opinions) {
  static constexpr const char* kTags[] = {"[ID]", "[CLASS]", "[TYPE]", "[STR]", "[SERIOUS]", "[COND]"};
  int tag = -1;
  for (int i = 0; i < 6; ++i)
    if (starts_with(line, kTags[i])) tag = i;
  if (tag < 0) {
    say("Error: Unknown format.\r\nLine %d\r\n%s", line_no, line);
    return false;
  }
  const char* arg = line + std::strlen(kTags[tag]);
  if (tag == 0) {
    SourceOpinion o;
    // Text that is not a number gives 0, which check_catalogue refuses as an illegal id.
    o.id = std::atoi(arg);
    opinions.push_back(o);
    return true;
  }
  if (opinions.empty()) {
    say("Error: Opinion id not found.\r\nLine %d", line_no);
    return false;
  }
  SourceOpinion& o = opinions.back();
  // The name is compared exactly, with case, and starts right behind the bracket, so a blank
  // before or after it counts as part of the name.
  if (tag == 1 || tag == 2) {
    const int count = tag == 1 ? kOpinionClassCount : kOpinionTypeCount;
    for (int code = 1; code <= count; ++code)
      if (std::strcmp(arg, tag == 1 ? opinion_class_name(code) : opinion_type_name(code)) == 0) {
        (tag == 1 ? o.class_id : o.type_id) = code;
        return true;
      }
    say(tag == 1 ? "Error: Invalid opinion class.\r\nLine %d\r\n%s" : "Error: Invalid opinion type.\r\nLine %d\r\n%s",
        line_no, line);
    return false;
  }
  if (tag == 3) {
    std::string text = arg;
    Misc::collapse_spaces(text.data(), int(text.size()));
    // The string keeps its old size after the edit in its buffer; cutting it at the first zero
    // makes size() right for the length check and the later copy.
    text.resize(std::strlen(text.c_str()));
    if (int(text.size()) > kMaxText) {
      say("Error: Opinion name too long.\r\nLine %d\r\n%s", line_no, line);
      return false;
    }
    o.variants.push_back(SourceVariant{0, text, {}, false});
    return true;
  }
  if (o.variants.empty()) {
    say("Error: Opinion string not found.\r\nLine %d", line_no);
    return false;
  }
  SourceVariant& v = o.variants.back();
  if (tag == 4) {
    v.seriousness = std::atoi(arg);
    return true;
  }
  // Without this a second [COND] would append its items to the first one's, giving one malformed
  // postfix sequence.
  if (v.has_cond) {
    say("Error: Condition already exist for opinion \"%s\"\r\nLine %d\r\n%s", v.text.c_str(), line_no, line);
    return false;
  }
  if (!compile_condition(arg, v.items)) {
    say("Error paring expression.\r\nLine %d\r\n%s", line_no, line);
    return false;
  }
  v.has_cond = true;
  return true;
}

// Splits the source into logical lines and hands them to parse_line. Leading blanks are dropped so
// that a tag may be indented. A line starting with "/" is a comment, and empty lines are skipped,
// among them the one seen between the CR and LF of a pair.
bool parse_source(const char* text, std::vector<SourceOpinion>& opinions) {
  size_t pos = 0;
  int line_no = 1;
  for (;;) {
    while (text[pos] && text[pos] != '\r' && text[pos] != '\n' && std::isspace(u8(text[pos]))) ++pos;
    const int at = line_no;
    std::string line;
    bool last = false;
    for (;;) {
      const char c = text[pos];
      if (c == 0) {
        last = true;
        break;
      }
      ++pos;
      if (c == '\r' || c == '\n') {
        // A CR LF pair counts as one line in messages.
        if (!(c == '\r' && text[pos] == '\n')) ++line_no;
        break;
      }
      // A backslash drops the rest of its physical line and joins the next one on. Leading blanks
      // of the joined line are kept, as only the start of a logical line is trimmed.
      if (c == '\\') {
        while (text[pos] && text[pos] != '\n') ++pos;
        if (text[pos] == '\n') ++pos, ++line_no;
        continue;
      }
      if (int(line.size()) == kMaxLine) {
        say("Error: Line too long.\r\n%s", line.c_str());
        say("Error reading line %d.", at);
        return false;
      }
      line += c;
    }
    if (!line.empty() && line[0] != '/' && !parse_line(line.c_str(), at, opinions)) return false;
    // Tested after parsing, so a last line without a line end still counts.
    if (last) return true;
  }
}

// Needs the opinions sorted by id. The ids must then run 1, 2, 3 and so on without a gap.
bool check_catalogue(const std::vector<SourceOpinion>& opinions) {
  for (size_t n = 0; n < opinions.size(); ++n) {
    const int i = int(n) + 1, d = opinions[n].id;
    if (d < 1) return say("Error: Illegal opinion id (id=%d).", d), false;
    // With ids 1, 2, 2 the third place expects 3 and finds 2, a duplicate; with 1, 3 the second
    // place expects 2 and finds 3, so 2 is missing.
    if (d < i) return say("Error: Opinion id duplicated (id=%d).", d), false;
    if (d > i) return say("Error: Opinion id missing (id=%d).", i), false;
  }
  for (size_t n = 0; n < opinions.size(); ++n) {
    const SourceOpinion& o = opinions[n];
    const int i = int(n) + 1;
    if (o.class_id < 1 || o.class_id > kOpinionClassCount) return say("Error: Illegal class id (id=%d).", i), false;
    if (o.type_id < 1 || o.type_id > kOpinionTypeCount) return say("Error: Illegal type id (id=%d).", i), false;
    if (o.variants.empty()) return say("Error: No sub-opinion for opinion (id=%d).", i), false;
    // compile stores this count and the item count in i8 fields, so the limit has to stay within
    // 127.
    if (int(o.variants.size()) > OpinionRes::kMaxCount) return say("Error: Too many sub-opinions (id=%d).", i), false;
    for (const SourceVariant& v : o.variants) {
      if (v.seriousness < 1 || v.seriousness > 10)
        return say("Error: Seriousness not between 1 and 10 (id=%d).", i), false;
      if (v.text.empty()) return say("Error: Empty opinion string (id=%d).", i), false;
      if (v.items.empty()) return say("Error: No condition for opinion (id=%d).", i), false;
      if (int(v.items.size()) > OpinionRes::kMaxCount) return say("Error: Condition too long (id=%d).", i), false;
    }
  }
  return true;
}

}  // namespace

// Runs the whole command and returns 0 on success, 1 after a reported error. words[0] is the
// program, words[1] the command itself, then the input and output names. The catalogue held by
// this object is untouched until the source has passed all checks.
int OpinionRes::compile(int word_count, const char* const* words) {
  if (word_count != 4) {
    const char* program = word_count > 0 && words[0] ? words[0] : "";
    say("Error: Illegal number of arguments.\r\nSyntax: %s OPINION <inFileName> <outFileName>\r\n\r\ne.g. %s OPINION "
        "opinion.txt opinion.res",
        program, program);
    return 1;
  }
  const char* in_name = words[2];
  const char* out_name = words[3];
  std::vector<u8> bytes;
  if (!Misc::file_exists(in_name) || !plat::read_whole_file(in_name, bytes)) {
    say("Error: Input file \"%s\" does not exist.", in_name);
    return 1;
  }
  // parse_source reads up to a zero byte, which the file does not supply.
  bytes.push_back(0);
  std::vector<SourceOpinion> opinions;
  if (!parse_source(reinterpret_cast<const char*>(bytes.data()), opinions)) {
    say("Error reading file \"%s\".", in_name);
    return 1;
  }
  if (opinions.empty()) {
    say("Error: No input read from \"%s\".", in_name);
    return 1;
  }
  // Opinions may stand in any order in the source; sorting puts them where check_catalogue expects
  // them and makes the record index the id minus one.
  std::stable_sort(opinions.begin(), opinions.end(),
                   [](const SourceOpinion& a, const SourceOpinion& b) { return a.id < b.id; });
  // Variants are stored by rising seriousness; those of equal seriousness keep their source order.
  for (SourceOpinion& o : opinions)
    std::stable_sort(o.variants.begin(), o.variants.end(),
                     [](const SourceVariant& a, const SourceVariant& b) { return a.seriousness < b.seriousness; });
  if (!check_catalogue(opinions)) return 1;

  // The object's own record array is used to build the output, so a catalogue already held must be
  // released first.
  deinit();
  records =
      static_cast<OpinionInfo*>(mem.add_clear(u32(opinions.size()) * sizeof(OpinionInfo), kCompilerTag, __LINE__));
  count = i16(opinions.size());
  for (size_t n = 0; n < opinions.size(); ++n) {
    const SourceOpinion& o = opinions[n];
    OpinionInfo& info = records[n];
    info.id = i16(o.id), info.class_id = u8(o.class_id), info.type_id = u8(o.type_id);
    info.subs = static_cast<SubOpinionInfo*>(
        mem.add_clear(u32(o.variants.size()) * sizeof(SubOpinionInfo), kCompilerTag, __LINE__));
    info.sub_count = i8(o.variants.size());
    for (size_t s = 0; s < o.variants.size(); ++s) {
      const SourceVariant& v = o.variants[s];
      SubOpinionInfo& sub = info.subs[s];
      sub.seriousness = i8(v.seriousness);
      // The extra byte is the terminating zero; parse_line's length limit guarantees that it fits.
      std::memcpy(sub.text, v.text.c_str(), v.text.size() + 1);
      // The size is never zero, since check_catalogue refuses a variant without items.
      sub.cond = static_cast<CondItem*>(mem.add(u32(v.items.size()) * sizeof(CondItem), kCompilerTag, __LINE__));
      std::memcpy(static_cast<void*>(sub.cond), v.items.data(), v.items.size() * sizeof(CondItem));
      sub.cond_count = i8(v.items.size());
      sub.cond_word = 1;
    }
  }
  File file;
  file.create(out_name, 1);
  write(file);
  file.close();
  // Must follow the write, as it releases the records just built. The object is left empty; a
  // catalogue loaded before the command is not restored.
  deinit();
  return 0;
}
