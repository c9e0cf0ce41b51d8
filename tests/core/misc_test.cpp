/*
 * Checks the helpers of Misc for random numbers, formatting, geometry, searching, arrays, text and
 * files, mostly by tables of inputs and hand-written results. Integer roots are also compared with
 * an independent calculation. Some helpers are called on the global misc and others as static
 * functions; the random test makes its own Misc so that setting the seed leaves the global one
 * alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/misc.h"
#include "support/test_support.h"

TEST(Misc, RandomSequenceFromSeedZero) {
  Misc m;
  m.set_seed(0);
  // Seed 0 steps to 1, whose upper half is 0. The next seed is 22695478, and shifted right by 16
  // bits that is 346, the number returned.
  EXPECT_EQ(m.rand15(), 0);
  EXPECT_EQ(m.get_seed(), 1u);
  EXPECT_EQ(m.rand15(), 346);
  EXPECT_EQ(m.get_seed(), 22695478u);
  for (int i = 0; i < 1000; ++i) {
    // random(n) stays below n, so 1 leaves only 0, while random_range includes both of its ends.
    EXPECT_EQ(m.random(1), 0);
    int r = m.random(7);
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 7);
    int q = m.random_range(-3, 3);
    EXPECT_GE(q, -3);
    EXPECT_LE(q, 3);
  }
}

TEST(Misc, FormatInt) {
  struct Case {
    // The type picks the style: 1 to 4 put negatives in parentheses, with 2 adding a dollar sign,
    // 3 a percent sign and 4 dropping the commas. 5 uses a minus sign, and 6 also marks zero and
    // positive values with a plus. The smallest i32 is included because its positive counterpart
    // does not fit in 32 bits.
    i32 value, type;
    const char* text;
  } cases[] = {
      {1234567, 1, "1,234,567"},
      {-1234, 1, "(1,234)"},
      {1234567, 2, "$1,234,567"},
      {-1234, 2, "($1,234)"},
      {1234567, 3, "1,234,567%"},
      {-1234, 3, "(1,234%)"},
      {1234567, 4, "1234567"},
      {-1234, 4, "(1234)"},
      {1234567, 5, "1,234,567"},
      {-1234, 5, "-1,234"},
      {1234567, 6, "+1,234,567"},
      {-1234, 6, "-1,234"},
      {0, 6, "+0"},
      {-5, 5, "-5"},
      {999, 1, "999"},
      {1000, 1, "1,000"},
      {-2147483647 - 1, 5, "-2,147,483,648"},
  };
  for (const Case& c : cases) EXPECT_STREQ(misc.format_int(c.value, c.type), c.text) << c.value << "/" << c.type;
  EXPECT_STREQ(misc.format_int_dot(1000), "1,000.");
  EXPECT_STREQ(misc.int_text(-42), "-42");
}

TEST(Misc, FormatReal) {
  struct Case {
    // The value before rounding decides whether decimals appear: 999.999 is below 1,000 and keeps
    // two, giving 1,000.00, while 1000 gives 1,000. From 1,000 up the fraction is cut, not
    // rounded: 1234.567 gives 1,234.
    double value;
    i32 type;
    const char* text;
  } cases[] = {
      {1234.567, 1, "1,234"}, {999.999, 1, "1,000.00"}, {0.05, 1, "0.05"},       {-12.5, 2, "($12.50)"},
      {-0.5, 3, "(0.50%)"},   {1000, 1, "1,000"},       {-999.5, 1, "(999.50)"}, {0, 1, "0.00"},
  };
  for (const Case& c : cases) EXPECT_STREQ(misc.format_real(c.value, c.type), c.text) << c.value;
}

TEST(Misc, FieldsAndCopiesStayInsideTheirBuffers) {
  EXPECT_STREQ(misc.trim_field("      ", 6), "");
  // The result is capped at 120 characters, however long the field.
  EXPECT_EQ(std::strlen(misc.trim_field(std::string(200, 'x').c_str(), 200)), 120u);
  EXPECT_EQ(misc.field_to_int("  42  ", 6), 42);
  EXPECT_DOUBLE_EQ(misc.field_to_real("1.5 ", 4), 1.5);
  char dest[8];
  misc.copy_field(dest, sizeof dest, "  ab  ", 6);
  EXPECT_STREQ(dest, "  ab");  // leading blanks stay
  char small[4];
  // Filling with Q makes a missing terminator visible: only three letters and the zero fit in four
  // bytes.
  std::memset(small, 'Q', sizeof small);
  misc.copy_field(small, sizeof small, "abcdefgh", 8);
  EXPECT_STREQ(small, "abc");
  // Positions count from 1, so 2 starts at the e; of ello, three letters fit beside the
  // terminator.
  Misc::copy_sub(small, sizeof small, "hello", 2, -1);
  EXPECT_STREQ(small, "ell");
  char name[5];
  Misc::file_name_of(name, sizeof name, "C:\\dir/sub\\FILE.DAT");
  EXPECT_STREQ(name, "FILE");
  EXPECT_EQ(misc.field_len("ab  ", 1, 4), 2);
}

TEST(Misc, Rounding) {
  // In mode 0 the halves 2.5 and -2.5 go toward zero, whereas round_to_int below takes them away
  // from zero. Mode 2 rounds up and mode 1 down.
  EXPECT_FLOAT_EQ(Misc::round_decimals(2.5f, 0, 0), 2.0f);
  EXPECT_FLOAT_EQ(Misc::round_decimals(-2.5f, 0, 0), -2.0f);
  EXPECT_FLOAT_EQ(Misc::round_decimals(2.1f, 0, 2), 3.0f);
  EXPECT_FLOAT_EQ(Misc::round_decimals(-2.1f, 0, 1), -3.0f);
  EXPECT_EQ(Misc::round_to_int(2.5), 3);
  EXPECT_EQ(Misc::round_to_int(-2.5), -3);
  EXPECT_NEAR(Misc::round_cents(1.006f), 1.01f, 1e-6);
  EXPECT_EQ(Misc::clamp_int(5, 0, 3), 3);
  EXPECT_EQ(Misc::clamp_int(-5, 0, 3), 0);
}

TEST(Misc, IntegerGeometry) {
  for (int v : {0, 1, 3, 4, 15, 16, 17, 24, 25, 99, 100, 65535, 65536, 2147395600, 2147483647})
    EXPECT_EQ(Misc::isqrt(v), int(std::sqrt(double(v)))) << v;
  EXPECT_EQ(Misc::isqrt(-4), 0);
  // Exact on both sides of every square, up to the widest lengths.
  for (i64 k : {1LL, 2LL, 3LL, 4095LL, 46340LL}) {
    // 46,340 is the last whole number whose square fits in an i32. One less than a square must
    // already give the smaller root.
    EXPECT_EQ(Misc::isqrt(i32(k * k)), k);
    EXPECT_EQ(Misc::isqrt(i32(k * k - 1)), k - 1);
  }
  for (i64 k : {46341LL, 94906265LL, 1518500249LL, 2147483647LL}) {
    EXPECT_EQ(Misc::vector_length(k, 0), k);
    // Adding 1 to k squared cannot reach the next square, so the length stays k. 94906265 squared
    // lies just under 2^53, beyond which a double no longer holds every whole number.
    EXPECT_EQ(Misc::vector_length(k, 1), k);
  }
  EXPECT_EQ(Misc::distance(0, 0, 3, 4), 5);
  // Beyond 46,340 a side the squares leave 32 bits: they are taken in 64.
  EXPECT_EQ(Misc::distance(-20000, 0, 30000, 0), 50000);
  EXPECT_EQ(Misc::distance(0, 0, 40000, 30000), 50000);
  EXPECT_EQ(Misc::distance(0, 0, 1000000000, 1000000000), 1414213562);  // floor of 1e9 x root 2
  // The true distance is 2147483652, more than an i32 holds, so the result stops at the maximum.
  EXPECT_EQ(Misc::distance(-5, 0, 2147483647, 0), INT32_MAX);
  // Each side is 2^32 - 1, so the sum of the squares is too large even for 64 unsigned bits; the
  // cap must come without that sum wrapping.
  EXPECT_EQ(Misc::distance(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), INT32_MAX);
  EXPECT_EQ(Misc::vector_length(-3, -4), 5);
  // The floor of the root against a plain bisection, on both sides of the
  // 2^52 squares where the double root stops being exact.
  auto plain_root = [](u64 v) {
    // The root stays at or above lo and below hi while the gap halves to 1, so lo ends as the
    // floor. Midpoints stay under 2^32, so their squares fit in a u64.
    u64 lo = 0, hi = u64(1) << 32;
    while (hi - lo > 1) (((lo + hi) / 2) * ((lo + hi) / 2) <= v ? lo : hi) = (lo + hi) / 2;
    return i64(lo);
  };
  u64 seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // 67108864 is 2^26, whose square is 2^52. The square of 47453132 is about 2^51, so two such
    // sides also add up to about 2^52; 4096 covers short lengths.
    const i64 scale = i % 3 == 0 ? 67108864 : i % 3 == 1 ? 47453132 : 4096;
    // Every fifth round moves dx up to start at scale - 3, so that sums also fall beyond the
    // critical size.
    const i64 dx = i64((seed >> 33) % u64(scale)) + (i % 5 == 0 ? scale - 3 : 0);
    const i64 dy = i64((seed >> 13) % u64(scale));
    ASSERT_EQ(Misc::vector_length(dx, dy), plain_root(u64(dx * dx + dy * dy))) << dx << " " << dy;
  }
  // The rectangles overlap vertically, so only the horizontal gap counts: 15 - 10 = 5.
  EXPECT_EQ(Misc::rect_gap(0, 0, 10, 10, 15, 2, 20, 4), 5);
  EXPECT_EQ(Misc::rect_gap(0, 0, 10, 10, 5, 5, 20, 20), 0);
  // Halves round away from zero, and a negative divisor must not turn that around: 3.5 gives 4
  // with either sign pairing.
  EXPECT_EQ(mul_div_round(7, 1, 2), 4);
  EXPECT_EQ(mul_div_round(-7, 1, 2), -4);
  EXPECT_EQ(mul_div_round(7, -1, -2), 4);
  // The product, 10,000,000,000, needs more than 32 bits before the division brings it back.
  EXPECT_EQ(mul_div(100000, 100000, 1000000), 10000);
}

TEST(Misc, SpiralCells) {
  // Cell 1 is the centre, cells 2 to 9 go once around it, and cell 10 opens the next ring.
  const int expect[10][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {-1, 2}};
  for (int n = 1; n <= 10; ++n) {
    int dx, dy;
    // Limits of 100 leave room for all ten cells, so none wraps here.
    misc.spiral_offset(i16(n), 100, 100, dx, dy);
    EXPECT_EQ(dx, expect[n - 1][0]) << n;
    EXPECT_EQ(dy, expect[n - 1][1]) << n;
  }
  // Beyond the table the cells are computed the same way.
  int tx, ty, cx, cy;
  misc.spiral_offset(900, 1000, 1000, tx, ty);
  Misc::spiral_compute(900, cx, cy);
  EXPECT_EQ(tx, cx);
  EXPECT_EQ(ty, cy);
  misc.spiral_offset(10, 2, 2, tx, ty);  // 3x3 area: cell 10 wraps to cell 1
  EXPECT_EQ(tx, 0);
  EXPECT_EQ(ty, 0);
}

namespace {
// The key comes first and the element second; plain subtraction is enough because the test values
// are small.
int cmp_int(const void* k, const void* e) { return *static_cast<const int*>(k) - *static_cast<const int*>(e); }
}  // namespace

TEST(Misc, BinarySearchAndArrays) {
  const int a[] = {1, 3, 3, 5};
  struct Case {
    int key, result, pos;
  } cases[] = {{3, 2, 4}, {4, 0, 4}, {0, 0, 1}, {9, 0, 5}, {1, 1, 2}, {5, 4, 5}};
  // Results count from 1. A hit gives the first equal element, 0 means none, and pos is where the
  // key would go after its equals: for 3 the hit is 2 and pos is 4. A key above all the others
  // gets 5, one past the end.
  for (const Case& c : cases) {
    int pos = -1;
    EXPECT_EQ(Misc::binary_search(&c.key, a, 4, sizeof(int), cmp_int, &pos), c.result) << c.key;
    EXPECT_EQ(pos, c.pos) << c.key;
  }
  int last = 0, key = 3;
  EXPECT_EQ(Misc::binary_search_range(&key, a, 4, sizeof(int), cmp_int, &last), 2);
  EXPECT_EQ(last, 3);

  int arr[5] = {1, 2, 4, 0, 0};
  int three = 3;
  // Position 3 counts from 1, and the array needs a spare element because the 4 moves up. Removing
  // position 1 then leaves 2, 3, 4.
  Misc::array_insert(arr, 3, sizeof(int), 3, &three);
  EXPECT_EQ(arr[2], 3);
  EXPECT_EQ(arr[3], 4);
  Misc::array_remove(arr, 4, sizeof(int), 1);
  EXPECT_EQ(arr[0], 2);
  EXPECT_EQ(arr[2], 4);
}

TEST(Misc, FillGaps) {
  u8 buf[10];
  std::memset(buf, 0, sizeof buf);
  const u8* addrs[] = {buf + 2, buf + 6};
  const int lens[] = {2, 1};
  Misc::fill_gaps(buf, 7, 10, 2, addrs, lens);
  const u8 want[10] = {7, 7, 0, 0, 7, 7, 0, 7, 7, 7};
  EXPECT_EQ(std::memcmp(buf, want, 10), 0);
  // Out of order and overlapping ranges.
  std::memset(buf, 0, sizeof buf);
  const u8* addrs2[] = {buf + 6, buf + 1, buf + 2};
  const int lens2[] = {2, 3, 1};
  // The third range lies within the second, so it must not pull the covered end back from 4 to 3,
  // or byte 3 would be overwritten.
  Misc::fill_gaps(buf, 9, 10, 3, addrs2, lens2);
  const u8 want2[10] = {9, 0, 0, 0, 9, 9, 0, 0, 9, 9};
  EXPECT_EQ(std::memcmp(buf, want2, 10), 0);
}

TEST(Misc, TextOperations) {
  char t[] = " a   b  c ";
  // Ten characters shrink to seven in place; runs become one blank, and the single blanks at both
  // ends stay.
  EXPECT_EQ(Misc::collapse_spaces(t, int(std::strlen(t))), 3);
  EXPECT_STREQ(t, " a b c ");
  char r[] = "abc   ";
  EXPECT_STREQ(Misc::rtrim(r), "abc");
  char l[] = "   abc";
  EXPECT_STREQ(Misc::ltrim(l), "abc");
  EXPECT_TRUE(Misc::word_equal("SET x", "SET"));
  // A match must end at a word boundary, so a longer word with the same start fails.
  EXPECT_FALSE(Misc::word_equal("SETX", "SET"));
  EXPECT_STREQ(Misc::numeral_text(25), "IIV");
  EXPECT_STREQ(Misc::numeral_text(100), "IXX");
  EXPECT_EQ(Misc::step_degrees(-1, 1), 315);
  EXPECT_EQ(Misc::hash_text("a"), 97u);
  char cut[16];
  // Eight characters would end inside world, so the cut goes back to the last whole word.
  Misc::copy_word_cut(cut, sizeof cut, "hello world", 8);
  EXPECT_STREQ(cut, "hello");
}

TEST(Misc, FileChecks) {
  std::string dir = kvtest::fresh_dir("misc_files");
  kvtest::write_text(dir + "/A.TXT", "a");
  // Backslashes and a different letter case must still find the file.
  EXPECT_TRUE(Misc::file_exists((dir + "\\a.txt").c_str()));
  EXPECT_FALSE(Misc::file_exists(dir.c_str()));  // a folder is not a file
  EXPECT_TRUE(Misc::dir_exists((dir + "\\").c_str()));
  EXPECT_FALSE(Misc::dir_exists(""));
  // Two missing files compare as equal; if just one exists, the result is 2 for the first and -2
  // for the second.
  EXPECT_EQ(Misc::compare_file_time("nope1", "nope2"), 0);
  EXPECT_EQ(Misc::compare_file_time((dir + "/a.txt").c_str(), "nope"), 2);
  EXPECT_EQ(Misc::compare_file_time("nope", (dir + "/a.txt").c_str()), -2);
}
