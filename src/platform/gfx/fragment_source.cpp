// Reading preprocessed fragment text into declarations and fragments.
#include "platform/gfx/fragment_source.h"

#include <cctype>
#include <cstring>

#include "platform/gfx/d3d9_types.h"

namespace plat::gfx::frag {

namespace {

// Columns follow OpInfo: name, destination or not, source count, slots, lowest major version.
// instruction() adds destination and sources to get the operand count it demands, so mad (true, 3)
// takes four and loop (false, 2) takes two. Row order does not matter to find_op().
constexpr OpInfo kOps[] = {
    {"add", true, 2, 1, 1},  {"dp3", true, 2, 1, 1},     {"dp4", true, 2, 1, 1},   {"dst", true, 2, 1, 1},
    {"exp", true, 1, 10, 1}, {"expp", true, 1, 1, 1},    {"frc", true, 1, 3, 1},   {"lit", true, 1, 3, 1},
    {"log", true, 1, 10, 1}, {"logp", true, 1, 1, 1},    {"m3x2", true, 2, 2, 1},  {"m3x3", true, 2, 3, 1},
    {"m3x4", true, 2, 4, 1}, {"m4x3", true, 2, 3, 1},    {"m4x4", true, 2, 4, 1},  {"mad", true, 3, 1, 1},
    {"max", true, 2, 1, 1},  {"min", true, 2, 1, 1},     {"mov", true, 1, 1, 1},   {"mova", true, 1, 1, 1},
    {"mul", true, 2, 1, 1},  {"nop", false, 0, 1, 1},    {"rcp", true, 1, 1, 1},   {"rsq", true, 1, 1, 1},
    {"sge", true, 2, 1, 1},  {"slt", true, 2, 1, 1},     {"sub", true, 2, 1, 1},   {"abs", true, 1, 1, 2},
    {"crs", true, 2, 2, 2},  {"lrp", true, 3, 2, 2},     {"nrm", true, 1, 3, 2},   {"pow", true, 2, 3, 2},
    {"sgn", true, 3, 3, 2},  {"sincos", true, 3, 8, 2},  {"loop", false, 2, 3, 2}, {"endloop", false, 0, 2, 2},
    {"rep", false, 1, 3, 2}, {"endrep", false, 0, 2, 2},
};

// The lexer uses `end` both for the end of the text, with empty text, and for a character it
// refuses, with that character as text; the result of next() tells them apart.
struct FragmentSourceToken {
  enum Type { ident, number, punct, end } type = end;
  std::string text;
};

class Lexer {
 public:
  explicit Lexer(const std::string& s) : s_(s) {}
  // False on a character the language has no use for.
  bool next(FragmentSourceToken& t) {
    while (pos_ < s_.size() && std::isspace(u8(s_[pos_]))) ++pos_;
    t.text.clear();
    if (pos_ >= s_.size()) {
      t.type = FragmentSourceToken::end;
      return true;
    }
    char c = s_[pos_];
    if (std::isalpha(u8(c)) || c == '_') {
      size_t b = pos_;
      while (pos_ < s_.size() && (std::isalnum(u8(s_[pos_])) || s_[pos_] == '_')) ++pos_;
      t.type = FragmentSourceToken::ident;
      t.text = s_.substr(b, pos_ - b);
      return true;
    }
    if (std::isdigit(u8(c))) {
      size_t b = pos_;
      while (pos_ < s_.size() && std::isdigit(u8(s_[pos_]))) ++pos_;
      t.type = FragmentSourceToken::number;
      t.text = s_.substr(b, pos_ - b);
      return true;
    }
    if (std::strchr("$%@.,;{}[]+-=", c)) {
      ++pos_;
      t.type = FragmentSourceToken::punct;
      t.text = std::string(1, c);
      return true;
    }
    // pos_ stays on the refused character, so asking again fails the same way. The text goes into
    // the message of advance().
    t.type = FragmentSourceToken::end;
    t.text = std::string(1, c);
    return false;
  }

