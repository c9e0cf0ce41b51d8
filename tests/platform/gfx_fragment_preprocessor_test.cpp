/*
 * Runs the fragment preprocessor on short sources, without a device, and checks either the
 * expanded text or the message it gives. Both tests walk a table of cases through run(), which
 * defines BONES as 20, calls the preprocessor and evens out the blanks, so the expected texts
 * don't depend on line breaks or spacing. Includes are served from a map that each case fills
 * afresh.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/gfx/d3dx9.h"
#include "platform/gfx/fragment_preprocessor.h"

namespace {

using plat::gfx::frag::preprocess_fragments;

// Lends out the bytes of its own strings, so Close has nothing to free and the object must outlive
// the call that reads from it.
class Files final : public ID3DXInclude {
 public:
  std::map<std::string, std::string> files;
  HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data, UINT* bytes) override {
    auto it = files.find(name);
    if (it == files.end()) return E_FAIL;
    *data = it->second.data();
    *bytes = UINT(it->second.size());
    return S_OK;
  }
  HRESULT Close(const void*) override { return S_OK; }
};

// The output with every run of blanks made one blank.
std::string squeeze(const std::string& s) {
  std::string out;
  for (char c : s) {
    bool blank = c == ' ' || c == '\n' || c == '\t';
    // Skips a blank at the start or after another blank, so "a \n b" comes out as "a b".
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// `errors` is overwritten, with an empty string on success. With no `files` the preprocessor gets
// no include reader.
std::string run(const std::string& source, std::string* errors = nullptr, Files* files = nullptr) {
  std::string out, messages;
  bool ok = preprocess_fragments(source, {{"BONES", "20"}}, files, out, messages);
  if (errors) *errors = messages;
  // Success and an empty message text must go together, which is checked for every case of both
  // tests.
  EXPECT_EQ(ok, messages.empty()) << messages;
  return squeeze(out);
}

}  // namespace

TEST(FragmentPreprocessor, ExpandsWhatTheSourcesUse) {
  // Conditions are worked out as integers: BONES > 10 holds as 20 > 10, and (3 << 2) == 12 picks
  // 0x10 % 3 = 1, which is true. An unknown name counts as 0, so !UNKNOWN is 1. A macro is not
  // expanded again inside its own expansion, so ONE goes to TWO, back to ONE and stops.
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      {"mov $a, @b; // note\n/* two\nlines */ add", "mov $a, @b; add"},
      {"#define N 4\nmul $a, @c[N];", "mul $a, @c[4];"},
      {"#define SQ(x) mul x, x, x;\nSQ(%t) SQ( $v.xy )", "mul %t, %t, %t; mul $v.xy, $v.xy, $v.xy;"},
      {"#define TWO(a, b) a b\nTWO((1, 2), 3)", "(1, 2) 3"},
      // A call may span lines; a name alone is no call.
      {"#define F(a) [a]\nF\n(\n1)\nF;", "[1] F;"},
      // Arguments expand first; a macro passed by name is called by the body.
      {"#define A 7\n#define CALL(f, v) f(v)\n#define P(x) <x>\nCALL(P, A)", "<7>"},
      {"#define ONE TWO\n#define TWO ONE\nONE", "ONE"},
      {"#define S(x) oT##x, in.texcoord##x\nmov S(3);", "mov oT3, in.texcoord3;"},
      {"#define F(s, i) f_##s##_from_##i\nF(1, 2)", "f_1_from_2"},
      {"#define L \\\n  first \\\n  second\nL", "first second"},
      {"#if BONES > 10 && defined(BONES)\nbig\n#elif 1\nno\n#else\nno\n#endif", "big"},
      {"#ifdef NONE\nno\n#elif (3 << 2) == 12 ? 0x10 % 3 : 0\nyes\n#endif", "yes"},
      {"#ifndef NONE\n#if -1 < 0 && !UNKNOWN && ~0 == -1\nyes\n#else\nno\n#endif\n#endif", "yes"},
      {"#if 0\n#unknown stuff\n#error not here\n#endif\nkept", "kept"},
      {"#define X 1\n#undef X\n#ifdef X\nno\n#endif\nX", "X"},
      {"#\n#include \"HEAD\"\nafter", "head after"},
  };
  for (const Case& c : cases) {
    Files files;
    files.files["HEAD"] = "#define H head\nH";
    std::string errors;
    EXPECT_EQ(run(c.source, &errors, &files), c.expected) << c.source;
    EXPECT_EQ(errors, "") << c.source;
  }
}

TEST(FragmentPreprocessor, RefusesMalformedAndRunawaySources) {
  std::string nested_calls;
  // Builds F(F(...F(1)...)) 100 calls deep; the matching brackets keep depth the only thing wrong
  // with it.
  for (int i = 0; i < 100; ++i) nested_calls += "F(";
  nested_calls += "1" + std::string(100, ')');
  struct Case {
    std::string source;
    // Some cases include the "source(1)" prefix to pin the reported line: the comment opened on
    // the second line must give source(2).
    const char* message;
  } cases[] = {
      {"#defineH(p,)", "source(1): unknown directive #defineH"},
      {"#define H(p,) p", "bad parameter list of H"},
      {"#define H(p, p) p", "parameter p of H given twice"},
      {"#define H(p p", "parameters of H without ')'"},
      {"#define F(a) a\nF(1", "the call of F has no ')'"},
      {"#define F(a, b) a\nF(1)", "F takes 2 arguments, not 1"},
      {"#if 1\nopen", "#if without #endif"},
      {"#endif", "#endif without #if"},
      {"#if 1\n#else\n#else\n#endif", "#else after #else"},
      {"#if 1 / 0\n#endif", "#if: division by zero"},
      {"#if 1 << 64\n#endif", "#if: shift out of range"},
      {"#if (1\n#endif", "#if: missing ')'"},
      {"#if 99999999999999999999\n#endif", "#if: number too large"},
      {"#if " + std::string(300, '(') + "1\n#endif", "expression nested too deeply"},
      {"#error stop here", "source(1): #error stop here"},
      {"a\nb /* open", "source(2): comment without its end"},
      {"#include \"SELF\"", "includes nested too deeply"},
      {"#include SELF", "#include needs a \"name\""},
      {"#define F(x) x\n" + nested_calls, "macro calls nested too deeply"},
      // Each level doubles the text: refused long before it is large.
      {"#define A0 x x\n#define A1 A0 A0\n#define A2 A1 A1\n#define A3 A2 A2\n#define A4 A3 A3\n#define A5 A4 A4\n"
       "#define A6 A5 A5\n#define A7 A6 A6\n#define A8 A7 A7\n#define A9 A8 A8\n#define B A9 A9 A9 A9\n#define C B B B "
       "B\n"
       "#define D C C C C\n#define E D D D D\n#define G E E E E\nG G G G",
       "macros expand too far"},
  };
  for (const Case& c : cases) {
    Files files;
    // A text that includes itself never ends on its own, so only the limit on depth stops it.
    files.files["SELF"] = "#include \"SELF\"\n";
    std::string errors;
    // The expanded text is ignored, as only the message matters here. In the last case A9 stands
    // for 1024 x's and each of B, C, D, E and G multiplies that by four, so the closing line would
    // grow to 4 x 1048576 = 4194304 of them without the limit.
    run(c.source, &errors, &files);
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.source << " gave: " << errors;
  }
}
