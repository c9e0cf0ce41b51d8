/*
 * Turns the binary image of the opinion catalogue into a tree of heap arrays (opinions, their
 * variants, each variant's condition items) and back again. Loading runs from init through read to
 * read_image, which drops the old tree, then checks and builds the new one in a single pass. image
 * walks the tree in the same order, and write hands its bytes to a file. The object owns the tree,
 * and deinit frees it from the innermost arrays outwards.
 */
#include "game/tables/opinion_res.h"

#include <cstring>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"

OpinionRes opinion_res;

// The stored item is 5 bytes with the float at offset 1, unlike the padded struct in memory: file
// sizes use kSize, allocations use sizeof.
#define KV_COND_ITEM_LAYOUT(F, Z) \
  F(0, code_bits)                 \
  F(1, value)
KV_RECORD_DEFINE(CondItem, CondItem::kSize, KV_COND_ITEM_LAYOUT)

#define KV_SUB_OPINION_LAYOUT(F, Z) \
  F(0, seriousness)                 \
  F(1, text)                        \
  F(152, cond_word)                 \
  F(156, cond_count)
KV_RECORD_DEFINE(SubOpinionInfo, SubOpinionInfo::kSize, KV_SUB_OPINION_LAYOUT)

#define KV_OPINION_INFO_LAYOUT(F, Z) \
  F(0, id)                           \
  F(2, class_id)                     \
  F(3, type_id)                      \
  Z(4, 4)                            \
  F(8, sub_count)
KV_RECORD_DEFINE(OpinionInfo, OpinionInfo::kSize, KV_OPINION_INFO_LAYOUT)

