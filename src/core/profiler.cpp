/*
 * Charges byte counts to a tree of nested categories. begin moves the tree's current node down,
 * add credits the current node and its ancestors, and end moves back up; all three return at once
 * while started_ is zero. write_tree does not look at that flag and prints whatever subtree it is
 * given.
 */
#include "core/profiler.h"

#include <string>

#include "core/misc.h"

constinit Profiler profiler;

namespace {

const char* const kCategories[Profiler::kCategoryCount] = {
    "Unclassified",    "Decor",          "Firm",          "Floor",    "Ingred",   "Item",       "Occupier",
    "Recipe",          "Unit",           "Visitor",       "Actor",    "ActorDef", "AnimDef",    "Plane",
    "Plane materials", "Plane vertices", "Plane indices", "DynArray", "Text Res", "mem dummy1", "mem dummy2",
    "mem dummy3",      "mem dummy4",
};

}  // namespace

const char* Profiler::category_name(i32 n) { return n >= 0 && n < kCategoryCount ? kCategories[n] : ""; }

void Profiler::stop() {
  if (!started_) return;
  tree_.clear();
  started_ = 0;
}

void Profiler::begin(i32 category) {
  if (!started_) return;
  // enter can return the node that is already current, so opening one category twice in a row
  // gives a count of 2 and needs two ends.
  if (ProfileNode* node = tree_.enter(category)) ++node->open_count;
}

// Closes whichever node is current, whatever category is passed, so begin and end must nest
// strictly.
void Profiler::end(i32 category) {
  (void)category;
  if (!started_) return;
  ProfileNode* node = tree_.current();
  if (!node || node == tree_.root() || node->open_count == 0) return;
  if (--node->open_count == 0) tree_.set_current(node->parent);
}

void Profiler::add(u64 bytes) {
  if (!started_) return;
  for (ProfileNode* node = tree_.current(); node; node = node->parent) node->amount += bytes;
}

int Profiler::report_lines(char* buffer, int width, int lines) const {
  if (started_) return 0;
  return profile_report_lines(buffer, width, lines, {"Not Inited"});
}

void Profiler::write_tree(File& file, const ProfileNode* node, int depth) const {
  if (!node) return;
  std::string line = profile_indent(depth);
  if (const ProfileNode* parent = node->parent) {
    // A parent with no bytes gives 0 instead of a division by zero; 512 of 2048 bytes gives 25.
    const double share = parent->amount ? double(node->amount) * 100.0 / double(parent->amount) : 0.0;
    line += misc.format_real(share, 3);
    line += " [";
    line += misc.format_real(double(node->amount) / 1024.0, 1);
    line += " KB] ";
    line += category_name(node->section);
    line += "\r\n";
  }
  if (!line.empty()) file.write(line.data(), u32(line.size()));
  for (const ProfileNode* c = node->first_child; c; c = c->next_sibling) write_tree(file, c, depth + 1);
}
