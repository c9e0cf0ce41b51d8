/*
 * Expands C-style directives and macros in source text and returns plain text.
 * preprocess_fragments stores the caller's defines, then run splits the text into logical lines
 * and walks them: directives change the macros and the stack of open #if blocks, while the text
 * between them is gathered and expanded into one output string. The text of an #if goes through
 * the same expansion and then an integer evaluator. An include re-enters run on the same object,
 * so macros, open blocks, output and expansion counters are shared between files. The first
 * failure is kept with its file and line and stops the work.
 */
#include "platform/gfx/fragment_preprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <limits>
#include <map>

#include "platform/gfx/d3dx9.h"

namespace plat::gfx::frag {

namespace {

// Joining the texts of a tokenized string gives the string back exactly, blanks included, which is
// why expanded tokens can be written out by plain concatenation.
struct Token {
  enum Kind : u8 { ident, number, space, other };
  Kind kind;
  std::string text;
  std::vector<u32> hide;  // macros (by number) that may not expand this token again
};

bool ident_start(char c) { return std::isalpha(u8(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(u8(c)) || c == '_'; }

// A number takes following letters and dots with it, so 0x1F or 1.0f is one token and a macro
// named f cannot match inside it. Apart from ##, operators come out one character at a time: "<="
// gives two tokens.
std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t b = i;
    Token::Kind k;
    if (ident_start(s[i])) {
      while (i < s.size() && ident_char(s[i])) ++i;
      k = Token::ident;
    } else if (std::isdigit(u8(s[i]))) {
      while (i < s.size() && (ident_char(s[i]) || s[i] == '.')) ++i;
      k = Token::number;
    } else if (std::isspace(u8(s[i]))) {
      while (i < s.size() && std::isspace(u8(s[i]))) ++i;
      k = Token::space;
    } else if (s.substr(i, 2) == "##") {
      i += 2;
      k = Token::other;
    } else {
      ++i;
      k = Token::other;
    }
    out.push_back({k, std::string(s.substr(b, i - b)), {}});
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(u8(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(u8(s.back()))) s.remove_suffix(1);
  return s;
}

// Integer expressions of #if, in 64 bits that wrap instead of overflowing.
class Expression {
 public:
  // Keeps only a view, so the text must outlive the evaluation.
  explicit Expression(std::string_view s) : s_(s) {}

  // Text left over after a complete expression is an error: "1 2" fails at the '2'.
  bool evaluate(i64& value, std::string& error) {
    value = ternary();
    skip();
    if (error_.empty() && pos_ < s_.size()) error_ = "unexpected '" + std::string(1, s_[pos_]) + "'";
    error = error_;
    return error_.empty();
  }

 private:
  // Bounds the recursion, and with it the stack. Both ternary and unary count a level, so a pair
  // of parentheses costs two: 99 pairs around a number reach 200 and pass, 100 pairs fail.
  static constexpr int kMaxDepth = 200;

  void skip() {
    while (pos_ < s_.size() && std::isspace(u8(s_[pos_]))) ++pos_;
  }
  // Takes `op` unless `not_next` follows it (the longer operator it starts).
  bool take(std::string_view op, char not_next = 0) {
    skip();
    if (s_.substr(pos_, op.size()) != op) return false;
    // In "a || b" bit_or asks for "|" first; seeing the second '|' it leaves both characters for
    // logical_or.
    if (not_next && pos_ + op.size() < s_.size() && s_[pos_ + op.size()] == not_next) return false;
    pos_ += op.size();
    return true;
  }
  i64 fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    // With the position at the end no operator matches any more, so the pending calls unwind
    // without reading on. Only the first message is kept.
    pos_ = s_.size();
    return 0;
  }
  // Callers compute in u64, where overflow is defined, and come back to the signed value here.
  static i64 wrap(u64 v) { return i64(v); }

  // Both branches have to be read to get past their text; the condition then picks one of the two
  // values. Reading the last part with ternary again makes a ? b : c ? d : e group to the right.
  i64 ternary() {
    if (++depth_ > kMaxDepth) return fail("expression nested too deeply");
    i64 c = logical_or();
    if (take("?")) {
      i64 a = ternary();
      if (!take(":")) return fail("'?' without ':'");
      i64 b = ternary();
      c = c ? a : b;
    }
    --depth_;
    return c;
  }
  i64 logical_or() {
    i64 a = logical_and();
    while (error_.empty() && take("||")) {
      // Read into b first: a || logical_and() would skip the call when a is set and leave the
      // operand's text unread.
      i64 b = logical_and();
      a = (a || b) ? 1 : 0;
    }
    return a;
  }
  i64 logical_and() {
    i64 a = bit_or();
    while (error_.empty() && take("&&")) {
      i64 b = bit_or();
      a = (a && b) ? 1 : 0;
    }
    return a;
  }
  // Precedence comes from the chain of calls, each level getting its operands from the next
  // tighter one: 4 | 2 & 1 is 4 | (2 & 1), which is 4.
  i64 bit_or() {
    i64 a = bit_xor();
    while (error_.empty() && take("|", '|')) a |= bit_xor();
    return a;
  }
  i64 bit_xor() {
    i64 a = bit_and();
    while (error_.empty() && take("^")) a ^= bit_and();
    return a;
  }
  i64 bit_and() {
    i64 a = equality();
    while (error_.empty() && take("&", '&')) a &= equality();
    return a;
  }
  i64 equality() {
    i64 a = relation();
    for (;;) {
      if (!error_.empty()) return a;
      if (take("=="))
        a = a == relation();
      else if (take("!="))
        a = a != relation();
      else
        return a;
    }
  }
  i64 relation() {
    i64 a = shift();
    for (;;) {
      if (!error_.empty()) return a;
      // The two-character operators are tried first; "<" alone would match the start of "<=" and
      // leave the '=' behind.
      if (take("<="))
        a = a <= shift();
      else if (take(">="))
        a = a >= shift();
      else if (take("<", '<'))
        a = a < shift();
      else if (take(">", '>'))
        a = a > shift();
      else
        return a;
    }
  }
  i64 shift() {
    i64 a = additive();
    for (;;) {
      if (!error_.empty()) return a;
      bool left = take("<<");
      if (!left && !take(">>")) return a;
      i64 b = additive();
      // C++ leaves shifts of a 64-bit value by a negative count or by 64 and more undefined.
      if (b < 0 || b > 63) return fail("shift out of range");
      // The left shift is done unsigned, so 1 << 63 gives the lowest i64. The right shift works on
      // the signed value and keeps the sign: -8 >> 1 is -4.
      a = left ? wrap(u64(a) << b) : a >> b;
    }
  }
  i64 additive() {
    i64 a = multiplicative();
    for (;;) {
      if (!error_.empty()) return a;
      if (take("+"))
        a = wrap(u64(a) + u64(multiplicative()));
      else if (take("-"))
        a = wrap(u64(a) - u64(multiplicative()));
      else
        return a;
    }
  }
  i64 multiplicative() {
    i64 a = unary();
    for (;;) {
      if (!error_.empty()) return a;
      char op = take("*") ? '*' : take("/") ? '/' : take("%") ? '%' : 0;
      if (!op) return a;
      i64 b = unary();
      if (op == '*') {
        a = wrap(u64(a) * u64(b));
      } else if (b == 0) {
        return fail("division by zero");
      } else if (a == std::numeric_limits<i64>::min() && b == -1) {
        // The lowest i64 divided by -1 does not fit in i64 and can trap in hardware, so the
        // wrapped quotient (the same value) and the remainder 0 are given directly.
        a = op == '/' ? a : 0;
      } else {
        a = op == '/' ? a / b : a % b;
      }
    }
  }
  // Prefix operators stack by recursion: !!5 becomes !0, which is 1. The level count also stops a
  // long row of them.
  i64 unary() {
    if (++depth_ > kMaxDepth) return fail("expression nested too deeply");
    i64 v;
    if (take("!"))
      v = !unary();
    else if (take("~"))
      v = ~unary();
    else if (take("-"))
      v = wrap(0 - u64(unary()));
    else if (take("+"))
      v = unary();
    else
      v = primary();
    --depth_;
    return v;
  }
  i64 primary() {
    skip();
    if (take("(")) {
      i64 v = ternary();
      if (!take(")")) return fail("missing ')'");
      return v;
    }
    if (pos_ < s_.size() && ident_start(s_[pos_])) {
      while (pos_ < s_.size() && ident_char(s_[pos_])) ++pos_;
      return 0;  // a name that is no macro
    }
    if (pos_ < s_.size() && std::isdigit(u8(s_[pos_]))) return number();
    return fail(pos_ < s_.size() ? "unexpected '" + std::string(1, s_[pos_]) + "'" : "missing value");
  }
  // Reads decimal, 0x hexadecimal and 0-led octal: 0x1F is 31, 017 is 15, and 08 fails because 8
  // is no octal digit. Values are gathered unsigned and wrapped at the end, so 0xFFFFFFFFFFFFFFFF
  // is -1.
  i64 number() {
    u64 base = 10;
    if (s_[pos_] == '0' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == 'x' || s_[pos_ + 1] == 'X')) {
      base = 16;
      pos_ += 2;
    } else if (s_[pos_] == '0') {
      base = 8;
    }
    u64 v = 0;
    size_t digits = 0;
    // Hex digits are accepted in each base so that 12a reaches the digit check and fails there,
    // instead of ending as 12.
    for (; pos_ < s_.size() && std::isxdigit(u8(s_[pos_])); ++pos_, ++digits) {
      char c = char(std::tolower(u8(s_[pos_])));
      u64 d = c <= '9' ? u64(c - '0') : u64(c - 'a' + 10);
      if (d >= base) return fail("bad number");
      // Tested before multiplying, since v * base + d could wrap unnoticed. For
      // 18446744073709551616 the last step has v = 1844674407370955161 and d = 6; the bound is
      // 1844674407370955160, so it fails. With a final 5 the bound equals v and the number passes.
      if (v > (std::numeric_limits<u64>::max() - d) / base) return fail("number too large");
      v = v * base + d;
    }
    if (digits == 0) return fail("bad number");
    while (pos_ < s_.size() && std::strchr("uUlL", s_[pos_])) ++pos_;
    // Catches letters after the suffix, as in 5uz.
    if (pos_ < s_.size() && ident_char(s_[pos_])) return fail("bad number");
    return wrap(v);
  }

  std::string_view s_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string error_;
};

// `function` is kept apart from `params` because a macro defined as F() has no parameters and
// still needs its parentheses to be called. The body keeps its ## tokens; substitute acts on them
// at each use.
struct Macro {
  u32 id = 0;
  bool function = false;
  std::vector<std::string> params;
  std::vector<Token> body;
};

// `number` is the first physical line, as joined lines and block comments let one logical line
// cover several.
struct Line {
  std::string text;
  u32 number;
};

class Preprocessor {
 public:
  Preprocessor(ID3DXInclude* include, const PreprocessLimits& limits) : include_(include), limits_(limits) {}

