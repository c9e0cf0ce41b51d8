#pragma once
// The tree of nested sections that both profilers keep: opening a section
// under the current one finds or makes its node, so the same section called
// from two places is counted apart. Nodes come from the general allocator.
#include <string>
#include <vector>

#include "platform/types.h"

struct ProfileNode {
  i32 section = 0;
  u32 open_count = 0;
  u64 last = 0;     // ticks of the last closed run
  u64 total = 0;    // running total of the window
  u64 start = 0;    // when the current run began
  u64 average = 0;  // per frame, over the last finished window
  u64 amount = 0;   // bytes (memory profiler)
  ProfileNode* parent = nullptr;
  ProfileNode* first_child = nullptr;
  ProfileNode* next_sibling = nullptr;
};

class ProfileTree {
 public:
  constexpr ProfileTree() = default;
  ~ProfileTree() { clear(); }
  ProfileTree(const ProfileTree&) = delete;
  ProfileTree& operator=(const ProfileTree&) = delete;

  // A new tree holding only the root; the root is current.
  void create(i32 root_section);
  void clear();
  ProfileNode* root() const { return root_; }
  ProfileNode* current() const { return current_; }
  void set_current(ProfileNode* node) { current_ = node; }

  // Makes the node of `section` current: a child of the current node, or the
  // current node itself, or else a new child. A section that is already open
  // further up is reported ("Cannot profile recursive function") and gets a
  // node of its own all the same.
  ProfileNode* enter(i32 section);

  // Every node below the root, depth first, with its depth (children of the
  // root have depth 1).
  template <class F>
  void walk(F&& f) const {
    if (root_) walk_from(root_, 0, f);
  }

 private:
  template <class F>
  static void walk_from(ProfileNode* node, int depth, F& f) {
    if (depth > 0) f(node, depth);
    for (ProfileNode* c = node->first_child; c; c = c->next_sibling) walk_from(c, depth + 1, f);
  }
  static void destroy(ProfileNode* node);

  ProfileNode* root_ = nullptr;
  ProfileNode* current_ = nullptr;
};

// The indentation of a report line: 3 x depth characters of ":  ".
std::string profile_indent(int depth);

// Copies texts into an array of `lines` fixed-width lines (each terminated):
// 0 when all fitted, 1 when the lines ran out, 2 when a text was longer than
// a line.
int profile_report_lines(char* buffer, int width, int lines, const std::vector<std::string>& texts);