namespace {

constexpr const char* kOpinionResTag = "OpinRes";

// Indexed by code minus 1, so the order must match the stored codes. Classes and types share some
// texts under different codes: PRICE is class 4 but type 13.
constexpr const char* kClassNames[kOpinionClassCount] = {"FOOD_QUALITY", "SERV_QUALITY", "ENVIRON", "PRICE"};

constexpr const char* kTypeNames[kOpinionTypeCount] = {
    "AIR_COND",     "TOO_SPICY",       "FOOD_QUALITY",  "FOOD_HYGIENE",          "FOOD_DELIVERY", "FOOD_MENU",
    "SERV_QUALITY", "ENVIRON_COMFORT", "ENVIRON_DECOR", "ENVIRON_MUSIC_AND_ENT", "ENVIRON_VIEW",  "ENVIRON_RESTROOM",
    "PRICE"};

// Entry i names operand code 15 + i, from CUR_FIRM_ITEM_COUNT at 15 to FOOD_MENU_VARIETY_MODIFIER
// at 100. A name inserted in the middle would shift the meaning of the codes after it.
constexpr const char* kVariableNames[CondItem::kLastVariable - CondItem::kFirstVariable + 1] = {
    "CUR_FIRM_ITEM_COUNT",
    "CUR_FIRM_FOOD_RATING",
    "CUR_FIRM_RATING",
    "CUR_FLOOR_ITEM_COUNT",
    "CUR_FOOD_PRICE",
    "CUR_FIRM_SIZE",
    "CUR_FLOOR_SIZE",
    "CUSTOMER_QUALITY_EXPECTATION",
    "CUSTOMER_AVERAGE_FOOD_QUALITY",
    "CUSTOMER_CURRENT_FOOD_QUALITY",
    "CUSTOMER_CURRENT_FOOD_ORDER_TIME",
    "CUSTOMER_CURRENT_FOOD_ARRIVAL_TIME",
    "CUSTOMER_CURRENT_FOOD_READY_TIME",
    "CUSTOMER_CURRENT_FOOD_COST",
    "CUSTOMER_CURRENT_FOOD_IS_RECIPE",
    "CUSTOMER_SELECTED_FOOD_COUNT",
    "CUSTOMER_IS_LOCAL",
    "CUSTOMER_IS_TOURIST",
    "CUSTOMER_TOTAL_MEAL_COST",
    "CUSTOMER_TOTAL_CASH_ON_HAND",
    "CUSTOMER_ARRIVAL_TIME",
    "CUSTOMER_START_WAIT_ORDER_TIME",
    "CUSTOMER_END_WAIT_ORDER_TIME",
    "CUSTOMER_START_WAIT_PAY_TIME",
    "CUSTOMER_END_WAIT_PAY_TIME",
    "CUSTOMER_CHAIR_COMFORT_RATING",
    "CUSTOMER_IS_MALE",
    "CUSTOMER_IS_FEMALE",
    "CUSTOMER_WAIT_FOR_TABLE_EXCESS_TIME",
    "CUSTOMER_WAIT_FOR_ORDER_EXCESS_TIME",
    "CUSTOMER_WAIT_FOR_FOOD_EXCESS_TIME",
    "CUSTOMER_WAIT_FOR_CHECK_EXCESS_TIME",
    "CUSTOMER_WAIT_FOR_TOILET_EXCESS_TIME",
    "STAFF_SKILL",
    "FIRM_DISH_COUNT",
    "FIRM_SEAT_COUNT",
    "FIRM_SATISFY_MENU_VARIETY_REQUIREMENT",
    "FIRM_SATISFY_MENU_VARIETY_RATIO",
    "FIRM_MISMATCHED_RECIPE_COUNT",
    "FIRM_BREAKFAST_RECIPE_COUNT",
    "FIRM_APPETIZER_RECIPE_COUNT",
    "FIRM_SOUP_RECIPE_COUNT",
    "FIRM_MAIN_COURSE_RECIPE_COUNT",
    "FIRM_DESSERT_RECIPE_COUNT",
    "FIRM_COFFEE_HOT_RECIPE_COUNT",
    "FIRM_COFFEE_ICED_RECIPE_COUNT",
    "FIRM_COFFEE_TEA_RECIPE_COUNT",
    "FIRM_COFFEE_OTHER_RECIPE_COUNT",
    "FIRM_COFFEE_FOOD_RECIPE_COUNT",
    "FIRM_DESSERT_CAKES_RECIPE_COUNT",
    "FIRM_DESSERT_PASTRIES_RECIPE_COUNT",
    "FIRM_DESSERT_SORBETS_RECIPE_COUNT",
    "FIRM_DESSERT_OTHER_RECIPE_COUNT",
    "FIRM_DESSERT_BEVERAGES_RECIPE_COUNT",
    "FIRM_FOOD_RECIPE_COUNT",
    "FIRM_BEVERAGE_RECIPE_COUNT",
    "FIRM_MISS_RECIPE_COUNT_1",
    "FIRM_MISS_RECIPE_COUNT_2",
    "FIRM_MISS_RECIPE_COUNT_3",
    "FIRM_MISS_RECIPE_COFFEE_COUNT_1",
    "FIRM_MISS_RECIPE_COFFEE_COUNT_2",
    "FIRM_MISS_RECIPE_COFFEE_COUNT_3",
    "FIRM_MISS_RECIPE_DESSERT_COUNT_1",
    "FIRM_MISS_RECIPE_DESSERT_COUNT_2",
    "FIRM_MISS_RECIPE_DESSERT_COUNT_3",
    "FIRM_AVERAGE_FOOD_COST",
    "FIRM_RECEPTIONIST_COUNT",
    "FIRM_RATING",
    "FIRM_NOISE_LEVEL",
    "FIRM_DECORATION_RATING",
    "FIRM_SERVICE_RATING",
    "FIRM_LIGHT_LEVEL",
    "FIRM_RECEPTION_DESK_COUNT",
    "FIRM_TABLE_COUNT",
    "FIRM_CHAIR_COUNT",
    "FIRM_MALE_RESTROOM_COUNT",
    "FIRM_FEMALE_RESTROOM_COUNT",
    "FIRM_MALE_RESTROOM_WITHOUT_DOORS_COUNT",
    "FIRM_FEMALE_RESTROOM_WITHOUT_DOORS_COUNT",
    "FIRM_MALE_RESTROOM_WITHOUT_TOILETS_COUNT",
    "FIRM_FEMALE_RESTROOM_WITHOUT_TOILETS_COUNT",
    "FIRM_IS_DIVISION_RESTAURANT",
    "FIRM_IS_DIVISION_COFFEE",
    "FIRM_IS_DIVISION_DESSERT",
    "TOTAL_BEVERAGE_RECIPE_COUNT",
    "FOOD_MENU_VARIETY_MODIFIER",
};
static_assert(sizeof kVariableNames / sizeof kVariableNames[0] == 86);

// Bit 0 chooses which range applies. Byte 29 is operand code 14, a literal, and passes; byte 28 is
// operator code 14 and fails, since operators end at 13. Code 0 fails both ways.
bool item_code_valid(const CondItem& item) {
  const u8 code = item.code();
  return item.is_operand() ? code >= CondItem::kNumber && code <= CondItem::kLastVariable
                           : code >= 1 && code <= CondItem::kLastOperator;
}

}  // namespace

const char* opinion_class_name(i32 code) {
  return code >= 1 && code <= kOpinionClassCount ? kClassNames[code - 1] : nullptr;
}

const char* opinion_type_name(i32 code) {
  return code >= 1 && code <= kOpinionTypeCount ? kTypeNames[code - 1] : nullptr;
}

const char* opinion_variable_name(i32 code) {
  return code >= CondItem::kFirstVariable && code <= CondItem::kLastVariable
             ? kVariableNames[code - CondItem::kFirstVariable]
             : nullptr;
}

void OpinionRes::init() {
  File file;
  file.open(kFile, 1);
  read(file);
  file.close();
}

// Takes everything from the current position to the end. With nothing left the read is skipped and
// read_image gets zero bytes.
void OpinionRes::read(File& file) {
  const i32 left = file.size() - file.tell();
  std::vector<u8> bytes(size_t(left > 0 ? left : 0));
  if (!bytes.empty() && !file.read(bytes.data(), u32(bytes.size())))
    err.fatal("%s: the opinion catalogue could not be read", file.name());
  read_image(bytes.data(), bytes.size(), file.name());
}

