// Parenthesised expressions: compiled into a postfix program with an
// operator stack, evaluated on a stack of value cells at every run.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/stackt.h"
#include "play/script/es_lexer.h"
#include "play/script/es_state.h"

namespace {

// Turns a parenthesised script expression into a postfix program and computes it. parse flattens
// the text into a list of items, checks that operands and operators alternate, then reorders them
// into program_ by strength; an operand is the positive position of a child node, an operator its
// negative token kind. execute walks program_, runs the operand children, reduces pairs on stack_
// through apply and leaves the result in value_. An operator that does not take its operands'
// kinds ends the run with kRunError.
bool math_is_operator(i32 item) { return item >= kTokPlus && item <= kTokOr; }

// A double as an integer, cut toward zero and held within range.
i32 math_to_int(double v) {
  // NaN fails both range tests below, and casting it to an integer is undefined, so it is caught
  // first.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<i32>::max();
  if (v <= -2147483648.0) return std::numeric_limits<i32>::min();
  return i32(v);
}

i32 math_compare(i32 op, int order) {
  switch (op) {
    case kTokLess:
      return order < 0;
    case kTokGreater:
      return order > 0;
    case kTokLessEq:
      return order <= 0;
    case kTokGreaterEq:
      return order >= 0;
    case kTokEqual:
      return order == 0;
    default:
      return order != 0;
  }
}

template <class T>
int math_order(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : (a == b ? 0 : 2));  // 2: unordered (NaN), unequal
}

bool math_is_comparison(i32 op) { return op >= kTokLess && op <= kTokNotEqual; }

}  // namespace

// A higher number binds tighter. In a + b * c the times (5) outranks the plus (4), so parse emits
// a b c * +; comparisons sit between sums and the logical operators.
i32 ESMathState::strength(i32 op) {
  switch (op) {
    case kTokPower:
      return 6;
    case kTokTimes:
    case kTokDivide:
      return 5;
    case kTokPlus:
    case kTokMinus:
      return 4;
    case kTokAnd:
      return 2;
    case kTokOr:
      return 1;
    default:
      return math_is_comparison(op) ? 3 : 0;
  }
}

// The kinds of both operands choose the block: two integers, any other pair of numbers, two
// strings, two vectors. A mixed pair such as a string and a number falls through to false, and out
// is then left as it was.
bool ESMathState::apply(i32 op, const ESValue& left, const ESValue& right, ESValue& out) {
  const i32 lk = left.kind(), rk = right.kind();
  const bool lnum = lk == kValInt || lk == kValFloat, rnum = rk == kValInt || rk == kValFloat;
  if (lk == kValInt && rk == kValInt) {
    // Sums wrap as 32-bit words do.
    const i32 a = left.as_int(), b = right.as_int();
    switch (op) {
      case kTokPlus:
        out.set_int(i32(u32(a) + u32(b)));
        return true;
      case kTokMinus:
        out.set_int(i32(u32(a) - u32(b)));
        return true;
      case kTokTimes:
        out.set_int(i32(u32(a) * u32(b)));
        return true;
      case kTokDivide:
        // Two integers divide to a float, so 7 / 2 is 3.5; a zero divisor gives infinity or NaN
        // instead of a trap.
        out.set_float(float(double(a) / double(b)));
        return true;
      case kTokPower:
        // The power of two integers stays an integer: 2 to the -1 is cut to 0, and 2 to the 31 is
        // held at 2147483647.
        out.set_int(math_to_int(std::pow(double(a), double(b))));
        return true;
      case kTokAnd:
        out.set_int(a != 0 && b != 0);
        return true;
      case kTokOr:
        out.set_int(a != 0 || b != 0);
        return true;
      default:
        if (!math_is_comparison(op)) return false;
        out.set_int(math_compare(op, math_order(a, b)));
        return true;
    }
  }
  if (lnum && rnum) {
    const float a = left.number(), b = right.number();
    switch (op) {
      case kTokPlus:
        out.set_float(a + b);
        return true;
      case kTokMinus:
        out.set_float(a - b);
        return true;
      case kTokTimes:
        out.set_float(a * b);
        return true;
      case kTokDivide:
        out.set_float(a / b);
        return true;
      case kTokPower:
        out.set_float(float(std::pow(double(a), double(b))));
        return true;
      case kTokAnd:
        out.set_int(a != 0.0f && b != 0.0f);
        return true;
      case kTokOr:
        out.set_int(a != 0.0f || b != 0.0f);
        return true;
      default:
        if (!math_is_comparison(op)) return false;
        out.set_int(math_compare(op, math_order(a, b)));
        return true;
    }
  }
  if (lk == kValStr && rk == kValStr) {
    if (op == kTokPlus) {
      Str joined(left.as_str());
      joined += right.as_str();
      out.set_str(joined.c_str());
      return true;
    }
    if (!math_is_comparison(op)) return false;
    const int c = std::strcmp(left.as_str(), right.as_str());  // bytes as unsigned
    out.set_int(math_compare(op, c < 0 ? -1 : (c > 0 ? 1 : 0)));
    return true;
  }
  if (lk == kValVec && rk == kValVec) {
    const ScriptVec a = left.as_vec(), b = right.as_vec();
    if (op == kTokPlus || op == kTokMinus) {
      const float s = op == kTokPlus ? 1.0f : -1.0f;
      out.set_vec({a.x + s * b.x, a.y + s * b.y, a.z + s * b.z});
      return true;
    }
    if (op != kTokEqual && op != kTokNotEqual) return false;
    const bool same = a.x == b.x && a.y == b.y && a.z == b.z;
    out.set_int(op == kTokEqual ? same : !same);
    return true;
  }
  return false;
}

