/*
 * Drives the global cpu_usage through frames, nested sections and reports with a clock the tests
 * set by hand. Frame ends fill averaging windows of 3,000 ms and move a ring of slots forward,
 * while begin and end calls build a tree by caller and count runs in the current slot. Reports
 * then combine the tree, the sections and the average. As the object is shared, the fixture shuts
 * it down after each test, and each test starts it with init.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cpu_usage.h"
#include "core/mem.h"
#include "platform/timer.h"
#include "support/test_support.h"

namespace {

// The frame clock is the multimedia clock unless the main loop installs its
// own; tests drive it.
class CpuUsageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback reads a member of this fixture, so TearDown has to remove it before the fixture
    // is destroyed.
    plat::set_time_source([this] { return clock_ms; });
  }
  void TearDown() override {
    cpu_usage.deinit();
    plat::set_time_source(nullptr);
    CpuUsage::set_device_counters_source(nullptr);
  }
  u32 clock_ms = 10000;
};

// The report is a grid of rows, each width bytes with its terminator. The buffer starts as zeros,
// so the first empty row marks the end of the text.
std::vector<std::string> lines_of(const CpuUsage& p, int width, int lines, int* result) {
  std::vector<char> buf(size_t(width) * size_t(lines), 0);
  *result = p.report_lines(buf.data(), width, lines);
  std::vector<std::string> out;
  for (int i = 0; i < lines && buf[size_t(i) * size_t(width)]; ++i) out.emplace_back(&buf[size_t(i) * size_t(width)]);
  return out;
}

}  // namespace

TEST_F(CpuUsageTest, SectionNamesByNumber) {
  const u32 blocks = mem.block_count();
  cpu_usage.init();
  // The count leaves out number 0, the grand total, so valid numbers run from 0 to 191; those on
  // either side give an empty name.
  EXPECT_EQ(cpu_usage.count(), 191);
  EXPECT_GT(mem.block_count(), blocks);
  const struct {
    i32 n;
    const char* name;
  } cases[] = {{0, "Grand total"},
               {86, "flip (Awaiting GPU to render)"},
               {90, "dummy 4"},
               {91, "CPU USAGE GX TEST"},
               {180, "SoundMan::try_play_sound"},
               {181, "CPU_DUMMY_0"},
               {191, "CPU_DUMMY_10"},
               {192, ""},
               {-1, ""}};
  for (const auto& c : cases) EXPECT_STREQ(cpu_usage.name_of(c.n), c.name) << c.n;

  // A list of the caller's own: texts are kept up to 50 characters.
  SectionNames names;
  // The first name added takes number 0 as the root, so three names give a count of 2.
  names.add("root");
  names.add(std::string(60, 'x').c_str());
  names.add("third");
  cpu_usage.init(&names);
  EXPECT_EQ(cpu_usage.count(), 2);
  EXPECT_EQ(std::string(cpu_usage.name_of(1)), std::string(50, 'x'));
  cpu_usage.deinit();
  // The second init came without a deinit in between, so this also shows that the arrays of the
  // first were released.
  EXPECT_EQ(mem.block_count(), blocks);  // every array released
  EXPECT_STREQ(cpu_usage.name_of(0), "");
}

TEST_F(CpuUsageTest, WindowsAverageWholeFramesAndTheRingWraps) {
  // Were this frame kept, the 99 would show in the totals below.
  cpu_usage.frame_end(99);  // not started: nothing
  cpu_usage.init();
  EXPECT_EQ(cpu_usage.state(), 1);
  EXPECT_GT(cpu_usage.frequency(), 0u);

  // The first window has no frames: nothing is averaged (no division by 0).
  cpu_usage.frame_end(100);
  // The first frame closes the empty starting window and becomes frame 1 of a new one, so the 100
  // is in the total of 400 checked next.
  EXPECT_EQ(cpu_usage.frame_average(), 0u);
  EXPECT_EQ(cpu_usage.frames(), 1);
  clock_ms += 1000;
  cpu_usage.frame_end(300);
  EXPECT_EQ(cpu_usage.window_total(), 400u);
  clock_ms += 1999;  // 2,999 ms into the window
  cpu_usage.frame_end(20);
  // At 2,999 ms the window is still open, so no average exists yet.
  EXPECT_EQ(cpu_usage.frame_average(), 0u);
  clock_ms += 1;
  cpu_usage.frame_end(50);
  // At 3,000 ms the window closes before the new frame is added: 420 / 3 = 140, and the 50 starts
  // the next window.
  EXPECT_EQ(cpu_usage.frame_average(), (100u + 300u + 20u) / 3u);
  EXPECT_EQ(cpu_usage.frames(), 1);
  EXPECT_EQ(cpu_usage.window_total(), 50u);

  // A window that spans the wrap of the millisecond clock closes after
  // 3,000 ms, not at the wrap.
  clock_ms = 0xFFFFF000u;
  cpu_usage.frame_end(10);
  EXPECT_EQ(cpu_usage.frame_average(), 50u);
  clock_ms += 2999;  // past the wrap
  cpu_usage.frame_end(20);
  EXPECT_EQ(cpu_usage.frame_average(), 50u);
  clock_ms += 1;
  cpu_usage.frame_end(0);
  // The window held 10 and 20, so the average is 15; the frame of 0 that closed it is not
  // included.
  EXPECT_EQ(cpu_usage.frame_average(), 15u);

  const int pos = cpu_usage.ring_pos();
  for (int i = 0; i < CpuUsage::kRingSize; ++i) cpu_usage.frame_end(0);
  // One full round of frames returns to the same slot; the loop below then goes to the last slot
  // to show that the next one is 0.
  EXPECT_EQ(cpu_usage.ring_pos(), pos);
  while (cpu_usage.ring_pos() != CpuUsage::kRingSize - 1) cpu_usage.frame_end(0);
  cpu_usage.frame_end(0);
  EXPECT_EQ(cpu_usage.ring_pos(), 0);
}

TEST_F(CpuUsageTest, SectionsFormATreeByCaller) {
  kvtest::BoxRecorder boxes;
  cpu_usage.init();
  // Runs are counted in the ring slot current at the time, and no frame ends in this test, so the
  // slot stays valid.
  const int slot = cpu_usage.ring_pos();
  for (int i = 0; i < 3; ++i) {  // the same place each time: one node
    cpu_usage.begin_section(5);
    cpu_usage.begin_section(7);
    cpu_usage.end_section(7);
    cpu_usage.end_section(5);
  }
  cpu_usage.begin_section(7);  // 7 on its own, under the root
  cpu_usage.end_section(7);
  EXPECT_EQ(cpu_usage.ring_count(5, slot), 3u);
  // The slot adds up runs by section number, not by tree node: three under 5 and one under the
  // root.
  EXPECT_EQ(cpu_usage.ring_count(7, slot), 4u);
  EXPECT_EQ(cpu_usage.tree().current(), cpu_usage.tree().root());

  // An end without its begin, and numbers outside the table, change nothing.
  cpu_usage.end_section(9);
  // 0 belongs to the root and 192 is one past the last section, so neither may open a node;
  // current would otherwise move off the root.
  cpu_usage.begin_section(0);
  cpu_usage.begin_section(192);
  cpu_usage.end_section(192);
  EXPECT_EQ(cpu_usage.tree().current(), cpu_usage.tree().root());
  EXPECT_TRUE(boxes.calls.empty());

  // Recursion is reported and still timed.
  cpu_usage.begin_section(5);
  cpu_usage.begin_section(7);
  cpu_usage.begin_section(5);
  // The box appears when the inner 5 begins, while the outer 5 is still open. The section gets a
  // node of its own all the same, so its end must be matched too.
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Cannot profile recursive function");
  cpu_usage.end_section(5);
  cpu_usage.end_section(7);
  cpu_usage.end_section(5);
  EXPECT_EQ(cpu_usage.tree().current(), cpu_usage.tree().root());

  std::vector<std::pair<int, i32>> shape;
  cpu_usage.tree().walk([&](ProfileNode* n, int depth) { shape.emplace_back(depth, n->section); });
  // Parents come before their children, and depth 1 is directly under the root. Repeated calls
  // reused their nodes, so the recursion added only the 5 at depth 3.
  const std::vector<std::pair<int, i32>> expect = {{1, 5}, {2, 7}, {3, 5}, {1, 7}};
  EXPECT_EQ(shape, expect);
}

TEST_F(CpuUsageTest, ReportsInLinesAndInAFile) {
  int r;
  EXPECT_EQ(lines_of(cpu_usage, 20, 2, &r), std::vector<std::string>{"Not Inited"});
  EXPECT_EQ(r, 0);
  lines_of(cpu_usage, 10, 2, &r);
  // The result is 0 for success, 1 when there are too few lines and 2 when the lines are too
  // narrow.
  EXPECT_EQ(r, 2);  // "Not Inited" needs 11 bytes

  cpu_usage.init();
  cpu_usage.frame_end(1000);
  cpu_usage.begin_section(3);
  cpu_usage.begin_section(4);
  cpu_usage.end_section(4);
  cpu_usage.end_section(3);
  clock_ms += 3000;
  // This frame closes the window opened by the first, so the report has an average to print.
  cpu_usage.frame_end(1000);

  std::vector<std::string> lines = lines_of(cpu_usage, 100, 300, &r);
  EXPECT_EQ(r, 0);
  ASSERT_EQ(lines.size(), 2u + 1u + 191u + 1u);  // tree, rule, sections, average
  // Times and percentages depend on the real run, so only the text around them is compared. Each
  // level of depth adds one colon and two blanks.
  EXPECT_EQ(lines[0].rfind(":  ", 0), 0u);
  EXPECT_NE(lines[0].find("% ["), std::string::npos);
  EXPECT_TRUE(lines[0].ends_with(" ms] View3D::render billboard")) << lines[0];
  EXPECT_EQ(lines[1].rfind(":  :  ", 0), 0u);
  EXPECT_TRUE(lines[1].ends_with(" ms] View3D::render")) << lines[1];
  EXPECT_EQ(lines[2], std::string(40, '-'));
  EXPECT_NE(lines[3].find(" ms]\ttotal disp frame"), std::string::npos);
  EXPECT_EQ(lines.back().rfind("Average frame time : ", 0), 0u);
  lines_of(cpu_usage, 100, 10, &r);
  EXPECT_EQ(r, 1);

  CpuUsage::set_device_counters_source([] {
    DeviceFrameCounters c;
    // Each counter gets a value that shows its index, so a label paired with the wrong counter
    // fails: 1 comes from index 0 and 1001 from index 10.
    for (int i = 0; i < DeviceFrameCounters::kCount; ++i) c.value[i] = u32(i * 100 + 1);
    return c;
  });
  std::string path = kvtest::fresh_dir("cpu_report") + "/CPU.TXT";
  cpu_usage.write_report(path.c_str());
  std::vector<unsigned char> bytes = kvtest::read_file(path);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.rfind("Date: ", 0), 0u);
  EXPECT_NE(text.find("  Time: "), std::string::npos);
  EXPECT_NE(text.find(" ms] View3D::render\r\n"), std::string::npos);
  EXPECT_NE(text.find("\tCPU_DUMMY_10\r\nlast records\n1\t["), std::string::npos);
  EXPECT_NE(text.find("ms]\t1\n"), std::string::npos);  // section 3's one run, in its ring slot
  EXPECT_NE(text.find("\r\nTriangle per frame: 1\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nScene Actor Rendered: 1001\r\n"), std::string::npos);
  const std::string tail = "\r\n" + std::string(40, '-') + "\r\n";
  // The closing rule must be the last thing in the file, so the end is compared rather than
  // searched for.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

  cpu_usage.deinit();
  cpu_usage.write_report(path.c_str());
  bytes = kvtest::read_file(path);
  // The whole file is compared, which shows that the earlier, longer report was replaced and not
  // added to.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Not Inited\r\n");
}
