/*
 * Turns script texts into numbered groups, commands and arguments, and finds a group by name. init
 * hands each script to parse, and parse_group, parse_body and parse_arg read on from the same
 * token stream. The three lists of CustAnimRes own the objects, while groups and commands hold
 * plain pointers to their parts. A failure returns false up to parse, which goes on at the next
 * "Group" and keeps what was already added.
 */
#include "game/tables/cust_anim_res.h"

#include <cstdlib>
#include <cstring>

#include "core/err.h"
#include "core/file_txt.h"
#include "game/script_res.h"
#include "platform/ascii_text.h"

CustAnimRes cust_anim_res;

namespace {

// In the order of cust_anim::Kind, because the place in this array is the kind.
constexpr const char* kKeywords[cust_anim::kKindCount] = {"Sequence", "Set_Item", "Unset_Item",    "Goto",
                                                          "Label",    "Stop",     "Item_Sequence", "Item_Stop"};

i32 cust_anim_res_kind_of(const char* word) {
  for (i32 k = 0; k < cust_anim::kKindCount; ++k)
    if (equal_nocase(word, kKeywords[k])) return k;
  return -1;
}

bool is_close(const char* token) { return token && std::strcmp(token, "}") == 0; }

void report(i32 script, const char* token) {
  err.message("Customer animation script %d: unexpected \"%s\"", int(script), token ? token : "");
}

// Names fill a field of 19 characters; a longer one is reported.
bool take_name(FileTxt& text, i32 script, char (&dest)[cust_anim::kNameSize]) {
  const char* token = text.get_token();
  // The end of the text is no error here: the field stays as it was.
  if (!token) return true;
  // The field has 20 bytes, so a token of 20 characters would leave no room for the closing zero.
  if (std::strlen(token) >= sizeof dest) {
    report(script, token);
    return false;
  }
  std::strcpy(dest, token);
  return true;
}

char take_letter(FileTxt& text) {
  const char* token = text.get_token();
  return token ? token[0] : 0;
}

long take_number(FileTxt& text) {
  const char* token = text.get_token();
  // A token that does not start with a number gives 0, as does the end of the text.
  return token ? std::strtol(token, nullptr, 10) : 0;
}

// To the next "Group" (returned) or the end (null).
const char* skip_to_group(FileTxt& text) {
  const char* token;
  while ((token = text.get_token()) && !equal_nocase(token, "Group")) {
  }
  return token;
}

}  // namespace

const char* cust_anim::keyword(i32 kind) { return kind >= 0 && kind < kKindCount ? kKeywords[kind] : ""; }

// Adds to the lists without clearing them, so a reload needs deinit first.
void CustAnimRes::init() {
  // Script 1 is parsed last, and search starts at the end, so its group wins when several scripts
  // use one name.
  for (i32 n = script_res.cust_anim_count(); n >= 1; --n) {
    u32 size = 0;
    const u8* bytes = script_res.get_cust_anim_script(n, size);
    // An empty record has no last byte to drop.
    if (bytes && size > 0) parse(reinterpret_cast<const char*>(bytes), size - 1, n);
  }
  loaded_ = 1;
}

void CustAnimRes::deinit() {
  args_.release();
  commands_.release();
  groups_.release();
  loaded_ = 0;
}

void CustAnimRes::parse(const char* bytes, u32 size, i32 script) {
  FileTxt text(bytes, size);
  const char* token = text.get_token();
  while (token) {
    if (!equal_nocase(token, "Group")) {
      report(script, token);
      token = skip_to_group(text);
      continue;
    }
    // Both branches leave the token that should be the next "Group": after a good group it is
    // simply the following one, after a failed one the text is skipped up to it.
    token = parse_group(text, script) ? text.get_token() : skip_to_group(text);
  }
}