 private:
  const std::string& s_;
  size_t pos_ = 0;
};

bool is_swizzle(const std::string& s) {
  if (s.empty() || s.size() > 4) return false;
  for (char c : s)
    if (!std::strchr("xyzwrgba", c)) return false;
  return true;
}

// Splits a trailing digit from the word and looks the rest up: texcoord2 becomes usage TEXCOORD,
// index 2, while color2 fails because color stops at 1. No digit means index 0. `in` is written
// only on success.
bool parse_usage(const std::string& word, Input& in) {
  static const struct {
    const char* name;
    u32 usage;
    u32 max_index;
  } usages[] = {
      {"position", D3DDECLUSAGE_POSITION, 0},
      {"blendweight", D3DDECLUSAGE_BLENDWEIGHT, 0},
      {"blendindices", D3DDECLUSAGE_BLENDINDICES, 0},
      {"normal", D3DDECLUSAGE_NORMAL, 0},
      {"psize", D3DDECLUSAGE_PSIZE, 0},
      {"texcoord", D3DDECLUSAGE_TEXCOORD, 7},
      {"tangent", D3DDECLUSAGE_TANGENT, 0},
      {"binormal", D3DDECLUSAGE_BINORMAL, 0},
      {"color", D3DDECLUSAGE_COLOR, 1},
  };
  size_t d = word.size();
  while (d > 0 && std::isdigit(u8(word[d - 1]))) --d;
  // One digit at most: a long run of them is no index (and no number to convert).
  if (word.size() - d > 1) return false;
  std::string base = word.substr(0, d);
  u32 index = d < word.size() ? u32(word[d] - '0') : 0;
  for (const auto& u : usages) {
    if (base == u.name) {
      if (index > u.max_index || word.size() - d > 1) return false;
      in.usage = u.usage;
      in.index = index;
      return true;
    }
  }
  return false;
}

bool is_output(const std::string& w) {
  if (w == "oPos" || w == "oFog" || w == "oPts" || w == "oD0" || w == "oD1") return true;
  return w.size() == 3 && w[0] == 'o' && w[1] == 'T' && w[2] >= '0' && w[2] <= '7';
}

// Finds names such as r0 or c12 only so that operand() can tell the writer to use a name; they are
// refused either way.
bool is_raw_register(const std::string& w) {
  if (w.size() < 2 || !std::strchr("rcvib", w[0])) return false;
  for (size_t i = 1; i < w.size(); ++i)
    if (!std::isdigit(u8(w[i]))) return false;
  return true;
}

// Recursive descent with one token of lookahead: tok_ is the next token not yet consumed. Names
// are looked up while operands are read, so a constant or value must be declared above the
// fragment that uses it. Declarations are shared by the fragments of one text.
class Parser {
 public:
  explicit Parser(const std::string& text) : lex_(text) {}

  // Only appends to `out`: fragments read before a fault stay in it, and ones already there count
  // when looking for duplicates.
  bool run(std::vector<Fragment>& out, std::string& error) {
    if (!advance()) return fail(error);
    while (tok_.type != FragmentSourceToken::end) {
      if (is("constant")) {
        if (!constant()) return fail(error);
      } else if (is("value")) {
        if (!value()) return fail(error);
      } else if (is("fragment")) {
        Fragment f;
        if (!fragment(f)) return fail(error);
        for (const Fragment& o : out)
          if (o.name == f.name) {
            err_ = "fragment " + f.name + " is defined twice";
            return fail(error);
          }
        out.push_back(std::move(f));
      } else {
        err_ = "expected 'constant', 'value' or 'fragment' but found '" + tok_.text + "'";
        return fail(error);
      }
    }
    return true;
  }