  // The whole text becomes the body of a macro without parameters; a parameter list in `name` is
  // not parsed.
  void define(const std::string& name, const std::string& text) {
    Macro m;
    m.body = tokenize(text);
    add_macro(name, std::move(m));
  }

  // Runs for the source and again for each include. The file and line are put back afterwards so
  // that later messages name the including file again.
  bool run(std::string_view text, const std::string& name, u32 depth) {
    std::string saved_file = file_;
    u32 saved_line = line_;
    file_ = name;
    line_ = 1;
    std::vector<Line> lines;
    bool ok = split(text, lines) && directives(lines, depth);
    if (ok) {
      file_ = saved_file;
      line_ = saved_line;
    }
    return ok;
  }

  std::string out, error;

 private:
  // For #if 0, #elif 1, #else the branches get active = false, true, false, and taken = false,
  // true, true.
  struct Condition {
    bool parent;  // the text around the block is kept
    bool active;  // this branch is kept
    bool taken;   // a branch was chosen
    bool else_seen;
  };

  bool fail(const std::string& message) {
    if (error.empty()) error = file_ + "(" + std::to_string(line_) + "): " + message;
    return false;
  }
  // The innermost entry is enough, because directive already works the surrounding state into each
  // entry's `active`.
  bool active() const { return conditions_.empty() || conditions_.back().active; }

