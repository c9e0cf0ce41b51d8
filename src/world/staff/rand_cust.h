#pragma once
// The special random customers (global `rand_cust`): the offers a visitor
// may bring to the player's restaurants instead of only eating (a recipe
// tip, ingredients for sale, a supplier, a chef who wants to join ...).
// They are read from the definition files "RandCust<n>.txt" of the
// random-customer archive (0 for free play, n for campaign n); the offers on
// hand are chosen each month in free play and at each campaign stage, one
// is handed to a new visitor and taken back when the visitor drops it, and
// each remembers whether its dialogue has used it. Saved as section 39.
#include <memory>
#include <string_view>
#include <vector>

#include "core/dyn_array.h"
#include "core/record_layout.h"
#include "platform/bytes.h"

// One ingredient an offer puts into the player's stock (10 bytes): the
// quantity is the second number, the first and the real go with it.
struct RandCustIngred {
  static constexpr u32 kSize = 10;
  i16 ingredient = 0;
  u16 first = 0, second = 0;
  float third = 0;
  KV_RECORD_MEMBERS
};

// One offer: the 37-byte head (saved as it stands), then its ingredient
// list and its stock entries.
struct RandCustInfo {
  static constexpr u32 kSize = 37;
  enum Action : u8 {
    kNone = 0,
    kTellRecipe = 1,
    kTellIngredient = 2,
    kSellIngredient = 3,
    kTellSupplier = 4,
    kBuyRecipe = 5,
    kChefJoin = 6,
    kIncreaseSkill = 7,
    kTellPerformGroup = 8,
    kTellFurniSupplier = 9,
    kSellMysteriousItem = 10,
  };
  static constexpr i32 kLastAction = kSellMysteriousItem;
  enum State : u8 { kFree = 0, kHandedOut = 1, kUsed = 2 };

  RandCustInfo() = default;
  RandCustInfo(const RandCustInfo&) = delete;
  RandCustInfo& operator=(const RandCustInfo&) = delete;

  // Actions whose used offers the free-play refresh hands out again.
  static bool repeatable(i32 action);

  u16 record_no = 0;  // its position in the records; never changes
  u8 action = kNone;
  u16 script = 0;  // 0: a random dialogue script of the action
  u8 significance = 0;
  i16 recipe = 0;                                           // 0 none
  i16 recipe_class = 0, recipe_type = 0, recipe_grade = 0;  // 0 any
  float price = 0;
  i16 supplier = 0;                   // -1 for an unknown code
  i16 first_name = 0, last_name = 0;  // NAME records of a chef
  i32 salary = 0;
  i16 ingredient_count = 0;
  i16 skill = 0;
  i16 perform_group = 0;  // PERFG record
  i16 furni_supplier = 0;
  u8 state = kFree;
  KV_RECORD_MEMBERS

  DynArray ingredients{2, 5};  // ingredient ids
  std::vector<RandCustIngred> stock;
};

// Every offer of the definitions, in file order, from 1.
class RandCustArray {
 public:
  static constexpr i32 kGrowthStep = 30;

  // A new zeroed record numbered by its position.
  i32 add();
  // Record i released and taken off the list.
  void del(i32 i);
  // Every record, from the last to the first.
  void del_all();
  // Null out of range.
  RandCustInfo* operator[](i32 i) const { return i >= 1 && i <= size() ? records_[size_t(i - 1)].get() : nullptr; }
  i32 size() const { return i32(records_.size()); }
  void swap(RandCustArray& other) { records_.swap(other.records_); }
  // Appends a record read from a saved game.
  void adopt(std::unique_ptr<RandCustInfo> record) { records_.push_back(std::move(record)); }

 private:
  std::vector<std::unique_ptr<RandCustInfo>> records_;
};

// What a definition line is: a section (by RandCust::Section) or a key (by
// RandCust::Key, with the text after its first ">"); -1 for a name of
// neither table.
struct RandCustLine {
  bool section = false;
  i32 name = -1;
  bool has_value = false;  // a key line holds its ">"
  std::string_view value;
  std::string_view text;  // the line as read, for reports
};

class RandCust {
 public:
  static constexpr i32 kActions = RandCustInfo::kLastAction;
  // Characters of a definition line; the rest of a longer one is dropped.
  static constexpr size_t kLineLimit = 1023;

