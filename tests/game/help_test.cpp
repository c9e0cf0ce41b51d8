// Hover help: the help file's entries, the rest timer over registered
// areas, the placement of the boxes and their colours on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "core/err.h"
#include "core/game_config.h"
#include "game/help.h"
#include "game_fixture.h"
#include "lib/content_build.h"
#include "lib/help_writer.h"
#include "support/test_support.h"
#include "ui/font_test_util.h"

namespace {

using kvtools::HelpSourceEntry;

void write_help_file(const std::vector<HelpSourceEntry>& entries) {
  kvtest::write_file("RESOURCE/HELP.RES", kvtools::write_help(entries));
}

// The help object, the configuration and the mouse as each test found them.
class HelpState {
 public:
  HelpState() : mode_(game_config.help_text_mode), cursor_h_(mouse_cursor.height) { reset(); }
  ~HelpState() {
    reset();
    game_config.help_text_mode = mode_;
    mouse_cursor.height = cursor_h_;
  }

 private:
  static void reset() {
    help.release();
    help = Help{};
    mouse.x = mouse.y = 0;
    mouse.left_down = mouse.right_down = 0;
  }
  u8 mode_;
  i32 cursor_h_;
};

class HelpFile : public uitest::FolderTest {
 protected:
  HelpState state_;
};

TEST_F(HelpFile, EntriesAreReadByCodeTitleAndText) {
  write_help_file({
      {"PopUpOk", "OK", "Accept and\nclose."},
      {"2nd", "Numbered   entry", "No code\vhere."},
      {"LongCodeWord rest", std::string(60, 'T'), "  many    blanks  "},
      {"Other", "Last", ""},
  });
  help.load("HELP.RES");
  ASSERT_TRUE(help.is_loaded());
  ASSERT_EQ(help.entry_count(), 4);
  const HelpEntry* ok = help.find_entry("PopUpOk");
  ASSERT_NE(ok, nullptr);
  EXPECT_STREQ(ok->title, "OK");
  EXPECT_STREQ(help.entry_text(*ok), "Accept and close.");  // the line end became a blank
  const HelpEntry& numbered = help.entry(1);
  EXPECT_STREQ(numbered.code, "");
  EXPECT_STREQ(numbered.title, "Numbered entry");
  EXPECT_STREQ(help.entry_text(numbered), "No code\nhere.");
  EXPECT_EQ(help.find_entry("2nd"), nullptr);
  EXPECT_EQ(help.find_entry(""), nullptr);
  EXPECT_EQ(help.find_entry("Missing"), nullptr);
  const HelpEntry* cut = help.find_entry("LongCode");  // codes are cut at 8
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(std::string(cut->title), std::string(60, 'T'));
  EXPECT_STREQ(help.entry_text(*cut), "many blanks ");  // the reader skips leading blanks
  EXPECT_STREQ(help.entry_text(*help.find_entry("Other")), "");

  help.load("OTHER.RES");  // loaded once: a second load reads nothing
  EXPECT_EQ(help.entry_count(), 4);
  help.release();
  EXPECT_FALSE(help.is_loaded());
  EXPECT_EQ(help.find_entry("PopUpOk"), nullptr);
}

TEST_F(HelpFile, TooManyEntriesOrNoFileIsFatal) {
  EXPECT_FATAL(help.load("HELP.RES"), "HELP.RES");
  std::vector<HelpSourceEntry> entries(600, HelpSourceEntry{"Code", "Title", "Text"});
  write_help_file(entries);
  help.load("HELP.RES");
  EXPECT_EQ(help.entry_count(), 600);
  help.release();
  entries.push_back({"Extra", "Title", "Text"});
  EXPECT_THROW(kvtools::write_help(entries), std::runtime_error);
  // A file made by hand past the writer's limit.
  std::string text;
  for (int i = 0; i < 601; ++i) text += "C\r\nT\r\nx~\r\n";
  text += '\x1A';
  kvtest::write_text("RESOURCE/HELP.RES", text);
  EXPECT_FATAL(help.load("HELP.RES"), "HELP.RES: more than 600 help entries");
}

TEST(HelpWriter, SourceRulesAndRefusals) {
  auto entries = kvtools::parse_help_source("A1\nTitle\nline one\nline two\\vafter~\n\n9x\nT2\n~\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "line one\nline two\vafter");
  EXPECT_EQ(entries[1].code_line, "9x");
  std::vector<unsigned char> bytes = kvtools::write_help(entries);
  std::string s(bytes.begin(), bytes.end());
  EXPECT_EQ(s, "A1\r\nTitle\r\nline one\r\nline two\vafter~\r\n9x\r\nT2\r\n~\r\n\x1A");
  EXPECT_THROW(kvtools::parse_help_source("A\nT\nno end\n"), std::runtime_error);
  EXPECT_THROW(kvtools::write_help(kvtools::parse_help_source("A\n" + std::string(61, 't') + "\nx~\n")),
               std::runtime_error);
  EXPECT_THROW(kvtools::write_help({{"A", "T", "a~b"}}), std::runtime_error);
}

// Frames of a panel registering one area while the mouse rests.
class HelpTimer : public ::testing::Test {
 protected:
  void SetUp() override { game_config.help_text_mode = 2; }
  // One frame at `now`: the area registers, the help decides, the
  // registration is cleared as the draw call does.
  bool frame(u32 now) {
    clock_.now = now;
    help.set_help_code(100, 100, 149, 119, "PopUpOk");
    bool shown = help.detect();
    help.help_code[0] = help.custom_title[0] = 0;
    return shown;
  }
  HelpState state_;
  uitest::TestClock clock_;
};

TEST_F(HelpTimer, TitleAfter200AndTextAfter800) {
  mouse.x = 120, mouse.y = 110;
  EXPECT_FALSE(frame(1000));  // the area is new: the timer starts
  EXPECT_FALSE(frame(1199));
  EXPECT_TRUE(frame(1250));
  EXPECT_EQ(help.stage, 1);
  mouse.x = 130;  // moving inside the same area keeps the timer
  EXPECT_TRUE(frame(1799));
  EXPECT_EQ(help.stage, 1);
  EXPECT_TRUE(frame(1800));
  EXPECT_EQ(help.stage, 2);

  game_config.help_text_mode = 1;
  EXPECT_TRUE(frame(5000));
  EXPECT_EQ(help.stage, 1);  // titles only
  game_config.help_text_mode = 0;
  EXPECT_FALSE(frame(6000));
}

TEST_F(HelpTimer, HeldButtonOrAnotherAreaRestarts) {
  mouse.x = 120, mouse.y = 110;
  frame(0);
  mouse.left_down = 1;
  for (u32 t = 100; t < 3000; t += 100) EXPECT_FALSE(frame(t)) << t;
  mouse.left_down = 0;
  EXPECT_FALSE(frame(3000));
  EXPECT_TRUE(frame(3200));
  // Another area restarts the rest.
  clock_.now = 3300;
  help.set_help_code(100, 100, 149, 120, "PopUpOk");
  EXPECT_FALSE(help.detect());
  // Outside any area nothing registers, and a still mouse lets the timer run
  // on with nothing to show.
  mouse.x = 10;
  EXPECT_FALSE(frame(3400));
  EXPECT_STREQ(help.help_code, "");
}

TEST_F(HelpTimer, TrianglesAndCustomTexts) {
  struct Case {
    i32 x, y;
    bool inside;
  } cases[] = {{0, 0, true}, {10, 0, true}, {5, 5, true}, {6, 6, false}, {-1, 0, false}, {0, 10, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    help.help_code[0] = 0;
    mouse.x = c.x, mouse.y = c.y;
    help.set_help_code(0, 0, 10, 0, "Tri", 0, 10);
    EXPECT_EQ(help.help_code[0] != 0, c.inside);
  }
  mouse.x = 1, mouse.y = 1;
  help.set_help_code(0, 0, 10, 0, "Tri", 0, 10);
  EXPECT_EQ(help.anchor_x, 5);
  EXPECT_EQ(help.anchor_y, 5);
  EXPECT_EQ(help.area[4], 0);
  EXPECT_EQ(help.area[5], 10);

  std::string long_title(100, 't'), long_text(500, 'x');
  help.set_help_text(0, 0, 9, 9, long_title.c_str(), long_text.c_str());
  EXPECT_STREQ(help.help_code, "");  // a custom text replaces the code
  EXPECT_EQ(std::string(help.custom_title), std::string(80, 't'));
  EXPECT_EQ(std::string(help.custom_text), std::string(400, 'x'));
  help.set_help_text(0, 0, 9, 9, "Title", nullptr);
  EXPECT_STREQ(help.custom_text, "");
  EXPECT_EQ(help.anchor_x, 4);
}

// The box drawn on the screen with the test font as both help fonts.
class HelpBox : public fonttest::FontSuite {
 protected:
  void SetUp() override {
    FontSuite::SetUp();
    load(font_verdana_10, "help_text_font", fonttest::kLayout, 1);
    load(font_verdana_10_bold, "help_title_font", fonttest::kLayout, 1);
    game_config.help_text_mode = 2;
    mouse_cursor.height = 20;
    write_help_file({{"Wide", "Title", "Some text for the box below the title."}});
    ::help.load("HELP.RES");
  }
  void TearDown() override {
    font_verdana_10.release();
    font_verdana_10_bold.release();
    FontSuite::TearDown();
  }
  // Rests the mouse at (x, y) over an area registered there for `ms`, then
  // draws the frame.
  void rest(i32 x, i32 y, u32 ms, int flags = 7) {
    mouse.x = x, mouse.y = y;
    clock_.now = 1000;
    ::help.set_help_code(i16(x - 2), i16(y - 2), i16(x + 2), i16(y + 2), "Wide");
    ::help.draw(flags);
    clock_.now = 1000 + ms;
    ::help.set_help_code(i16(x - 2), i16(y - 2), i16(x + 2), i16(y + 2), "Wide");
    view_2d.clear_batch();
    clear_screen(0xFF000000u);
    ::help.draw(flags);
  }
  HelpState state_;
  uitest::TestClock clock_;
};

TEST_F(HelpBox, PlacedBelowTheCursorOrAboveNearTheBottomAndShiftedLeft) {
  rest(100, 100, 900);
  const Help::Layout& l = ::help.last_layout();
  EXPECT_EQ(l.x, 100);
  EXPECT_EQ(l.title_y, 120);
  EXPECT_EQ(l.text_y, 120 + l.title_height);
  EXPECT_GT(l.text_height, 0);
  EXPECT_LE(l.width, 400);

  rest(100, 470, 900);
  EXPECT_EQ(l.title_y, 470 - l.title_height);
  EXPECT_EQ(l.text_y, l.title_y - l.text_height);

  rest(635, 100, 900);
  EXPECT_EQ(l.x + l.width - 1, 639);

  rest(100, 100, 300);  // the title alone
  EXPECT_EQ(l.text_height, 0);
  EXPECT_STREQ(::help.help_code, "");  // bit 2 cleared the registration
}

TEST_F(HelpBox, BackgroundColoursOnTheScreen) {
  rest(100, 100, 900);
  view_2d.render();
  const Help::Layout& l = ::help.last_layout();
  std::vector<u32> s = screen();
  // The right margins hold no ink: the box colours at alpha 204 over black.
  u32 title = at(s, l.x + l.width - 2, l.title_y + 1);
  u32 text = at(s, l.x + l.width - 2, l.text_y + 1);
  auto near = [](u32 v, int want) {
    int r = int(v >> 16 & 255), g = int(v >> 8 & 255), b = int(v & 255);
    return std::abs(r - want) <= 2 && std::abs(g - want) <= 2 && std::abs(b - want) <= 2;
  };
  EXPECT_TRUE(near(title, 102 * 204 / 255)) << std::hex << title;
  EXPECT_TRUE(near(text, 204 * 204 / 255)) << std::hex << text;

  // With bit 0 only 7 draws.
  rest(100, 100, 900, 3);
  view_2d.render();
  EXPECT_EQ(at(screen(), l.x + l.width - 2, l.title_y + 1), 0u);
}

}  // namespace

namespace {

// The demo help file has an entry for every code the toolkit's widgets
// register, a line break, an entry without a code and a text that wraps.
TEST_F(HelpFile, DemoFileCoversTheWidgetsCodes) {
  std::string source = kvtools::read_text_file(gametest::source_dir() / "content/RESOURCE/HELP.RES.help");
  write_help_file(kvtools::parse_help_source(source));
  help.load("HELP.RES");
  for (const char* code : {"PopUpOk", "PopUpCan", "okD", "cancelD"}) EXPECT_NE(help.find_entry(code), nullptr) << code;
  bool line_break = false, no_code = false, long_text = false;
  for (i32 i = 0; i < help.entry_count(); ++i) {
    std::string text = help.entry_text(help.entry(i));
    line_break |= text.find('\n') != std::string::npos;
    no_code |= help.entry(i).code[0] == 0;
    long_text |= text.size() > 200;
  }
  EXPECT_TRUE(line_break && no_code && long_text);
}

}  // namespace