void OpinionRes::read_image(const u8* data, size_t size, const char* name) {
  deinit();
  ByteReader r(data, size);
  const i16 n = r.take_i16();
  // Checked before the allocation: a negative count cast to u32 would ask for a huge block.
  if (!r.check_count(n, OpinionInfo::kSize, 0x7FFF))
    err.fatal("%s: the opinion count %d does not fit the file", name, n);
  // Built in place, so that a fatal report midway leaves what deinit frees.
  records = static_cast<OpinionInfo*>(mem.add_clear(u32(n) * sizeof(OpinionInfo), kOpinionResTag, __LINE__));
  // From here deinit walks all n records, also those not read yet. They must come zeroed, so that
  // a null subs stops it there.
  count = n;
  for (i16 i = 1; i <= n; ++i) {
    OpinionInfo& info = records[i - 1];
    if (!info.read(r)) err.fatal("%s: opinion %d: the file ends in its record", name, i);
    info.subs = nullptr;
    // The stored count moves to a local and the field stays 0 until the array exists, so deinit
    // cannot walk variants that were not allocated. cond_count below is handled the same way.
    const i8 subs = info.sub_count;
    info.sub_count = 0;
    if (subs < 1 || !r.check_count(subs, SubOpinionInfo::kSize, kMaxCount))
      err.fatal("%s: opinion %d: %d variants do not fit the file", name, i, subs);
    info.subs =
        static_cast<SubOpinionInfo*>(mem.add_clear(u32(subs) * sizeof(SubOpinionInfo), kOpinionResTag, __LINE__));
    info.sub_count = subs;
    for (i8 s = 1; s <= subs; ++s) {
      SubOpinionInfo& sub = info.sub_opinion(s);
      if (!sub.read(r)) err.fatal("%s: opinion %d: the file ends in variant %d", name, i, s);
      sub.cond = nullptr;
      const i8 items = sub.cond_count;
      sub.cond_count = 0;
      // Without a terminator inside its 151 bytes, string functions would run on into the members
      // behind the text.
      if (!std::memchr(sub.text, 0, sizeof sub.text))
        err.fatal("%s: opinion %d: the text of variant %d has no end", name, i, s);
      // A zero word means no items follow, whatever the count byte says: with a stored count of 3
      // the field stays 0, cond stays null and the next record starts right here.
      if (!sub.cond_word) continue;
      if (items < 1 || !r.check_count(items, CondItem::kSize, kMaxCount))
        err.fatal("%s: opinion %d: %d condition items of variant %d do not fit the file", name, i, items, s);
      sub.cond = static_cast<CondItem*>(mem.add_clear(u32(items) * sizeof(CondItem), kOpinionResTag, __LINE__));
      sub.cond_count = items;
      for (i8 k = 0; k < items; ++k) {
        CondItem& item = sub.cond[k];
        // The result needs no test, as check_count has already compared the items' bytes (3 items
        // take 15) with what is left.
        item.read(r);
        if (!item_code_valid(item))
          err.fatal("%s: opinion %d: variant %d has an unknown condition code %d", name, i, s, item.code());
      }
    }
  }
}

std::vector<u8> OpinionRes::image() const {
  ByteWriter w;
  w.put_i16(count);
  for (i16 i = 0; i < count; ++i) {
    const OpinionInfo& info = records[i];
    info.write(w);
    for (i8 s = 1; s <= info.sub_count; ++s) {
      // A copy, so cond_word can be set in a const method; its cond still points at the
      // catalogue's items.
      SubOpinionInfo sub = info.sub_opinion(s);
      // The word is rebuilt from the items, so a nonzero word read from a file goes out as 1.
      sub.cond_word = sub.cond && sub.cond_count > 0 ? 1 : 0;
      if (!sub.cond_word) sub.cond_count = 0;
      sub.write(w);
      for (i8 k = 0; k < sub.cond_count; ++k) sub.cond[k].write(w);
    }
  }
  return w.take();
}

void OpinionRes::write(File& file) const {
  const std::vector<u8> bytes = image();
  file.write(bytes.data(), u32(bytes.size()));
}

// Children go before the array that holds their pointers. The null tests cope with a half-built
// tree, and the cleared members make a second call, such as the destructor's, do nothing.
void OpinionRes::deinit() {
  for (i16 i = 0; records && i < count; ++i) {
    OpinionInfo& info = records[i];
    for (i8 s = 0; info.subs && s < info.sub_count; ++s) {
      SubOpinionInfo& sub = info.subs[s];
      if (sub.cond) mem.del(sub.cond, kOpinionResTag, __LINE__);
      sub.cond = nullptr;
      sub.cond_word = 0;
      sub.cond_count = 0;
    }
    if (info.subs) mem.del(info.subs, kOpinionResTag, __LINE__);
    info.subs = nullptr;
    info.sub_count = 0;
  }
  if (records) mem.del(records, kOpinionResTag, __LINE__);
  records = nullptr;
  count = 0;
}
