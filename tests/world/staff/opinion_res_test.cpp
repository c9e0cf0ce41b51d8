// The opinion catalogue's reader and writer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "game/tables/opinion_res.h"

namespace {

// A code has meaning only together with the operand flag: {true, 14, 50.5f} is the number 50.5,
// while {false, 14, 0} is an unknown operator.
struct ItemSpec {
  bool operand;
  u8 code;
  float value;
};

// The text is a std::string so that a case can fill the record's whole text field, leaving no room
// for a terminator.
struct VariantSpec {
  i8 seriousness;
  std::string text;
  std::vector<ItemSpec> items;
};

// The variant count is taken from the vector, so a spec cannot state a false one; tests that need
// it patch the finished bytes.
struct OpinionSpec {
  i16 id;
  u8 class_id, type_id;
  std::vector<VariantSpec> variants;
};

// A catalogue image made with the stored records' own writers.
std::vector<u8> catalogue_image(const std::vector<OpinionSpec>& opinions) {
  ByteWriter w;
  w.put_i16(i16(opinions.size()));
  for (const OpinionSpec& o : opinions) {
    OpinionInfo info{};
    info.id = o.id, info.class_id = o.class_id, info.type_id = o.type_id;
    info.sub_count = i8(o.variants.size());
    info.write(w);
    for (const VariantSpec& v : o.variants) {
      SubOpinionInfo sub{};
      sub.seriousness = v.seriousness;
      // The record starts zeroed, so a shorter text stays terminated. One of kTextSize characters
      // or more fills the field and has no closing zero.
      std::memcpy(sub.text, v.text.data(), std::min(v.text.size(), sizeof sub.text));
      sub.cond_count = i8(v.items.size());
      // Any nonzero word marks a condition here. Using 7 instead of the 1 that the writer stores
      // lets the round trip show that the word is set anew.
      sub.cond_word = v.items.empty() ? 0 : 7;
      sub.write(w);
      // Items follow their own variant directly, before the next variant begins; the offsets used
      // in the tests depend on this order.
      for (const ItemSpec& it : v.items) CondItem::make(it.operand, it.code, it.value).write(w);
    }
  }
  return w.take();
}

const std::vector<OpinionSpec> kCatalogue = {
    {1,
     1,
     3,
     {{2, "Tasty enough.", {{true, 24, 0}, {true, 14, 50.5f}, {false, 7, 0}}}, {6, "Bland!", {{true, 14, 1}}}}},
    {2, 4, 13, {{9, "Too dear.", {{true, 19, 0}, {true, 34, 0}, {false, 13, 0}}}}},
};

// Returns the message of the fatal error, or an empty string if the image was read. Each call uses
// a new catalogue, so a failed read cannot affect the next case.
std::string fatal_text(const std::vector<u8>& bytes) {
  OpinionRes res;
  try {
    res.read_image(bytes.data(), bytes.size(), "OPINION.RES");
  } catch (const FatalError& e) {
    return e.what();
  }
  return "";
}

TEST(OpinionRes, ReadsTheRecordsAndWritesTheSameBytes) {
  const std::vector<u8> bytes = catalogue_image(kCatalogue);
  OpinionRes res;
  res.read_image(bytes.data(), bytes.size(), "OPINION.RES");
  ASSERT_EQ(res.count, 2);
  // Opinions and variants are numbered from 1, but the items in cond are a plain array from 0, so
  // cond[1] is the second item.
  const OpinionInfo& first = res[1];
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.class_id, 1);
  EXPECT_EQ(first.type_id, 3);
  ASSERT_EQ(first.sub_count, 2);
  EXPECT_STREQ(first.sub_opinion(2).text, "Bland!");
  const SubOpinionInfo& sub = first.sub_opinion(1);
  EXPECT_EQ(sub.seriousness, 2);
  ASSERT_EQ(sub.cond_count, 3);
  EXPECT_TRUE(sub.cond[1].is_operand());
  EXPECT_EQ(sub.cond[1].code(), 14);
  EXPECT_FLOAT_EQ(sub.cond[1].value, 50.5f);
  EXPECT_FALSE(sub.cond[2].is_operand());
  EXPECT_EQ(sub.cond[2].code(), 7);
  EXPECT_EQ(res[2].sub_opinion(1).cond[2].code(), 13);

