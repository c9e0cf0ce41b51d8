/*
 * Prints groups of animation commands as indented text, with braces around each group and around
 * the body of each command. A label is the exception: it takes one line and no braces.
 */
#include "lib/cust_anim_writer.h"

#include <cctype>

namespace kvtools {

namespace {

// Ignores case, so "LABEL" and "label" are also written without a body.
bool is_label(const std::string& keyword) {
  const std::string label = "label";
  if (keyword.size() != label.size()) return false;
  for (size_t i = 0; i < label.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(keyword[i])) != label[i]) return false;
  return true;
}

}  // namespace

std::string make_cust_anim_script(const std::vector<CanimGroup>& groups) {
  std::string out;
  auto line = [&out](const std::string& indent, const std::string& text) { out += indent + text + "\r\n"; };
  for (const CanimGroup& g : groups) {
    line("", "Group " + g.name);
    line("", "{");
    for (const CanimCommand& c : g.commands) {
      line("  ", c.head.empty() ? c.keyword : c.keyword + " " + c.head);
      // Any args given for a label are dropped here without a message.
      if (is_label(c.keyword)) continue;  // a Label has no body
      line("  ", "{");
      for (const std::vector<std::string>& arg : c.args) {
        std::string text;
        // An argument's tokens share one line, with a single space between them.
        for (const std::string& token : arg) text += (text.empty() ? "" : " ") + token;
        line("    ", text);
      }
      line("  ", "}");
    }
    line("", "}");
  }
  return out;
}

}  // namespace kvtools
