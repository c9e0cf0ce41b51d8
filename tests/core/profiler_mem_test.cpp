/*
 * Checks a profiler that stays off after a start call, its category name lookup, and the text
 * written for a profile tree. The tree is built by hand, written through the global profiler, and
 * compared with the file's bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file.h"
#include "core/profiler.h"
#include "support/test_support.h"

TEST(Profiler, NeverStartsSoEveryOperationIsInert) {
  Profiler p;
  p.start(22);
  p.begin(3);
  p.add(4096);
  p.end(3);
  EXPECT_FALSE(p.started());
  char lines[2][16] = {};
  EXPECT_EQ(p.report_lines(&lines[0][0], 16, 2), 0);
  EXPECT_STREQ(lines[0], "Not Inited");
  EXPECT_STREQ(lines[1], "");
  // Asking for zero lines gives 1. A width of 10 gives 2, as "Not Inited" needs 11 bytes with its
  // terminator.
  EXPECT_EQ(p.report_lines(&lines[0][0], 16, 0), 1);
  EXPECT_EQ(p.report_lines(&lines[0][0], 10, 1), 2);
  p.stop();
}

TEST(Profiler, CategoryNames) {
  const struct {
    i32 n;
    const char* name;
  } cases[] = {{0, "Unclassified"}, {14, "Plane materials"}, {17, "DynArray"}, {22, "mem dummy4"}, {23, ""}, {-1, ""}};
  for (const auto& c : cases) EXPECT_STREQ(Profiler::category_name(c.n), c.name) << c.n;
}

TEST(Profiler, WriteTreeGivesSharesAndKilobytes) {
  ProfileTree tree;
  tree.create(-1);
  tree.root()->amount = 4096;
  ProfileNode* decor = tree.enter(1);
  decor->amount = 2048;
  ProfileNode* plane = tree.enter(13);
  plane->amount = 512;
  // enter descends from the current node, so without this step DynArray would be nested under
  // Plane.
  tree.set_current(tree.root());
  tree.enter(17);  // nothing accounted: shares of 0 stay 0

  std::string path = kvtest::fresh_dir("mem_profile") + "/MEM.TXT";
  {
    File f;
    f.create(path.c_str());
    profiler.write_tree(f, tree.root(), 0);
  }
  std::vector<unsigned char> bytes = kvtest::read_file(path);
  // A share is taken of the parent's amount: Plane is 512 of Decor's 2048, so 25%, not 12.5% of
  // the root.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            ":  50.00% [2.00 KB] Decor\r\n"
            ":  :  25.00% [0.50 KB] Plane\r\n"
            ":  0.00% [0.00 KB] DynArray\r\n");
}