  // Logical lines: comments become blanks, a backslash before the line end
  // joins the next line.
  bool split(std::string_view s, std::vector<Line>& lines) {
    std::string cur;
    u32 line = 1, start = 1;
    for (size_t i = 0; i < s.size();) {
      char c = s[i];
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
        while (i < s.size() && s[i] != '\n') ++i;
      } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        size_t end = s.find("*/", i + 2);
        if (end == std::string_view::npos) {
          line_ = line;
          return fail("comment without its end");
        }
        // Newlines inside the comment are counted but do not end the logical line, so a directive
        // may go on after a comment that spans lines.
        line += u32(std::count(s.begin() + std::ptrdiff_t(i), s.begin() + std::ptrdiff_t(end), '\n'));
        cur += ' ';
        i = end + 2;
      } else if (c == '\\' && (s.substr(i + 1, 1) == "\n" || s.substr(i + 1, 2) == "\r\n")) {
        // Skips the backslash with its line end, three characters for \r\n and two for \n. The
        // text joins with nothing in between.
        i += s[i + 1] == '\r' ? 3 : 2;
        ++line;
      } else if (c == '\n') {
        lines.push_back({std::move(cur), start});
        cur.clear();
        start = ++line;
        ++i;
      } else {
        cur += c == '\r' ? ' ' : c;
        ++i;
      }
    }
    // The last line needs no newline. Text that does end in one gives a further empty line here.
    lines.push_back({std::move(cur), start});
    return true;
  }