 private:
  // where_ is set from a fragment's name to its closing brace, so a fault inside reads "fragment
  // glow: bad swizzle 'q'" and one outside has no prefix.
  bool fail(std::string& error) {
    error = where_.empty() ? err_ : "fragment " + where_ + ": " + err_;
    return false;
  }
  bool advance() {
    if (!lex_.next(tok_)) {
      err_ = "unexpected character '" + tok_.text + "'";
      return false;
    }
    return true;
  }
  bool is(const char* text) const { return tok_.type != FragmentSourceToken::end && tok_.text == text; }
  bool expect(const char* text) {
    if (!is(text)) {
      err_ = std::string("expected '") + text + "' but found '" +
             (tok_.type == FragmentSourceToken::end ? std::string("end of text") : tok_.text) + "'";
      return false;
    }
    return advance();
  }
  bool ident(std::string& out, const char* what) {
    if (tok_.type != FragmentSourceToken::ident) {
      err_ = std::string("expected ") + what + " but found '" + tok_.text + "'";
      return false;
    }
    out = tok_.text;
    return advance();
  }
  // Six digits at most keep stoul from throwing and the result, up to 999999, within u32.
  bool number(u32& out) {
    if (tok_.type != FragmentSourceToken::number || tok_.text.size() > 6) {
      err_ = "expected a number but found '" + tok_.text + "'";
      return false;
    }
    out = u32(std::stoul(tok_.text));
    return advance();
  }

  // Reads `constant NAME TYPE COUNT;` with the count optional, starting on the keyword. The first
  // advance() needs no check: a refused character leaves an end token, which ident() rejects.
  bool constant() {
    advance();
    std::string name, type;
    if (!ident(name, "a constant name") || !ident(type, "a constant type")) return false;
    ConstDecl d;
    if (type == "float4")
      d.type = ConstType::float4;
    else if (type == "float4x3")
      d.type = ConstType::float4x3;
    else if (type == "float4x4")
      d.type = ConstType::float4x4;
    else if (type == "int4")
      d.type = ConstType::int4;
    else if (type == "bool")
      d.type = ConstType::boolean;
    else {
      err_ = "unknown constant type '" + type + "' of " + name;
      return false;
    }
    if (tok_.type == FragmentSourceToken::number && !number(d.elements)) return false;
    // The bound keeps registers() at 4096 or less, reached by 1024 elements of float4x4.
    if (d.elements == 0 || d.elements > 1024) {
      err_ = "constant " + name + " has a bad element count";
      return false;
    }
    // Repeating a declaration is allowed if type and count agree; `float4` and `float4 1` do,
    // since the count defaults to 1.
    auto it = constants_.find(name);
    if (it != constants_.end() && !(it->second == d)) {
      err_ = "constant " + name + " is declared twice differently";
      return false;
    }
    constants_[name] = d;
    return expect(";");
  }

  bool value() {
    advance();
    std::string name;
    if (!ident(name, "a value name")) return false;
    ValueDecl d;
    if (is("=")) {
      advance();
      if (!expect("in") || !expect(".")) return false;
      std::string usage;
      if (!ident(usage, "an input usage")) return false;
      if (!parse_usage(usage, d.input)) {
        err_ = "unknown input usage '" + usage + "'";
        return false;
      }
      // Needed because a default Input, usage 0 and index 0, equals in.position; without the flag,
      // a value with that input and one with none would compare equal.
      d.has_input = true;
    }
    auto it = values_.find(name);
    if (it != values_.end() && !(it->second == d)) {
      err_ = "value " + name + " is declared twice differently";
      return false;
    }
    values_[name] = d;
    return expect(";");
  }

  // Fills `f` with instructions and copies of the declarations they use. where_ is cleared only on
  // success, so that fail() can still name the fragment after a fault.
  bool fragment(Fragment& f) {
    advance();
    if (!ident(f.name, "a fragment name")) return false;
    where_ = f.name;
    if (!expect("{")) return false;
    // Locals must be written before they are read.
    std::map<std::string, bool> written;
    while (!is("}")) {
      if (tok_.type == FragmentSourceToken::end) {
        err_ = "missing '}'";
        return false;
      }
      Instr in;
      if (!instruction(f, in)) return false;
      // Sources are checked before the destination is marked, so a first `add %t, %t, $p` is
      // refused. Marking goes by name in text order: writing %t.x makes the whole of %t count as
      // written.
      for (size_t i = in.has_dest ? 1 : 0; i < in.ops.size(); ++i)
        if (in.ops[i].kind == Kind::local && !written.count(in.ops[i].name)) {
          err_ = "%" + in.ops[i].name + " is read before it is written: " + in.text;
          return false;
        }
      if (in.has_dest && in.ops[0].kind == Kind::local) written[in.ops[0].name] = true;
      f.code.push_back(std::move(in));
    }
    advance();
    where_.clear();
    return true;
  }

