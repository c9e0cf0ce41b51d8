// Expressions, variables and values: the operator table, binding strengths,
// errors at run time, variable scopes and assignments across kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script_fixture.h"

using namespace scripttest;

namespace {

class ScriptExprTest : public ScriptTest {
 protected:
  struct Result {
    i32 code;
    ESValue value;
  };
  // The expression's result code and value after one run.
  Result eval(const std::string& expr) {
    root_ = compile("\"e\" { INT v v = ( " + expr + " ) }");
    ESState* math = root_->get_node(1)->get_node(1)->get_node(1);
    EXPECT_EQ(math->kind, kNodeMath);
    Result r{math->execute(ScriptOwner{}), {}};
    r.value = math->value();
    return r;
  }
  std::unique_ptr<ScriptStatementCompile> root_;
};

TEST_F(ScriptExprTest, OperatorsGiveTheKindsOfTheTable) {
  struct Case {
    const char* expr;
    i32 kind;
    double number;  // integer or float result
  } cases[] = {
      {"7 / 2", kValFloat, 3.5},
      {"7 - 2", kValInt, 5},
      {"2 ^ 3 ^ 2", kValInt, 64},  // left-associative
      {"2 ^ -1", kValInt, 0},
      {"2.0 ^ -1", kValFloat, 0.5},
      {"1 + 2 * 3", kValInt, 7},
      {"( 1 + 2 ) * 3", kValInt, 9},
      {"10 - 4 - 3", kValInt, 3},
      {"1 < 2 && 3 < 4", kValInt, 1},
      {"0 || 0.0", kValInt, 0},
      {"1 || 0 && 0", kValInt, 1},
      {"2 * 1.5", kValFloat, 3.0},
      {"1 == 1.0", kValInt, 1},
      {"3 >= 4", kValInt, 0},
      {"1 / 0 > 1000000", kValInt, 1},  // an infinity, no error
      {"-5 + 2", kValInt, -3},
      {"2147483647 + 1", kValInt, -2147483648.0},  // wraps
      {"2 ^ 40", kValInt, 2147483647.0},           // held within range
      {"XYZ(1,2,3) == XYZ(1,2,3)", kValInt, 1},
      {"XYZ(1,2,3) != XYZ(1,2,4)", kValInt, 1},
      {"\"abc\" < \"abd\"", kValInt, 1},
      {"\"a\" == \"A\"", kValInt, 0},
      {"\"\xe9\" > \"z\"", kValInt, 1},  // bytes compare unsigned
  };
  for (const Case& c : cases) {
    Result r = eval(c.expr);
    EXPECT_EQ(r.code, kRunDone) << c.expr;
    ASSERT_EQ(r.value.kind(), c.kind) << c.expr;
    const double got = c.kind == kValInt ? double(r.value.as_int()) : double(r.value.as_float());
    EXPECT_DOUBLE_EQ(got, c.number) << c.expr;
  }
  Result joined = eval("\"ab\" + \"cd\"");
  EXPECT_STREQ(joined.value.as_str(), "abcd");
  Result vec = eval("XYZ(1,2,3) - XYZ(0.5,2,4)");
  ASSERT_EQ(vec.value.kind(), kValVec);
  EXPECT_EQ(vec.value.as_vec().x, 0.5f);
  EXPECT_EQ(vec.value.as_vec().z, -1.0f);
}

TEST_F(ScriptExprTest, PairsTheTableLacksAreErrorsThatKeepTheLastValue) {
  for (const char* expr : {"\"a\" && \"b\"", "\"a\" - \"b\"", "\"a\" / \"b\"", "XYZ(1,2,3) * XYZ(1,2,3)",
                           "XYZ(1,2,3) < XYZ(1,2,3)", "1 + \"a\"", "XYZ(1,1,1) + 1", "nothing + 1"})
    EXPECT_EQ(eval(expr).code, kRunError) << expr;
  // An IF on a condition that never had a value is an error; after one
  // value the condition keeps it.
  auto root = compile("\"s\" { INT n IF ( n + x ) { FUNC ( \"log\" , \"in\" ) } }");
  ESState* if_node = root->get_node(1);
  EXPECT_EQ(if_node->execute(ScriptOwner{}), kRunError);
  EXPECT_EQ(frame(*root), kRunDone);  // the root treats it as done
  EXPECT_TRUE(take_events().empty());
}

TEST_F(ScriptExprTest, VariablesAreFoundByScopeAtRunTime) {
  auto root = compile(
      "\"s\" {\n"
      "  FUNC ( \"log\" , late , inner )\n"
      "  INT late\n"
      "  INIT { INT hidden hidden = 4 late = 3 }\n"
      "  ID 1 { FUNC ( \"log\" , hidden ) INT Late Late = 9 FUNC ( \"log\" , LATE ) }\n"
      "  FUNC ( \"log\" , late )\n"
      "}");
  frame(*root);
  // Before INIT: late is 0; "inner" names nothing (no value); INIT's
  // variable is not seen beside it; the inner declaration hides the outer.
  EXPECT_EQ(take_events(), (std::vector<std::string>{"log 0 none", "log none", "log 9", "log 3"}));
}

TEST_F(ScriptExprTest, AssignmentsKeepTheVariableKind) {
  auto root = compile(
      "\"s\" { INT i FLOAT f STRING s VECTOR v\n"
      "  i = 2.75 f = 3 s = 5 v = XYZ(1,2,3) i = -2.5 s = \"x\" s = ( s + \"y\" ) missing = 1 }");
  EXPECT_EQ(frame(*root), kRunDone);
  EXPECT_EQ(root->find_variable("i")->value().kind(), kValInt);
  EXPECT_EQ(root->find_variable("i")->value().as_int(), -2);
  EXPECT_EQ(root->find_variable("f")->value().as_float(), 3.0f);
  EXPECT_STREQ(root->find_variable("s")->value().as_str(), "xy");
  EXPECT_EQ(root->find_variable("v")->value().as_vec().y, 2.0f);
  // A name that finds no variable reports the error and touches nothing.
  ESState* missing = root->get_node(root->node_count());
  EXPECT_EQ(missing->execute(ScriptOwner{}), kRunError);
}

TEST_F(ScriptExprTest, AStringGrownThreeTimesHoldsItThreeTimes) {
  auto root = compile("\"s\" { STRING s INIT { s = ( s + \"a\" ) s = ( s + \"a\" ) s = ( s + \"a\" ) } }");
  frame(*root);
  EXPECT_STREQ(root->find_variable("s")->value().as_str(), "aaa");
  // A text grown past 400 characters is cut there.
  auto big = compile("\"s\" { STRING s ID 1 { s = ( s + \"" + std::string(300, 'b') + "\" ) } }");
  frame(*big);
  frame(*big);
  EXPECT_EQ(std::string(big->find_variable("s")->value().as_str()).size(), 400u);
}

TEST_F(ScriptExprTest, ArgumentsReadAsTheCommandExpects) {
  auto root = compile("\"s\" { FUNC ( \"log\" , 1.5 , 7 , \"t\" , XYZ(1,2,3) ) }");
  frame(*root);
  ESFuncState* call = static_cast<ESCallState*>(root->get_node(1))->call();
  // A float read as an integer, and the reverse, bit for bit.
  const float f = 1.5f;
  i32 bits;
  std::memcpy(&bits, &f, 4);
  EXPECT_EQ(call->arg_int(1), bits);
  EXPECT_EQ(call->arg_float(1), 1.5f);
  i32 seven = 7;
  float seven_bits;
  std::memcpy(&seven_bits, &seven, 4);
  EXPECT_EQ(call->arg_float(2), seven_bits);
  // Texts and vectors are no numbers; missing arguments give nothing.
  EXPECT_EQ(call->arg_int(3), 0);
  EXPECT_STREQ(call->arg_str(2), "");
  EXPECT_EQ(call->arg_vec(3).x, 0.0f);
  EXPECT_EQ(call->arg_vec(4).z, 3.0f);
  EXPECT_EQ(call->arg_kind(9), kValNone);
  EXPECT_EQ(call->arg_int(9), 0);
  EXPECT_STREQ(call->arg_str(0), "");
}

}  // namespace
