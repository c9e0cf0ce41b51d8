#pragma once
// The customer-animation scripts of CANIM.RES (global `cust_anim_res`),
// parsed once at load into groups of commands and their arguments: the
// animations a person plays in sequence, props set and unset, labelled
// jumps and stops, and sequences and stops played on an item.
//
// Groups, commands and arguments are numbered by their 1-based place in
// their owner lists; a command's and an argument's `next` is the number of
// the following one of its group or command, 0 for the last.
#include <memory>

#include "core/heap_array.h"
#include "platform/types.h"

class FileTxt;

namespace cust_anim {
constexpr int kNameSize = 20;  // 19 characters
enum Kind : i32 {
  kSequence = 0,
  kSetItem = 1,
  kUnsetItem = 2,
  kGoto = 3,
  kLabel = 4,
  kStop = 5,
  kItemSequence = 6,
  kItemStop = 7,
  kKindCount = 8
};
// The keyword of a kind, as scripts write it (compared without regard to case).
const char* keyword(i32 kind);
}  // namespace cust_anim

// Argument data by kind.
struct CustAnimName {  // Sequence, Stop, Item_Stop
  char name[cust_anim::kNameSize];
};
struct CustAnimSetItem {
  char name[cust_anim::kNameSize];
  char letter;
  u8 number;
};
struct CustAnimUnsetItem {
  char letter;
  u8 number;
};
struct CustAnimGotoArg {
  char name[cust_anim::kNameSize];
  u16 number;
};
struct CustAnimItemSequence {
  char item[cust_anim::kNameSize];
  char sequence[cust_anim::kNameSize];
};

class CustAnimArg {
 public:
  explicit CustAnimArg(i32 kind) : kind(kind) {}
  i32 kind;
  u16 index = 0;
  u16 next = 0;

  // The data when the argument has that kind, else null.
  const CustAnimName* sequence_data() const { return kind == cust_anim::kSequence ? &data_.name : nullptr; }
  const CustAnimSetItem* set_item_data() const { return kind == cust_anim::kSetItem ? &data_.set_item : nullptr; }
  const CustAnimUnsetItem* unset_item_data() const {
    return kind == cust_anim::kUnsetItem ? &data_.unset_item : nullptr;
  }
  const CustAnimGotoArg* goto_data() const { return kind == cust_anim::kGoto ? &data_.goto_arg : nullptr; }
  const CustAnimName* stop_data() const { return kind == cust_anim::kStop ? &data_.name : nullptr; }
  const CustAnimItemSequence* item_sequence_data() const {
    return kind == cust_anim::kItemSequence ? &data_.item_sequence : nullptr;
  }
  const CustAnimName* item_stop_data() const { return kind == cust_anim::kItemStop ? &data_.name : nullptr; }

 private:
  friend class CustAnimRes;
  union Data {
    CustAnimName name;
    CustAnimSetItem set_item;
    CustAnimUnsetItem unset_item;
    CustAnimGotoArg goto_arg;
    CustAnimItemSequence item_sequence;
  } data_{};
};

class CustAnimCommand {
 public:
  explicit CustAnimCommand(i32 kind) : kind(kind) {}
  i32 kind;
  u16 index = 0;
  u16 next = 0;

  // Null unless the command is a Goto (a Label).
  const u16* goto_number() const { return kind == cust_anim::kGoto ? &goto_number_ : nullptr; }
  const char* label_name() const { return kind == cust_anim::kLabel ? label_ : nullptr; }
  // 1-based; null outside 1 .. arg_count.
  const CustAnimArg* get_arg(i32 i) const { return i >= 1 && i <= args_.size() ? args_[i - 1] : nullptr; }
  i32 arg_count() const { return args_.size(); }

 private:
  friend class CustAnimRes;
  u16 goto_number_ = 0;
  char label_[cust_anim::kNameSize] = {};
  HeapArray<CustAnimArg*> args_{2, "CustAnimRes"};
};

class CustAnimGroup {
 public:
  u16 index = 0;
  char name[cust_anim::kNameSize] = {};

  // 1-based; null outside 1 .. command_count.
  const CustAnimCommand* get_command(i32 i) const {
    return i >= 1 && i <= commands_.size() ? commands_[i - 1] : nullptr;
  }
  i32 command_count() const { return commands_.size(); }

 private:
  friend class CustAnimRes;
  HeapArray<CustAnimCommand*> commands_{2, "CustAnimRes"};
};

class CustAnimRes {
 public:
  CustAnimRes() = default;
  ~CustAnimRes() { deinit(); }
  CustAnimRes(const CustAnimRes&) = delete;
  CustAnimRes& operator=(const CustAnimRes&) = delete;

  // Every script of the archive, from the last to the first, so a later
  // script's groups come first. Scripts the archive lacks are skipped.
  void init();
  void deinit();
  bool loaded() const { return loaded_ != 0; }

  // Parses one script's text (its bytes without the last one, the LF of
  // its last line) after what is there; `script` numbers it in reports.
  void parse(const char* text, u32 size, i32 script);

  // 1-based number of the last group of that name (exact), 0 when none.
  i32 search(const char* name) const;
  // 1-based; null outside the lists.
  const CustAnimGroup* get_group(i32 i) const { return i >= 1 && i <= groups_.size() ? groups_[i - 1].get() : nullptr; }
  const CustAnimCommand* get_command(i32 i) const {
    return i >= 1 && i <= commands_.size() ? commands_[i - 1].get() : nullptr;
  }
  const CustAnimArg* get_arg(i32 i) const { return i >= 1 && i <= args_.size() ? args_[i - 1].get() : nullptr; }
  i32 group_count() const { return groups_.size(); }
  i32 command_count() const { return commands_.size(); }
  i32 arg_count() const { return args_.size(); }

 private:
  // Each answers false after reporting a token it cannot take.
  bool parse_group(FileTxt& text, i32 script);
  bool parse_body(FileTxt& text, i32 script, CustAnimCommand& command);
  bool parse_arg(FileTxt& text, i32 script, CustAnimArg& arg);
  // A list holds as many entries as 16-bit numbers reach.
  bool full() const;
  CustAnimCommand& add_command(CustAnimGroup& group, i32 kind);
  CustAnimArg& add_arg(CustAnimCommand& command, i32 kind);

  HeapArray<std::unique_ptr<CustAnimGroup>> groups_{5, "CustAnimRes"};
  HeapArray<std::unique_ptr<CustAnimCommand>> commands_{10, "CustAnimRes"};
  HeapArray<std::unique_ptr<CustAnimArg>> args_{15, "CustAnimRes"};
  u8 loaded_ = 0;
};

extern CustAnimRes cust_anim_res;