  // Section names in the order they are compared; the ten actions follow
  // these two in action order.
  enum Section : i32 { kDistribution = 0, kTotalDialogScript = 1, kFirstActionSection = 2 };
  // Key names in the order they are compared; the ten script totals follow
  // the first in action order.
  enum Key : i32 {
    kScenario = 0,
    kFirstTotalKey = 1,
    kScript = kFirstTotalKey + kActions,
    kSignificance,
    kRecipeCode,
    kRecipeClass,
    kRecipeType,
    kRecipeGrade,
    kPrice,
    kIngredCode,
    kIngredRecord,
    kIngredCount,
    kSupplier,
    kChefName,
    kSalary,
    kSkill,
    kPerformGroup,
    kFurniSupplier,
    kKeyCount
  };

  RandCust() = default;
  RandCust(const RandCust&) = delete;
  RandCust& operator=(const RandCust&) = delete;

  // Nothing: the in-game data set-up calls it.
  void init() {}
  // Distribution, both lists and every record gone, the totals 0.
  void clear();
  // The free-play offer refresh; with `reset`, the catalogue is read
  // afresh from file 0 first.
  void load(bool reset);
  // The offers of the current campaign stage, the unused ones of earlier
  // stages behind them; stage 1 reads the campaign's file first.
  void setup_stage();
  // The named file of the random-customer archive; a missing one has been
  // reported by the archive and adds nothing.
  void read_file(const char* name);
  // Adds the definitions of the text to what is held.
  void parse(const u8* text, u32 size);

  // A free offer, marked handed out; 0 when none is free.
  u16 pick();
  // An offer handed out becomes free again; others stay as they are.
  void release(u16 record);
  RandCustInfo* get_customer(i32 record) const { return records[record]; }
  // The action's script name; "NONE" outside 1..10.
  static const char* action_name(i32 action);
  // The action (0..10) whose script name equals the text without regard to
  // case; -1 when none does.
  static i32 action_of_name(const char* text);
  // The number of dialogue scripts of the action; 0 outside 1..10.
  i32 script_count(i32 action) const { return action >= 1 && action <= kActions ? script_totals[action - 1] : 0; }

  // Section 39: the totals, the distribution and both lists, the count of
  // records and each record's head, ingredients and stock entries.
  void write(ByteWriter& w) const;
  // All or nothing: an action outside 1..10, a state outside 0..2, a
  // record number other than its position, lists of another element size
  // or counts the data cannot hold refuse the section, and the catalogue
  // stays as it was.
  bool read(ByteReader& r);

  i32 script_totals[kActions] = {};
  DynArray distribution{4, 10};  // percent per campaign stage, stage 1 first
  DynArray offers{2, 5};         // record numbers; one may stand several times
  DynArray fallback{2, 5};       // unused offers of earlier stages
  RandCustArray records;

 private:
  void apply_key(i32 key, std::string_view value, bool campaign);
};

// Walks a definition text line by line: leading blanks skipped, lines ended
// by CR, LF or a zero byte (the last one also without its end), cut after
// kLineLimit characters, comments from "//" and trailing blanks dropped.
// Calls `on_line` for each section and key line; other lines are skipped.
template <class OnLine>
void read_rand_cust_lines(const u8* text, u32 size, OnLine&& on_line);

// One line after its leading blanks: false for an empty line or one that
// begins with neither "[" nor "<".
bool rand_cust_line(std::string_view line, RandCustLine& out);

template <class OnLine>
void read_rand_cust_lines(const u8* text, u32 size, OnLine&& on_line) {
  u32 at = 0;
  while (at < size) {
    while (at < size && text[at] != '\r' && text[at] != '\n' && text[at] != 0 &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\v' || text[at] == '\f'))
      ++at;
    const u32 start = at;
    while (at < size && text[at] != '\r' && text[at] != '\n' && text[at] != 0) ++at;
    const size_t length = at - start < RandCust::kLineLimit ? at - start : RandCust::kLineLimit;
    if (at < size) ++at;  // the line's end
    RandCustLine line;
    if (rand_cust_line(std::string_view(reinterpret_cast<const char*>(text + start), length), line)) on_line(line);
  }
}

extern RandCust rand_cust;