  bool directives(const std::vector<Line>& lines, u32 depth) {
    // Blocks already open in the including files. They are closed out there, so only an excess
    // over this count is an error at the end.
    const size_t base = conditions_.size();
    // Text lines are gathered up to the next directive rather than expanded one by one, so the
    // arguments of a macro call may continue over several lines.
    std::string run;
    u32 run_line = 0;
    for (const Line& l : lines) {
      std::string_view t = trim(l.text);
      if (t.empty() || t[0] != '#') {
        if (active()) {
          if (run.empty()) run_line = l.number;
          run += l.text;
          run += '\n';
        }
        continue;
      }
      line_ = run_line;
      if (!flush(run)) return false;
      line_ = l.number;
      t.remove_prefix(1);
      t = trim(t);
      size_t n = 0;
      while (n < t.size() && ident_char(t[n])) ++n;
      std::string word(t.substr(0, n));
      std::string_view rest = trim(t.substr(n));
      if (!directive(word, rest, depth)) return false;
    }
    line_ = run_line;
    if (!flush(run)) return false;
    if (conditions_.size() > base) return fail("#if without #endif");
    return true;
  }

  bool directive(const std::string& word, std::string_view rest, u32 depth) {
    if (word == "if" || word == "ifdef" || word == "ifndef") {
      if (conditions_.size() >= limits_.condition_depth) return fail("#if nested too deeply");
      // Inside dropped text the condition is not evaluated, but the block is still pushed so that
      // its #endif finds its own entry.
      bool parent = active(), value = false;
      if (parent) {
        if (word == "if") {
          if (!condition(rest, value)) return false;
        } else {
          std::string name;
          if (!single_name(rest, name, word)) return false;
          // The count is 0 or 1, so comparing it with the wanted count serves both #ifdef and
          // #ifndef.
          value = macros_.count(name) == (word == "ifdef" ? 1u : 0u);
        }
      }
      conditions_.push_back({parent, value, value, false});
      return true;
    }
    if (word == "elif" || word == "else" || word == "endif") {
      if (conditions_.empty()) return fail("#" + word + " without #if");
      Condition& c = conditions_.back();
      if (word == "endif") {
        conditions_.pop_back();
        return true;
      }
      if (c.else_seen) return fail("#" + word + " after #else");
      if (word == "else") {
        c.active = c.parent && !c.taken;
        c.taken = c.else_seen = true;
        return true;
      }
      bool value = false;
      // The condition is evaluated only while it can still matter. After a taken branch, or in
      // dropped text, it may even be malformed.
      if (c.parent && !c.taken && !condition(rest, value)) return false;
      c.active = c.parent && !c.taken && value;
      c.taken = c.taken || c.active;
      return true;
    }
    // Stands after the conditionals, which have to be followed in dropped text too. Other
    // directives there, unknown ones included, are ignored.
    if (!active()) return true;
    if (word.empty()) return true;  // a lone '#'
    if (word == "define") return define_line(rest);
    if (word == "undef") {
      std::string name;
      if (!single_name(rest, name, word)) return false;
      macros_.erase(name);
      return true;
    }
    if (word == "include") return include_line(rest, depth);
    if (word == "error") return fail("#error " + std::string(rest));
    return fail("unknown directive #" + word);
  }

