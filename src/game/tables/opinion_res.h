#pragma once
// The opinion catalogue (global `opinion_res`), RESOURCE\OPINION.RES: every
// opinion a customer can voice, by id, with its class, its type and its
// worded variants of rising seriousness, each with a condition in postfix
// order. Little-endian, no header: the opinion count (signed 16-bit), then
// per opinion its 9-byte record, and per variant the 157-byte record
// followed by its 5-byte condition items when the word at +152 is not 0.
//
// The catalogue is required and a partial one would misjudge every
// customer, so a damaged file is fatal, naming the file and the opinion: a
// count below 0, a variant or item count outside 1..127, an operator code
// outside 1..13 or an operand code outside 14..100, a text without its
// terminator, or a file shorter than its counts.
#include <vector>

#include "core/record_layout.h"
#include "platform/types.h"

class File;

// One element of a compiled condition.
struct CondItem {
  static constexpr u32 kSize = 5;
  static constexpr u8 kNumber = 14;  // operand code of a literal
  static constexpr u8 kFirstVariable = 15;
  static constexpr u8 kLastVariable = 100;
  static constexpr u8 kLastOperator = 13;
  u8 code_bits;  // bit 0: an operand; bits 1..7: the code
  float value;   // of a number only

  bool is_operand() const { return code_bits & 1; }
  u8 code() const { return u8(code_bits >> 1); }
  static CondItem make(bool operand, u8 code, float value = 0) {
    return CondItem{u8((code << 1) | (operand ? 1 : 0)), value};
  }
  KV_RECORD_MEMBERS
};

struct SubOpinionInfo {
  static constexpr u32 kSize = 157;
  static constexpr int kTextSize = 151;  // 150 characters and the terminator
  i8 seriousness;
  char text[kTextSize];
  CondItem* cond;
  i8 cond_count;
  u32 cond_word;  // stored form only: not 0 when the items follow
  KV_RECORD_MEMBERS
};

struct OpinionInfo {
  static constexpr u32 kSize = 9;
  i16 id;
  u8 class_id;
  u8 type_id;
  SubOpinionInfo* subs;
  i8 sub_count;

  // 1-based; callers pass valid numbers.
  SubOpinionInfo& sub_opinion(i8 n) { return subs[n - 1]; }
  const SubOpinionInfo& sub_opinion(i8 n) const { return subs[n - 1]; }
  KV_RECORD_MEMBERS
};

// Class, type and variable names of the source, by code; null outside.
const char* opinion_class_name(i32 code);     // 1..4
const char* opinion_type_name(i32 code);      // 1..13
const char* opinion_variable_name(i32 code);  // 15..100
inline constexpr i32 kOpinionClassCount = 4;
inline constexpr i32 kOpinionTypeCount = 13;

class OpinionRes {
 public:
  static constexpr const char* kFile = "RESOURCE\\OPINION.RES";
  static constexpr i32 kMaxCount = 127;  // variants per opinion, items per condition

  OpinionRes() = default;
  ~OpinionRes() { deinit(); }
  OpinionRes(const OpinionRes&) = delete;
  OpinionRes& operator=(const OpinionRes&) = delete;

  // Reads kFile; a missing or damaged file is fatal.
  void init();
  // The rest of an open file.
  void read(File& file);
  void write(File& file) const;
  // The records of a file image (replacing any held); `name` names the file
  // in fatal reports.
  void read_image(const u8* data, size_t size, const char* name);
  std::vector<u8> image() const;
  void deinit();

  // 1-based; callers pass valid ids.
  OpinionInfo& operator[](i16 id) { return records[id - 1]; }
  const OpinionInfo& operator[](i16 id) const { return records[id - 1]; }

  // The developer command "OPINION in out": `words` are the command line's
  // (program, OPINION, input, output). 0 on success, 1 after a message box.
  int compile(int word_count, const char* const* words);

  // The number of the variant a customer voices: the variants are scanned
  // from the last to the first and the first whose condition `holds`
  // answers true wins. They are stored by rising seriousness, so this is
  // the most serious that applies and, among equals, the later one. 0 when
  // none holds.
  template <typename Holds>
  static i8 choose_sub_opinion(const OpinionInfo& opinion, Holds&& holds) {
    for (i8 n = opinion.sub_count; n >= 1; --n)
      if (holds(opinion.sub_opinion(n))) return n;
    return 0;
  }

  OpinionInfo* records = nullptr;
  i16 count = 0;
};

extern OpinionRes opinion_res;
