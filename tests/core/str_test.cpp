/*
 * Checks strings with a fixed limit, a string pool made of blocks, and a byte queue that grows.
 * The queue test ends by comparing the global count of memory blocks with the one taken at its
 * start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mem.h"
#include "core/str.h"
#include "core/str_pool.h"
#include "core/v_queue.h"

TEST(Str, CopiesAndConcatenationsAreCutAt400) {
  Str s(std::string(450, 'x').c_str());
  EXPECT_EQ(s.len(), 400);
  Str t(std::string(399, 'y').c_str());
  // Only the 'a' fits, at index 399; the rest is dropped.
  t += "abc";
  EXPECT_EQ(t.len(), 400);
  EXPECT_EQ(t.c_str()[399], 'a');
  Str r("ab");
  r.repeat(3);
  EXPECT_STREQ(r, "ababab");
  Str big(std::string(300, 'z').c_str());
  big.repeat(2);
  EXPECT_EQ(big.len(), 400);
}

TEST(Str, SubstrFindAndIntegers) {
  Str s("abcdef");
  EXPECT_STREQ(s.substr(2, 3), "cde");
  // A length of 0 means up to the end, not an empty result.
  EXPECT_STREQ(s.substr(2, 0), "cdef");
  EXPECT_STREQ(s.substr(2, 10), "cdef");
  EXPECT_STREQ(s.substr(6, 1), "");
  EXPECT_EQ(s.find("cd"), 2);
  EXPECT_EQ(s.find("z"), -1);
  Str n;
  n = -1234;
  EXPECT_STREQ(n, "(1,234)");
  // Adding a number appends its digits as text and does no arithmetic.
  n += 5;
  EXPECT_STREQ(n, "(1,234)5");
  // The result outlives the temporary Str, but the next upper call overwrites it.
  const char* u1 = Str("ab").upper();
  const char* u2 = Str("cd").upper();
  EXPECT_EQ(u1, u2);  // one shared buffer
  EXPECT_STREQ(u2, "CD");
}

TEST(StrPool, BlockBoundaries) {
  StrPool pool;
  // With its terminator this fills 4000 bytes, the most one string may take.
  std::string t3999(3999, 'a');
  char* a = pool.add(t3999.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pool.used_bytes(), 4000u);
  EXPECT_EQ(pool.add(std::string(4000, 'b').c_str()), nullptr);
  char* b = pool.add("next");  // a second block
  EXPECT_STREQ(b, "next");
  EXPECT_EQ(pool.owns(b), b);
  pool.reset();
  EXPECT_EQ(pool.used_bytes(), 0u);
  char* c = pool.add("again");
  EXPECT_EQ(c, a);  // the first block is reused
  char* reserved = pool.add(nullptr, 9);
  EXPECT_NE(reserved, nullptr);
}

TEST(VQueue, GrowsInSteps) {
  u32 blocks = mem.block_count();
  {
    VQueue q(16);
    q.clear();
    std::memcpy(q.append(5), "hello", 5);
    EXPECT_EQ(q.size(), 5u);
    // The size becomes 8192, and capacity goes one step of 4096 beyond it.
    q.append(8192 - 5);
    EXPECT_EQ(q.capacity(), 12288u);  // strictly greater than the need
    EXPECT_EQ(q.consume(3), 3u);
    EXPECT_EQ(std::memcmp(q.data(), "lo", 2), 0);
    VQueue copy(q);
    EXPECT_EQ(copy.size(), q.size());
    // Asking for too much takes what is left, 8192 - 3.
    EXPECT_EQ(copy.consume(100000), 8189u);
    EXPECT_EQ(copy.consume(1), 0u);
    VQueue other;
    other.append_queue(q);
    other.swap(copy);
    EXPECT_EQ(copy.size(), 8189u);
  }
  EXPECT_EQ(mem.block_count(), blocks);
}