bool CustAnimRes::parse_group(FileTxt& text, i32 script) {
  char name[cust_anim::kNameSize] = {};
  if (!take_name(text, script, name)) return false;
  // Checked before adding, since a number past 16 bits would wrap.
  if (full()) {
    report(script, name);
    return false;
  }
  auto& group = *groups_.push_back(std::make_unique<CustAnimGroup>());
  // Taken after the push, so the first group is number 1 and 0 stays free for "none".
  group.index = u16(groups_.size());
  std::memcpy(group.name, name, sizeof name);
  text.skip_token();  // the opening brace
  const char* keyword = text.get_token();
  CustAnimCommand* previous = nullptr;
  // The end of the text closes a group just as a brace does.
  while (keyword && !is_close(keyword)) {
    const i32 kind = cust_anim_res_kind_of(keyword);
    if (kind < 0 || full()) {
      report(script, keyword);
      return false;
    }
    CustAnimCommand& command = add_command(group, kind);
    // Links the commands in script order: commands 7, 8 and 9 of a group get `next` 8, 9 and 0.
    if (previous) previous->next = command.index;
    previous = &command;
    if (!parse_body(text, script, command)) return false;
    keyword = text.get_token();
  }
  return true;
}

// A Label is a name without braces, and a Goto has a number before its opening brace. The other
// kinds go straight to a braced list, in which each argument takes the kind of its command.
bool CustAnimRes::parse_body(FileTxt& text, i32 script, CustAnimCommand& command) {
  if (command.kind == cust_anim::kLabel) return take_name(text, script, command.label_);
  if (command.kind == cust_anim::kGoto) command.goto_number_ = u16(take_number(text));
  text.skip_token();  // the opening brace
  CustAnimArg* previous = nullptr;
  const char* next;
  // Only peeks, because parse_arg must still read this token as the start of the argument.
  while ((next = text.peek_token()) && !is_close(next)) {
    if (full()) {
      report(script, next);
      return false;
    }
    CustAnimArg& arg = add_arg(command, command.kind);
    if (previous) previous->next = arg.index;
    previous = &arg;
    if (!parse_arg(text, script, arg)) return false;
  }
  text.skip_token();  // the closing brace
  return true;
}

// The kind selects the union member to fill and the number of tokens to read: for Set_Item, the
// tokens cup, R and 2 give the name "cup", the letter 'R' and the number 2.
bool CustAnimRes::parse_arg(FileTxt& text, i32 script, CustAnimArg& arg) {
  CustAnimArg::Data& d = arg.data_;
  switch (arg.kind) {
    case cust_anim::kSetItem:
      if (!take_name(text, script, d.set_item.name)) return false;
      d.set_item.letter = take_letter(text);
      d.set_item.number = u8(take_number(text));
      return true;
    case cust_anim::kUnsetItem:
      d.unset_item.letter = take_letter(text);
      d.unset_item.number = u8(take_number(text));
      return true;
    case cust_anim::kGoto:
      if (!take_name(text, script, d.goto_arg.name)) return false;
      d.goto_arg.number = u16(take_number(text));
      return true;
    case cust_anim::kItemSequence:
      return take_name(text, script, d.item_sequence.item) && take_name(text, script, d.item_sequence.sequence);
    default:  // Sequence, Stop, Item_Stop
      return take_name(text, script, d.name.name);
  }
}

// The list owns the command through a pointer, so the returned reference and the group's pointer
// stay valid when the list grows.
CustAnimCommand& CustAnimRes::add_command(CustAnimGroup& group, i32 kind) {
  CustAnimCommand& command = *commands_.push_back(std::make_unique<CustAnimCommand>(kind));
  command.index = u16(commands_.size());
  group.commands_.push_back(&command);
  return command;
}

CustAnimArg& CustAnimRes::add_arg(CustAnimCommand& command, i32 kind) {
  CustAnimArg& arg = *args_.push_back(std::make_unique<CustAnimArg>(kind));
  arg.index = u16(args_.size());
  command.args_.push_back(&arg);
  return arg;
}

bool CustAnimRes::full() const {
  // At 65535 entries the highest number is in use; one more would wrap to 0, which means "none".
  constexpr i32 kMaxNumber = 0xFFFF;  // numbers are 16-bit
  return groups_.size() >= kMaxNumber || commands_.size() >= kMaxNumber || args_.size() >= kMaxNumber;
}

i32 CustAnimRes::search(const char* name) const {
  if (!name) return 0;
  for (i32 i = groups_.size(); i >= 1; --i)
    if (std::strcmp(groups_[i - 1]->name, name) == 0) return i;
  return 0;
}