  // The writer stores 0 at +4 and 1 at +152, where the fixture had 7.
  const std::vector<u8> again = res.image();
  ASSERT_EQ(again.size(), bytes.size());
  EXPECT_EQ(again[2 + 4], 0);
  EXPECT_EQ(again[2 + 9 + 152], 1);
  std::vector<u8> expected = bytes;
  // The count takes 2 bytes, an opinion 9, a variant 157 and an item 5. With three items in the
  // first variant, the second starts at 183; with one item in that, the second opinion starts at
  // 345.
  const size_t second_variant = 2 + 9 + 157 + 15, second_opinion = second_variant + 157 + 5;
  // All three variants have items, so each stored 7 becomes 1 and every other byte must come back
  // unchanged.
  for (size_t at : {size_t(2 + 9), second_variant, second_opinion + 9}) expected[at + 152] = 1;
  EXPECT_EQ(again, expected);

  res.deinit();
  EXPECT_EQ(res.records, nullptr);
  EXPECT_EQ(res.count, 0);
}

TEST(OpinionRes, AVariantWithoutItemsHasNoCondition) {
  const std::vector<u8> bytes = catalogue_image({{1, 2, 7, {{3, "Slow.", {}}}}});
  OpinionRes res;
  res.read_image(bytes.data(), bytes.size(), "OPINION.RES");
  EXPECT_EQ(res[1].sub_opinion(1).cond, nullptr);
  EXPECT_EQ(res[1].sub_opinion(1).cond_count, 0);
  // Without items the fixture's condition word is already 0, so the image returns identical with
  // no patching.
  EXPECT_EQ(res.image(), bytes);
}

TEST(OpinionRes, ADamagedFileIsFatalNamingTheOpinion) {
  struct Case {
    const char* what;
    std::vector<OpinionSpec> opinions;
    const char* expected;
  };
  const std::string long_text(SubOpinionInfo::kTextSize, 'x');
  // Cases that put a sound opinion first check that the message names the damaged one. Codes 13
  // and 14 are each valid in one role: 13 as an operator, 14 as an operand.
  const std::vector<Case> cases = {
      {"no variants", {kCatalogue[0], {2, 1, 1, {}}}, "opinion 2: 0 variants"},
      {"operator code 14",
       {{1, 1, 1, {{1, "a", {{false, 14, 0}}}}}},
       "opinion 1: variant 1 has an unknown condition code 14"},
      {"operator code 0", {{1, 1, 1, {{1, "a", {{false, 0, 0}}}}}}, "unknown condition code 0"},
      {"operand code 13", {{1, 1, 1, {{1, "a", {{true, 13, 0}}}}}}, "unknown condition code 13"},
      {"operand code 101", {{1, 1, 1, {{1, "a", {{true, 101, 0}}}}}}, "unknown condition code 101"},
      {"unterminated text",
       {kCatalogue[0], {2, 1, 1, {{1, long_text, {{true, 14, 1}}}}}},
       "opinion 2: the text of variant 1"},
  };
  for (const Case& c : cases)
    EXPECT_NE(fatal_text(catalogue_image(c.opinions)).find(c.expected), std::string::npos) << c.what;

  // Counts the bytes cannot hold: a negative opinion count, a negative
  // variant count and a condition word without items.
  std::vector<u8> bytes = catalogue_image(kCatalogue);
  std::vector<u8> bad = bytes;
  // Two 0xFF bytes read as a signed 16-bit count give -1.
  bad[0] = 0xFF, bad[1] = 0xFF;
  EXPECT_NE(fatal_text(bad).find("opinion count -1"), std::string::npos);
  bad = bytes;
  // The variant count is the last byte of the 9-byte opinion record and is signed, so 0x80 reads
  // as -128.
  bad[2 + 8] = 0x80;
  EXPECT_NE(fatal_text(bad).find("opinion 1: -128 variants"), std::string::npos);
  bad = bytes;
  // Clears the item count, the last byte of the variant, while the condition word at +152 still
  // says that items follow.
  bad[2 + 9 + 156] = 0;
  EXPECT_NE(fatal_text(bad).find("opinion 1: 0 condition items of variant 1"), std::string::npos);

  // Every cut of the file stops inside it.
  for (size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(fatal_text(std::vector<u8>(bytes.begin(), bytes.begin() + long(n))).empty()) << n;
}

}  // namespace
