// The filling of tutorial step texts from campaign variables: only "%s" and
// "%d" are filled, each from an argument of its kind, everything else is
// written as it stands, and the result never passes its record.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "play/panels/bars/tutor_step_text.h"
#include "play/script/campaign_vars.h"
#include "play/script/tutorial.h"

namespace {

using Arg = TutorStepArg;

std::string filled(const char* format, std::vector<Arg> args, size_t size = TutorialStep::kTextSize) {
  std::vector<char> out(size, 'X');
  const size_t n = tutor_fill_text(out.data(), size, format, args);
  EXPECT_EQ(std::strlen(out.data()), n) << format;
  return out.data();
}

TEST(TutorStepText, FillsItsOwnConversionsAndWritesTheRestAsItStands) {
  struct Case {
    const char* format;
    std::vector<Arg> args;
    const char* want;
  } cases[] = {
      {"Book %s now.", {Arg::of_text("Trio Bellini")}, "Book Trio Bellini now."},
      {"At %d hours %02d minutes", {Arg::of_number(20), Arg::of_number(5)}, "At 20 hours 05 minutes"},
      {"[%4d|%03d|%02d]", {Arg::of_number(7), Arg::of_number(-5), Arg::of_number(123)}, "[   7|-05|123]"},
      {"%d", {Arg::of_number(-2147483647 - 1)}, "-2147483648"},
      // Conversions that are not ours, and a bare "%" at the end.
      {"%n%x%p %5s %ld 100%", {Arg::of_number(1)}, "%n%x%p %5s %ld 100%"},
      {"%%d and %%s", {Arg::of_number(3), Arg::of_text("t")}, "%%d and %%s"},
      // More conversions than arguments, and arguments of the other kind.
      {"%s%s%s", {Arg::of_text("A")}, "A%s%s"},
      {"%d then %s", {Arg::of_text("name")}, "%d then name"},
      {"%s then %d", {Arg::of_number(4)}, "%s then 4"},
      // An argument's own "%" is never read as a conversion.
      {"%s %d", {Arg::of_text("%d%n"), Arg::of_number(9)}, "%d%n 9"},
      {"", {Arg::of_text("unused")}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(filled(c.format, c.args), c.want) << c.format;
}

TEST(TutorStepText, NeverWritesPastItsRecord) {
  // A 1,600-byte text into the 1,500-byte record: 1,499 bytes and the zero.
  const std::string text(1600, 'a');
  EXPECT_EQ(filled(text.c_str(), {}).size(), 1499u);
  // A long argument, a huge width and a width past the digits' room.
  const std::string name(2000, 'n');
  EXPECT_EQ(filled("x%s", {Arg::of_text(name.c_str())}).size(), 1499u);
  EXPECT_EQ(filled("%0999999999999999999999d", {Arg::of_number(1)}).size(), 1499u);
  EXPECT_EQ(filled("%s!", {Arg::of_text("abcdef")}, 4), "abc");
  EXPECT_EQ(filled("%d", {Arg::of_number(12345)}, 1), "");
  // In place: the step's own text is the format.
  TutorialStep step{};
  std::memset(step.text, 'q', sizeof step.text);  // no terminator at all
  const Arg arg = Arg::of_text("z");
  tutor_fill_step(step, {&arg, 1});
  EXPECT_EQ(std::strlen(step.text), size_t(TutorialStep::kTextSize - 1));
  std::strcpy(step.text, "Choose %s %s.");
  const Arg names[2] = {Arg::of_text("Arno"), Arg::of_text("Tollan")};
  tutor_fill_step(step, names);
  EXPECT_STREQ(step.text, "Choose Arno Tollan.");
}

TEST(TutorStepText, CampaignVariablesReadStrictly) {
  struct Case {
    const char* text;
    i32 want;
    bool valid;
  } cases[] = {{"600", 600, true},
               {"-30", -30, true},
               {"+5", 5, true},
               {"0", 0, true},
               {"", 0, false},
               {"12abc", 0, false},
               {" 5", 0, false},
               {"-", 0, false},
               {"2147483647", 2147483647, true},
               {"2147483648", 0, false},
               {"99999999999", 0, false},
               {"-2147483648", -2147483647 - 1, true}};
  for (const Case& c : cases) {
    bool valid = !c.valid;
    EXPECT_EQ(tutor_decimal(c.text, &valid), c.want) << c.text;
    EXPECT_EQ(valid, c.valid) << c.text;
  }
  for (const char* name : {"Tut7StartTime", "Tut7EndTime", "Tut7Performer", "Tut10Supplier"})
    while (campaign_vars.find(name)) campaign_vars.del_value(name);
  campaign_vars.add_value("Tut7StartTime", 1, "1230");
  campaign_vars.add_value("Tut10Supplier", 3, "FS01");
  // Names without regard to case; a missing one reads empty and 0.
  EXPECT_EQ(tutor_var_number("TUT7STARTTIME"), 1230);
  bool valid = true;
  EXPECT_EQ(tutor_var_number("Tut7EndTime", &valid), 0);
  EXPECT_FALSE(valid);
  EXPECT_STREQ(tutor_var_text("Tut7Performer"), "");
  // Codes compare exactly; an empty text matches no record.
  EXPECT_TRUE(tutor_code_is("FS01", tutor_var_text("tut10supplier")));
  EXPECT_FALSE(tutor_code_is("fs01", tutor_var_text("Tut10Supplier")));
  EXPECT_FALSE(tutor_code_is("", tutor_var_text("Tut7Performer")));
  EXPECT_FALSE(tutor_code_is(nullptr, "FS01"));
  campaign_vars.del_value("Tut7StartTime");
  campaign_vars.del_value("Tut10Supplier");
}

}  // namespace
