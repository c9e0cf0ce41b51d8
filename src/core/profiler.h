#pragma once
// The memory profiler: memory use by category, in a tree of nested
// categories as the CPU profiler's sections. Its start does nothing, so in
// the game it never becomes active: every operation finds it not started and
// returns, and its report says "Not Inited".
#include "core/file.h"
#include "core/profile_tree.h"
#include "platform/types.h"

class Profiler {
 public:
  static constexpr int kCategoryCount = 23;

  constexpr Profiler() = default;
  ~Profiler() { stop(); }
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  void start(i32 sections) { (void)sections; }
  void stop();
  bool started() const { return started_ != 0; }

  void begin(i32 category);
  void end(i32 category);
  // Adds to the current category and to every category it is nested in.
  void add(u64 bytes);

  // Empty for a number outside the table.
  static const char* category_name(i32 n);
  int report_lines(char* buffer, int width, int lines) const;
  // The tree from `node` down: each node's share of its parent and its
  // kilobytes, indented by depth.
  void write_tree(File& file, const ProfileNode* node, int depth) const;

 private:
  i32 started_ = 0;
  ProfileTree tree_;
};

extern Profiler profiler;
