/*
 * Builds a tree of nested profile sections and formats report text. create() places the cursor on
 * the root, and enter() moves it to the matching child, adding one if needed; before create() it
 * returns null.
 */
#include "core/profile_tree.h"

#include <cstring>

#include "core/err.h"

void ProfileTree::create(i32 root_section) {
  clear();
  root_ = new ProfileNode;
  root_->section = root_section;
  current_ = root_;
}

void ProfileTree::destroy(ProfileNode* node) {
  while (node) {
    ProfileNode* next = node->next_sibling;
    // Recursion follows only the children; siblings are walked by the loop, so long sibling lists
    // use no extra stack.
    destroy(node->first_child);
    delete node;
    node = next;
  }
}

void ProfileTree::clear() {
  destroy(root_);
  root_ = nullptr;
  current_ = nullptr;
}

ProfileNode* ProfileTree::enter(i32 section) {
  if (!current_) return nullptr;
  ProfileNode* last_child = nullptr;
  for (ProfileNode* c = current_->first_child; c; c = c->next_sibling) {
    if (c->section == section) return current_ = c;
    last_child = c;
  }
  // Direct re-entry stays on the same node. A section found further up is reported, yet still gets
  // a new node.
  if (current_->section == section) return current_;
  for (ProfileNode* p = current_->parent; p; p = p->parent) {
    if (p->section == section) {
      err.message("Cannot profile recursive function");
      break;
    }
  }
  ProfileNode* node = new ProfileNode;
  node->section = section;
  node->parent = current_;
  if (last_child)
    last_child->next_sibling = node;
  else
    current_->first_child = node;
  return current_ = node;
}

std::string profile_indent(int depth) {
  static const char kPattern[] = ":  :  :  :  :  :  :  ";  // 21 characters
  std::string out;
  for (int i = 0; i < 3 * depth; ++i) out += kPattern[i % 21];
  return out;
}

int profile_report_lines(char* buffer, int width, int lines, const std::vector<std::string>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i >= size_t(lines < 0 ? 0 : lines)) return 1;
    // The terminator needs a place too: width 80 takes at most 79 characters.
    if (texts[i].size() >= size_t(width < 0 ? 0 : width)) return 2;
    std::memcpy(buffer + i * size_t(width), texts[i].c_str(), texts[i].size() + 1);
  }
  return 0;
}