  // Reads the name, then operands up to the semicolon, then judges their count and roles. Without
  // a semicolon the loop still ends, because expect(",") or operand() fails on what follows.
  bool instruction(Fragment& f, Instr& in) {
    if (!ident(in.op, "an instruction")) return false;
    const OpInfo* op = find_op(in.op);
    if (!op) {
      err_ = "unknown instruction '" + in.op + "'";
      return false;
    }
    in.has_dest = op->dest;
    in.text = in.op;
    size_t want = size_t(op->dest) + op->sources;
    while (!is(";")) {
      if (!in.ops.empty() && !expect(",")) return false;
      Operand o;
      if (!operand(f, o)) return false;
      in.text += (in.ops.empty() ? " " : ", ") + last_text_;
      in.ops.push_back(std::move(o));
    }
    advance();
    if (in.ops.size() != want) {
      err_ = in.op + " takes " + std::to_string(want) + " operands: " + in.text;
      return false;
    }
    return check_roles(in);
  }

  // Runs once the operand count is right, so ops.back() exists for loop and rep. What remains for
  // a destination is a value, a local, an output or, with mov and mova, a0.
  bool check_roles(const Instr& in) {
    for (size_t i = 0; i < in.ops.size(); ++i) {
      const Operand& o = in.ops[i];
      bool dest = in.has_dest && i == 0;
      if (dest) {
        if (o.kind == Kind::constant || o.kind == Kind::input || o.kind == Kind::loop || o.negate) {
          err_ = "cannot write there: " + in.text;
          return false;
        }
        if (o.kind == Kind::address && in.op != "mov" && in.op != "mova") {
          err_ = "a0 is loaded with mov or mova: " + in.text;
          return false;
        }
      } else {
        if (o.kind == Kind::output || o.kind == Kind::address) {
          err_ = "cannot read " + o.name + ": " + in.text;
          return false;
        }
        // loop has no destination, so its counter is operand 0. The inequality catches both
        // mistakes: aL as an ordinary source, and a loop whose first operand is something else. An
        // aL inside [] is an IndexKind and is not judged here.
        bool loop_counter = in.op == "loop" && i == 0;
        if ((o.kind == Kind::loop) != loop_counter) {
          err_ = "aL is the loop counter only: " + in.text;
          return false;
        }
      }
    }
    if (in.op == "loop" || in.op == "rep") {
      const Operand& count = in.ops.back();
      // The kind test must come first: for a constant, operand() has already refused undeclared
      // names, so the [] lookup finds an entry and inserts none.
      if (count.kind != Kind::constant || constants_[count.name].type != ConstType::int4) {
        err_ = in.op + " counts with an int4 constant: " + in.text;
        return false;
      }
    }
    return true;
  }