void ESMathState::parse(ESLexer& lexer) {
  if (lexer.kind() != kTokOpen) throw ScriptError("Expecting (!");
  lexer.next();
  std::vector<i32> items;
  items.reserve(16);  // most expressions: grown once or never
  // Counts the inner parentheses still open, so the ")" that ends the expression is told from one
  // inside it.
  i32 depth = 0;
  for (;;) {
    const i32 k = lexer.kind();
    if (k == kTokClose && depth == 0) break;
    if (k >= kTokPlus && k <= kTokClose) {
      if (k == kTokOpen) ++depth;
      if (k == kTokClose) --depth;
      items.push_back(k);
      lexer.next();
    } else if (k == kTokInt || k == kTokFloat || k == kTokString || (k >= kTokFunc && k <= kTokPara) || k == kTokXyz ||
               k == kTokScript || k == kTokIdentifier) {
      // Child positions start at 1, which keeps operands apart from the negative token kinds in
      // one list.
      items.push_back(parse_node(kNodeValue, lexer)->index);
    } else {
      throw ScriptError("Unrecognized entity in math expression!");
    }
  }
  lexer.next();

  // Operands and operators alternate; a "(" opens after an operator, a ")"
  // closes after an operand.
  bool after_operand = false;
  for (i32 item : items) {
    const bool operand = item > 0 || item == kTokOpen;
    // Rejects a b, a ( b, ( ) and an operator with nothing before it.
    if (item == kTokClose ? !after_operand : operand == after_operand) throw ScriptError("Error: Illegal expression.");
    after_operand = item > 0 || item == kTokClose;
  }
  if (items.empty() || !after_operand) throw ScriptError("Error: Illegal expression.");

  StackT<i32> ops;
  program_.clear();
  program_.reserve(items.size());  // the operands and operators, less the parentheses
  for (i32 item : items) {
    if (item > 0) {
      program_.push_back(item);
    } else if (item == kTokOpen) {
      ops.push(item);
    } else if (item == kTokClose) {
      while (!ops.empty() && ops.peek() != kTokOpen) program_.push_back(ops.pop());
      if (!ops.empty()) ops.pop();
    } else {
      // Every operator is left-associative, power included.
      while (!ops.empty() && ops.peek() != kTokOpen && strength(ops.peek()) >= strength(item))
        program_.push_back(ops.pop());
      // Operators at least as strong have gone out first: 8 - 3 - 2 becomes 8 3 - 2 -, which is 3.
      ops.push(item);
    }
  }
  while (!ops.empty()) program_.push_back(ops.pop());
}

// Both sides of an and or an or are run before the operator, so a call on the right runs whether
// the left is true or false.
i32 ESMathState::execute(const ScriptOwner& owner) {
  size_t top = 0;
  // The program is at least as long as the stack ever gets deep, so this one resize covers every
  // push below.
  if (stack_.size() < program_.size()) stack_.resize(program_.size());
  for (i32 item : program_) {
    if (item > 0) {
      ESState* operand = get_node(item);
      operand->execute(owner);
      if (!ESValue::usable(operand->value_kind())) return kRunError;
      stack_[top++].copy_from(operand->value());
    } else if (math_is_operator(item)) {
      if (top < 2) return kRunError;
      ESValue& left = stack_[top - 2];
      const ESValue& right = stack_[top - 1];
      // A separate cell, because left is an input of apply and also the place the result goes.
      ESValue result;
      if (!apply(item, left, right, result)) return kRunError;
      left.copy_from(result);
      --top;
    }
  }
  if (top != 1) return kRunError;
  value_.copy_from(stack_[0]);
  return kRunDone;
}