  // Only blanks may follow the name, so #ifdef A B fails.
  bool single_name(std::string_view rest, std::string& name, const std::string& word) {
    size_t n = 0;
    while (n < rest.size() && ident_char(rest[n])) ++n;
    if (n == 0 || !ident_start(rest[0]) || !trim(rest.substr(n)).empty()) return fail("#" + word + " needs one name");
    name = rest.substr(0, n);
    return true;
  }

  bool define_line(std::string_view rest) {
    size_t n = 0;
    while (n < rest.size() && ident_char(rest[n])) ++n;
    if (n == 0 || !ident_start(rest[0])) return fail("#define needs a name");
    std::string name(rest.substr(0, n));
    Macro m;
    rest.remove_prefix(n);
    // The parenthesis has to touch the name: #define F(x) x takes a parameter, while #define F (x)
    // is a plain macro with the body (x).
    if (!rest.empty() && rest[0] == '(') {
      // Parameters: names between commas, none of them empty or repeated.
      m.function = true;
      size_t close = rest.find(')');
      if (close == std::string_view::npos) return fail("parameters of " + name + " without ')'");
      std::string_view list = trim(rest.substr(1, close - 1));
      rest.remove_prefix(close + 1);
      while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view p = trim(list.substr(0, comma));
        size_t k = 0;
        while (k < p.size() && ident_char(p[k])) ++k;
        if (p.empty() || !ident_start(p[0]) || k != p.size()) return fail("bad parameter list of " + name);
        if (std::find(m.params.begin(), m.params.end(), p) != m.params.end())
          return fail("parameter " + std::string(p) + " of " + name + " given twice");
        m.params.emplace_back(p);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
        // After a trailing comma nothing is left and the loop would end as if the list were
        // complete, so (a,) is refused here.
        if (trim(list).empty()) return fail("bad parameter list of " + name);
      }
    }
    m.body = tokenize(trim(rest));
    add_macro(name, std::move(m));
    return true;
  }

  bool include_line(std::string_view rest, u32 depth) {
    // The closing character that belongs to the opening one, or 0 when the name is not quoted.
    // Macros are not expanded in the name.
    char close = rest.empty() ? 0 : rest[0] == '"' ? '"' : rest[0] == '<' ? '>' : 0;
    size_t end = close ? rest.find(close, 1) : std::string_view::npos;
    if (!close || end == std::string_view::npos || end == 1 || !trim(rest.substr(end + 1)).empty())
      return fail("#include needs a \"name\"");
    std::string name(rest.substr(1, end - 1));
    // The source itself has depth 0, so include_depth is the number of levels allowed below it.
    // This also ends a file that includes itself.
    if (depth + 1 > limits_.include_depth) return fail("includes nested too deeply at \"" + name + "\"");
    const void* data = nullptr;
    UINT bytes = 0;
    if (!include_ ||
        FAILED(include_->Open(close == '"' ? D3DXINC_LOCAL : D3DXINC_SYSTEM, name.c_str(), nullptr, &data, &bytes)))
      return fail("cannot open the include \"" + name + "\"");
    // run copies what it needs into strings of its own, so nothing points into `data` once it is
    // closed. The close happens whether or not run succeeded.
    bool ok = run(std::string_view(static_cast<const char*>(data), data ? bytes : 0), name, depth + 1);
    include_->Close(data);
    return ok;
  }

  // The order matters: with A defined as 2, expanding first would turn defined(A) into defined(2).
  // `value` is written only on success.
  bool condition(std::string_view text, bool& value) {
    // `defined` first, then macros, then the arithmetic.
    std::vector<Token> in = tokenize(text), tested;
    for (size_t i = 0; i < in.size(); ++i) {
      if (in[i].kind != Token::ident || in[i].text != "defined") {
        tested.push_back(in[i]);
        continue;
      }
      size_t k = i + 1;
      while (k < in.size() && in[k].kind == Token::space) ++k;
      bool paren = k < in.size() && in[k].text == "(";
      if (paren)
        for (++k; k < in.size() && in[k].kind == Token::space;) ++k;
      if (k >= in.size() || in[k].kind != Token::ident) return fail("defined needs a name");
      bool known = macros_.count(in[k].text) != 0;
      if (paren) {
        for (++k; k < in.size() && in[k].kind == Token::space;) ++k;
        if (k >= in.size() || in[k].text != ")") return fail("defined( without ')'");
      }
      // One number stands for the whole defined(NAME), and expand looks up identifiers only, so it
      // passes through unchanged.
      tested.push_back({Token::number, known ? "1" : "0", {}});
      i = k;
    }
    std::vector<Token> expanded;
    if (!expand(std::move(tested), expanded, 0)) return false;
    std::string s;
    for (const Token& t : expanded) s += t.text;
    i64 v = 0;
    std::string message;
    if (!Expression(s).evaluate(v, message)) return fail("#if: " + message);
    value = v != 0;
    return true;
  }

  // Appends the expanded run to the output and empties it for the next one. The size limit covers
  // the source and its includes together and is checked per token, so the output passes it by one
  // token at most.
  bool flush(std::string& run) {
    if (run.empty()) return true;
    std::vector<Token> expanded;
    if (!expand(tokenize(run), expanded, 0)) return false;
    run.clear();
    for (const Token& t : expanded) {
      out += t.text;
      if (out.size() > limits_.output_bytes) return fail("the text grows too large");
    }
    return true;
  }

  // A name keeps its number through #undef and redefinition, because ids_ is not erased from. A
  // new definition replaces the old one without a message.
  void add_macro(const std::string& name, Macro m) {
    auto id = ids_.try_emplace(name, u32(ids_.size())).first;
    m.id = id->second;
    macros_[name] = std::move(m);
  }
  static bool hidden(const Token& t, u32 id) { return std::find(t.hide.begin(), t.hide.end(), id) != t.hide.end(); }

  // The body with the parameters replaced and the ## pastes made.
  bool substitute(const Macro& m, const std::string& name, const std::vector<std::vector<Token>>& raw,
                  const std::vector<std::vector<Token>>& values, std::vector<Token>& out) {
    const std::vector<Token>& body = m.body;
    auto next_solid = [&](size_t i) {
      while (i < body.size() && body[i].kind == Token::space) ++i;
      return i;
    };
    // Set once a ## has been passed: the next token that is not blank is then glued to the last
    // one in `out`.
    bool paste = false;
    auto append = [&](const std::vector<Token>& tokens) {
      size_t first = 0, last = tokens.size();
      if (paste) {
        while (first < last && tokens[first].kind == Token::space) ++first;
        if (first < last && !out.empty()) {
          // The joined text is split again because it may be one token or several: tex and 2 give
          // the single name tex2, + and + stay two tokens.
          std::vector<Token> joined = tokenize(out.back().text + tokens[first].text);
          out.pop_back();
          out.insert(out.end(), joined.begin(), joined.end());
          ++first;
        }
        paste = false;
      }
      out.insert(out.end(), tokens.begin() + std::ptrdiff_t(first), tokens.begin() + std::ptrdiff_t(last));
    };
    for (size_t i = 0; i < body.size(); ++i) {
      const Token& b = body[i];
      if (b.text == "##") {
        if (next_solid(0) == i || next_solid(i + 1) == body.size()) return fail("## at the edge of " + name);
        while (!out.empty() && out.back().kind == Token::space) out.pop_back();
        paste = true;
        continue;
      }
      if (paste && b.kind == Token::space) continue;
      auto p = b.kind == Token::ident ? std::find(m.params.begin(), m.params.end(), b.text) : m.params.end();
      if (p == m.params.end()) {
        append({b});
        continue;
      }
      size_t a = size_t(p - m.params.begin());
      size_t after = next_solid(i + 1);
      // An operand on either side of ## is taken as written, not expanded. With J(a) defined as a
      // ## 1 and N as 5, J(N) gives N1, not 51.
      bool pasted = paste || (after < body.size() && body[after].text == "##");
      if (!pasted) {
        append(values[a]);
        continue;
      }
      // Written as given.
      const std::vector<Token>& written = raw[a];
      if (written.empty()) {
        paste = false;  // an empty operand leaves the other one as it is
        continue;
      }
      append(written);
    }
    return true;
  }

  // Works through a queue: plain tokens move to `out`, and a macro's result goes back to the front
  // to be scanned again. Hide lists end cycles: with A defined as B and B as A, A gives B hiding
  // A, then A hiding A and B, which is written out. `depth` grows only with calls nested in
  // arguments.
  bool expand(std::vector<Token> in, std::vector<Token>& out, u32 depth) {
    if (depth > limits_.call_depth) return fail("macro calls nested too deeply");
    std::deque<Token> q(std::make_move_iterator(in.begin()), std::make_move_iterator(in.end()));
    while (!q.empty()) {
      Token t = std::move(q.front());
      q.pop_front();
      auto it = t.kind == Token::ident ? macros_.find(t.text) : macros_.end();
      if (it == macros_.end() || hidden(t, it->second.id)) {
        out.push_back(std::move(t));
        continue;
      }
      const Macro& m = it->second;
      std::vector<Token> result;
      if (m.function) {
        size_t k = 0;
        while (k < q.size() && q[k].kind == Token::space) ++k;
        // Only tokens still in this queue are seen. A name that ends an argument is passed on
        // plain and can still become a call when the substituted result is scanned.
        if (k == q.size() || q[k].text != "(") {
          out.push_back(std::move(t));  // the name alone is no call
          continue;
        }
        q.erase(q.begin(), q.begin() + std::ptrdiff_t(k + 1));
        // Starts with one argument, as each comma outside inner parentheses opens another: F((a,
        // b), c) has the two arguments (a, b) and c.
        std::vector<std::vector<Token>> args(1);
        int level = 0;
        bool closed = false;
        while (!q.empty()) {
          Token a = std::move(q.front());
          q.pop_front();
          if (a.text == "(") {
            ++level;
          } else if (a.text == ")") {
            if (level == 0) {
              closed = true;
              break;
            }
            --level;
          } else if (a.text == "," && level == 0) {
            args.emplace_back();
            continue;
          }
          args.back().push_back(std::move(a));
        }
        if (!closed) return fail("the call of " + t.text + " has no ')'");
        for (std::vector<Token>& a : args) {
          while (!a.empty() && a.back().kind == Token::space) a.pop_back();
          if (!a.empty() && a.front().kind == Token::space) a.erase(a.begin());
        }
        // F() reads as one empty argument. That is right for a macro with one parameter, but means
        // no arguments for a macro with none.
        if (m.params.empty() && args.size() == 1 && args[0].empty()) args.clear();
        if (args.size() != m.params.size())
          return fail(t.text + " takes " + std::to_string(m.params.size()) + " arguments, not " +
                      std::to_string(args.size()));
        // Arguments are expanded before they take their parameters' places,
        // except beside ## (pasted as written).
        std::vector<std::vector<Token>> values(args.size());
        for (size_t a = 0; a < args.size(); ++a)
          if (!expand(args[a], values[a], depth + 1)) return false;
        if (!substitute(m, t.text, args, values, result)) return false;
      }
      if (!m.function && !substitute(m, t.text, {}, {}, result)) return false;
      produced_ += result.size();
      // The counters are not reset between runs or files, so they bound the total work. Thirty
      // macros that each name the next one twice would otherwise make 2^30 tokens from thirty
      // lines.
      if (++expansions_ > limits_.expansions || produced_ > limits_.tokens)
        return fail("macros expand too far at " + t.text);
      for (Token& r : result) {
        // Result tokens inherit the hide list of the name they replace as well as this macro's
        // number; without the inherited part a cycle through several macros would not end.
        r.hide.insert(r.hide.end(), t.hide.begin(), t.hide.end());
        r.hide.push_back(m.id);
      }
      // Put before the remaining text, so a result that ends in the name of a macro with
      // parameters can take its arguments from the text that follows.
      q.insert(q.begin(), std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
    }
    return true;
  }

  ID3DXInclude* include_;
  PreprocessLimits limits_;
  std::map<std::string, Macro> macros_;
  std::map<std::string, u32> ids_;
  std::vector<Condition> conditions_;
  std::string file_ = "source";
  u32 line_ = 1;
  u64 expansions_ = 0;
  u64 produced_ = 0;
};

}  // namespace

bool preprocess_fragments(std::string_view text, const std::vector<std::pair<std::string, std::string>>& defines,
                          ID3DXInclude* include, std::string& out, std::string& errors,
                          const PreprocessLimits& limits) {
  Preprocessor p(include, limits);
  // Defined in order and before any text is read, so a later entry of the same name replaces an
  // earlier one.
  for (const auto& [name, value] : defines) p.define(name, value);
  bool ok = p.run(text, "source", 0);
  // Text produced before a failure is dropped, so the caller gets either the whole result or an
  // empty string.
  out = ok ? std::move(p.out) : std::string();
  errors = p.error;
  return ok;
}

}  // namespace plat::gfx::frag