  // Reads an optional minus, a register or name, an index on constants and a swizzle. It also
  // rebuilds the operand in last_text_, which instruction() must take before the next call clears
  // it.
  bool operand(Fragment& f, Operand& o) {
    auto text = [&](const std::string& s) { last_text_ += s; };
    last_text_.clear();
    if (is("-")) {
      o.negate = true;
      text("-");
      advance();
    }
    if (is("$") || is("%") || is("@")) {
      char sigil = tok_.text[0];
      advance();
      if (!ident(o.name, "a name")) return false;
      text(std::string(1, sigil) + o.name);
      if (sigil == '$') {
        o.kind = Kind::value;
        auto it = values_.find(o.name);
        if (it == values_.end()) {
          err_ = "undeclared value $" + o.name;
          return false;
        }
        // Copied so that the fragment carries its declarations once the parser is gone. Using a
        // value again stores the same one, since differing redeclarations are refused.
        f.values[o.name] = it->second;
      } else if (sigil == '%') {
        o.kind = Kind::local;
      } else {
        o.kind = Kind::constant;
        auto it = constants_.find(o.name);
        if (it == constants_.end()) {
          err_ = "undeclared constant @" + o.name;
          return false;
        }
        f.constants[o.name] = it->second;
        if (is("[") && !index(o, it->second)) return false;
      }
    } else if (is("in")) {
      advance();
      if (!expect(".")) return false;
      std::string usage;
      if (!ident(usage, "an input usage")) return false;
      if (!parse_usage(usage, o.input)) {
        err_ = "unknown input usage '" + usage + "'";
        return false;
      }
      o.kind = Kind::input;
      // Keeps the spelling, so in.color and in.color0 differ in name while o.input is equal.
      o.name = "in." + usage;
      text(o.name);
    } else if (tok_.type == FragmentSourceToken::ident) {
      o.name = tok_.text;
      text(o.name);
      if (is_output(o.name))
        o.kind = Kind::output;
      else if (o.name == "a0")
        o.kind = Kind::address;
      else if (o.name == "aL")
        o.kind = Kind::loop;
      else if (is_raw_register(o.name)) {
        err_ = "register " + o.name + " by number: name it ($value, %temporary, @constant, in.usage)";
        return false;
      } else {
        err_ = "unknown register '" + o.name + "'";
        return false;
      }
      advance();
    } else {
      err_ = "expected an operand but found '" + tok_.text + "'";
      return false;
    }
    if (is(".")) {
      advance();
      if (tok_.type != FragmentSourceToken::ident || !is_swizzle(tok_.text)) {
        err_ = "bad swizzle '" + tok_.text + "'";
        return false;
      }
      o.swizzle = tok_.text;
      text("." + o.swizzle);
      advance();
    }
    if (o.kind == Kind::address && o.swizzle != "x") {
      err_ = "the address register is a0.x";
      return false;
    }
    return true;
  }

  // Offsets count registers, not elements: a float4x3 constant of 2 elements has 6, so [5] is the
  // last accepted. With a0.x or aL the register is known only when the shader runs, so just the
  // form is checked, as in [a0.x + 2].
  bool index(Operand& o, const ConstDecl& d) {
    advance();
    std::string t = "[";
    if (tok_.type == FragmentSourceToken::number) {
      if (!number(o.offset)) return false;
      o.index = IndexKind::fixed;
      t += std::to_string(o.offset);
      if (o.offset >= d.registers()) {
        err_ = "register " + std::to_string(o.offset) + " is past the end of @" + o.name;
        return false;
      }
    } else if (is("a0")) {
      advance();
      if (!expect(".") || !expect("x")) return false;
      o.index = IndexKind::a0;
      t += "a0.x";
    } else if (is("aL")) {
      advance();
      o.index = IndexKind::aL;
      t += "aL";
    } else {
      err_ = "expected a register number, a0.x or aL in []";
      return false;
    }
    if (o.index != IndexKind::fixed && is("+")) {
      advance();
      if (!number(o.offset)) return false;
      t += " + " + std::to_string(o.offset);
    }
    if (!expect("]")) return false;
    last_text_ += t + "]";
    return true;
  }

  Lexer lex_;
  FragmentSourceToken tok_;
  std::string err_, where_, last_text_;
  std::map<std::string, ConstDecl> constants_;
  std::map<std::string, ValueDecl> values_;
};

}  // namespace

const OpInfo* find_op(const std::string& name) {
  for (const OpInfo& o : kOps)
    if (name == o.name) return &o;
  return nullptr;
}

// Each call has its own parser, so declarations do not carry over from one text to the next,
// though `out` may.
bool parse_fragments(const std::string& text, std::vector<Fragment>& out, std::string& error) {
  Parser p(text);
  return p.run(out, error);
}

std::string input_name(const Input& in) {
  // Indexed by D3DDECLUSAGE value, so the two blanks hold the places of usages the language has no
  // word for and keep color at 10. The bound below must match the table's length.
  static const char* names[] = {
      "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent", "binormal", "", "", "color"};
  std::string n = in.usage < 11 ? names[in.usage] : "";
  // Index 0 is left out: texcoord 0 gives "texcoord", which parse_usage() reads back as index 0.
  if (in.index) n += std::to_string(in.index);
  return n;
}

}  // namespace plat::gfx::frag
