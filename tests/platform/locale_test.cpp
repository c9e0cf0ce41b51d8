/*
 * Checks how a locale name selects a code page, and how the settings in force decide lead bytes
 * and case mapping. The settings outlast a call, so each test resets them.
 */
#include <gtest/gtest.h>

#include "platform/locale.h"

TEST(Locale, NamesAndCodePages) {
  struct Case {
    const char* name;
    bool accepted;
    u32 code_page;
  } cases[] = {
      {"English", true, 1252},
      {"german_Germany", true, 1252},
      {"Japanese_Japan.932", true, 932},
      {"chs", true, 936},
      {".949", true, 949},
      {"C", true, 0},
      {"Russian.1251", true, 1251},
      {"Klingon", false, 0},
      {".99999", false, 0},
      {"English.12x", false, 0},
      {"", false, 0},
      {"Englishman", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a code page that was never written shows up.
    u32 cp = 12345;
    EXPECT_EQ(plat::select_locale(c.name, cp), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(cp, c.code_page) << c.name;
    }
  }
  plat::reset_locale();
}

TEST(Locale, LeadBytesAndCaseMapping) {
  ASSERT_TRUE(plat::set_multibyte_code_page(932));
  EXPECT_TRUE(plat::is_lead_byte(0x81));
  EXPECT_TRUE(plat::is_lead_byte(0xFC));
  // 0xA0 lies between the two lead byte ranges, 81 to 9F and E0 to FC.
  EXPECT_FALSE(plat::is_lead_byte(0xA0));
  EXPECT_FALSE(plat::set_multibyte_code_page(4242));
  // The refused page left 932 in force.
  EXPECT_EQ(plat::multibyte_code_page(), 932u);
  ASSERT_TRUE(plat::set_multibyte_code_page(1252));
  EXPECT_FALSE(plat::is_lead_byte(0x81));

  EXPECT_EQ(plat::locale_to_upper(0xE9), 0xE9u);  // no Western locale selected yet
  u32 cp;
  ASSERT_TRUE(plat::select_locale("French", cp));
  EXPECT_EQ(plat::locale_to_upper(0xE9), 0xC9u);
  EXPECT_EQ(plat::locale_to_lower(0xD7), 0xD7u);  // the multiplication sign
  // This pair is not 0x20 apart like the one above.
  EXPECT_EQ(plat::locale_to_upper(0xFF), 0x9Fu);
  EXPECT_EQ(plat::locale_to_upper('q'), u32('Q'));
  plat::reset_locale();
  EXPECT_EQ(plat::multibyte_code_page(), 0u);
}
