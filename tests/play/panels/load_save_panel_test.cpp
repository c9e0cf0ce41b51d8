// The load and save panel on the program brought up at its title: real
// saves written into the program's save folder (with a small section table
// of the clock, the speeds and the economy, so that a load shows what it
// read), the panel drawn into the offscreen frame and read back, and the
// player's clicks, wheel and keys fed as input frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "core/date.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "core/screen_mode.h"
#include "core/seams/options_menu_seam.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "lib/image_writers.h"
#include "platform/file_io.h"
#include "platform/input/dik.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/music_volume_steps.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/save/save_sections.h"
#include "support/back_buffer_pixel.h"
#include "support/recording_seams.h"
#include "support/silent_seams.h"
#include "support/test_support.h"
#include "support/world_checksum.h"
#include "ui/font_2d.h"
#include "ui/pop_up_win.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/firm/group.h"

namespace {

using panelstest::PanelsTest;
using G = GameOptionMenu;
using SaveScreenPanel = CityScreenPanel;

// The write functions end in a comma expression that gives true whatever the call before it did,
// so a write here can't be refused, while the read functions pass on the object's own result.
// SetUp puts this table in and TearDown takes it out.
const SaveSection kPanelSections[] = {
    {1, "game clock", [](ByteWriter& w) { return (game_clock.write(w), true); },
     [](ByteReader& r) { return game_clock.read(r); }},
    {2, "game speed, frame times and random seeds", [](ByteWriter& w) { return (sys.write(w), true); },
     [](ByteReader& r) { return sys.read(r); }},
    {3, "economy index", [](ByteWriter& w) { return (economy.write(w), true); },
     [](ByteReader& r) { return economy.read(r); }},
};

// Kept at file scope so that the captureless lambda installed in SetUp can advance it and a test
// can set it. A file time counts units of 100 nanoseconds, so a step of 10000000 is one second.
u64 panel_save_time = 0;

// Stands in for the script seam in the test that puts the pause menu over the panel. The rest of
// its behaviour is inherited from SilentScriptSeam.
class TutorialRunning : public SilentScriptSeam {
 public:
  bool tutorial_running() override { return true; }
};

// Brings the program to a known start for each test: an empty save folder, the small section
// table, a time source under the test's control, the title shown and the pause menu hidden. Tests
// then open a page, run a frame so that its controls can react, and feed input through the helpers
// below.
class LoadSavePanelTest : public PanelsTest {
 protected:
  // The base fixture may skip the test, and then nothing here has been stored or replaced.
  // TearDown checks IsSkipped() too, so it does not write back values that were never taken.
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    config_ = game_config;
    running_ = sys.running, speed_ = sys.speed, last_ms_ = sys.last_ms;
    clear_saves();
    // A fixed start makes the order of the saves repeatable. The source adds a second before it
    // returns, so a save written later has a later time even when both are written within the same
    // real instant, and the newest-first order can be checked exactly.
    panel_save_time = 0x01C3D0E8C6F6C000ull;
    plat::set_file_time_source([] { return panel_save_time += 10000000; });
    set_save_sections(kPanelSections);
    game_file_array.scan(GameFileArray::kFolder, false);
    if (!main_menu.is_visible()) main_menu.show();
    if (option_menu.is_visible()) option_menu.hide();
    // A fixed base for the program's millisecond clock; the texture test adds its waiting time to
    // it.
    sys.last_ms = 1000000;
  }
  // Undoes SetUp in an order that matters. The panels close first, because closing in play can set
  // the clock running again, and the kept settings and clock values are written back after that.
  // The save folder is emptied before the scan, so the array does not carry this test's files into
  // the next one.
  void TearDown() override {
    if (!IsSkipped()) {
      if (game_option_menu.is_open()) game_option_menu.close();
      if (option_menu.is_visible()) option_menu.hide();
      set_save_sections({});
      plat::set_file_time_source({});
      clear_saves();
      game_file_array.scan(GameFileArray::kFolder, false);
      if (world_replaced_) {
        // A load of the small table leaves a world of its three sections:
        // the title's own comes back.
        game.deinit_ingame_data();
        game.new_game();
        sys.set_view_mode(3, 1);
      }
      // Comes after the panels are closed and after any new game is made, so whatever those steps
      // did to the settings, the speed or the running flag is replaced by the values SetUp kept.
      game_config = config_;
      sys.running = running_, sys.speed = speed_, sys.last_ms = last_ms_;
      main_menu.load_bitmaps();
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  // The program's folder names may hold backslashes, which std::filesystem takes as ordinary
  // characters on systems other than Windows, so they become forward slashes here and in host().
  static std::string saves_dir() {
    std::string p = std::string(save_folder) + "SAVE/";
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  // Gives the path on disk of a name relative to the save folder. Tests use names such as
  // "SAVE/KV0000.SAV" here, but "SAVE\\KV0000.SAV" when they talk to game_file_array.
  static std::string host(const std::string& name) {
    std::string p = std::string(save_folder) + name;
    for (char& c : p)
      if (c == '\\') c = '/';
    return p;
  }
  // Removes the folder with all it holds and makes it again, so it exists and is empty afterwards
  // even if it was missing before. The test of a full set of numbers relies on that when it checks
  // that nothing was written.
  static void clear_saves() {
    std::filesystem::remove_all(saves_dir());
    std::filesystem::create_directories(saves_dir());
  }
  // Adds the name to the array, then writes the file through that entry. EXPECT is used because an
  // ASSERT can't stand in a function that returns a value, so the entry number is returned even
  // after a failed write. Tests call rescan() after this and before opening a page; the number
  // should not be kept across that scan.
  static i32 save_as(const char* name, const char* description) {
    const i32 recno = game_file_array.add(name);
    EXPECT_TRUE(game_file_array[recno]->save(description)) << game_file_array.error_text();
    return recno;
  }
  static void rescan() { game_file_array.scan(".\\", true); }
  // In play: the title hidden, the city view shown, the clock running.
  static void enter_play() {
    main_menu.hide();
    sys.running = 1;
    sys.speed = 1;
    // Selects the city view after the title is hidden. The panel takes its position and its
    // treatment of the clock from whether the title is visible, so the order of hide() and
    // open_page() in a test decides which behaviour is seen.
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    // The main loop, which counts a held frame down, does not run here.
    present_hold = 0;
  }
  // The page is chosen before the window opens. It may also be called while the window is open, as
  // the test of both pages does when it goes from loading to saving.
  static void open_page(i32 page) {
    game_option_menu.select_page(page);
    game_option_menu.open();
  }

  // One frame: the panel's three passes, then the city view's input chain.
  void frame() {
    // Drawing comes before input because controls react once they have been drawn. For the same
    // reason a test calls frame() between open_page() and its first click. The passes go through
    // panels_api() as bits 1, 2 and 4.
    panelstest::draw_frame([] {
      panelstest::draw_menus();
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(SaveScreenPanel::game_option_menu, PanelStage::draw, layer);
    });
    city_view.detect();
  }
  // Runs whole frames through the callback, so when it returns the panel has drawn and handled the
  // click, and its state can be checked at once.
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void double_click(i32 x, i32 y) {
    panelstest::double_click_frames(input, x, y, [this] { frame(); });
  }
  // Aims four pixels inside the top left corner. The position is worked out before the first frame
  // of the click runs, so the button must already stand where it will be clicked.
  void click_button(const Button2D& b) { click(b.x1 + 4, b.y1 + 4); }
  // The middle of visible row k.
  i32 row_x() const { return game_option_menu.x1 + 300; }
  // Row 0 has its middle 51 pixels below the panel's top and the following rows are kRowHeight
  // apart. k counts from the top of the visible part, not from the start of the list: with the
  // list scrolled down by one, k = 12 is rows[13].
  i32 row_y(int k) const { return game_option_menu.y1 + 51 + G::kRowHeight * k; }
  // The key is down for one frame and up for the next. Without the frame after the release,
  // pressing the same key twice in a row could look like one long press.
  void key(u32 code, u16 modifiers = 0) {
    input.key(code, modifiers);
    frame();
    input.key_up(code);
    frame();
  }
  // Typed as the player types: letters, with Shift for capitals, and spaces.
  void type(const char* text) {
    // DirectInput key codes follow the layout of the keyboard, not the alphabet, so a code can't
    // be reached by adding to dik::A and needs this table.
    static constexpr u8 kLetters[26] = {dik::A, dik::B, dik::C, dik::D, dik::E, dik::F, dik::G, dik::H, dik::I,
                                        dik::J, dik::K, dik::L, dik::M, dik::N, dik::O, dik::P, dik::Q, dik::R,
                                        dik::S, dik::T, dik::U, dik::V, dik::W, dik::X, dik::Y, dik::Z};
    // Takes letters and spaces and nothing else: any other character would index outside the
    // table, for example '4' - 'a' is -45. A digit is sent with key(), as the hotkey test does
    // with dik::N4.
    for (const char* c = text; *c; ++c) {
      if (*c == ' ')
        key(dik::SPACE);
      else if (*c >= 'A' && *c <= 'Z')
        key(kLetters[*c - 'A'], key_mod::kLeftShift);
      else
        key(kLetters[*c - 'a']);
    }
  }
  // Gives the list as text so that its order and content can be compared in one step. A row that
  // creates a save reads "<new>", and a save row whose file entry can no longer be found reads
  // "<gone>" instead of being followed through a null pointer.
  std::vector<std::string> row_names() const {
    std::vector<std::string> names;
    for (const auto& row : game_option_menu.rows) {
      const GameFile* f = G::row_save(*row);
      names.push_back(row->kind == SaveRow::kNewSave ? "<new>" : f ? f->name : "<gone>");
    }
    return names;
  }

  widgettest::InputFrames input;
  // Set before a load is tried, not after it, so that TearDown makes a new game even if an
  // assertion ends the test right after the world was replaced.
  bool world_replaced_ = false;

 private:
  GameConfig config_{};
  u8 running_ = 0;
  i16 speed_ = 0;
  u32 last_ms_ = 0;
};

// ---- the list -------------------------------------------------------------------

TEST_F(LoadSavePanelTest, BothPagesTextsReadInsideTheirBoxes) {
  save_as("SAVE\\KV0000.SAV", "A saved game of a long description that runs on");
  rescan();
  for (i32 page : {i32(G::load_page), i32(G::save_page)}) {
    open_page(page);
    frame();
    panelstest::expect_texts_read("page " + std::to_string(page));
  }
}

// Saves are written oldest first and expected in reverse. KVAUTO is left out in all its forms: the
// save itself, its copy with the ending AUT and a lower-case name. The value -1 in selected means
// no row, while rows themselves count from 1.
TEST_F(LoadSavePanelTest, SaveListLeavesOutTheRestartPointsAndPutsTheNewestFirst) {
  save_as("SAVE\\QUICKSAV.SAV", "Quick");
  save_as("SAVE\\KVAUTO.SAV", "Automatic");
  std::filesystem::copy_file(host("SAVE/KVAUTO.SAV"), host("SAVE/KVAUTO.AUT"));
  save_as("SAVE\\KV0000.SAV", "Numbered");
  rescan();
  // Added after the scan and by name alone, so the array holds this spelling without a file of
  // that spelling being written.
  game_file_array.add("SAVE\\kvauto.sav");  // the automatic save whatever its case

  open_page(G::load_page);
  EXPECT_EQ(row_names(), (std::vector<std::string>{"SAVE\\KV0000.SAV", "SAVE\\QUICKSAV.SAV"}));
  EXPECT_EQ(game_option_menu.selected, -1);
  game_option_menu.select_page(G::save_page);
  EXPECT_EQ(row_names(), (std::vector<std::string>{"<new>", "SAVE\\KV0000.SAV", "SAVE\\QUICKSAV.SAV"}));

  // The quick save refreshes an open list, leaving nothing selected.
  save_as("SAVE\\QUICKSAV.SAV", "Quick again");
  // The second write gives the quick save a later time than KV0000, so the two change places in
  // the refreshed list.
  rescan();
  panel_seam().select_save_in_options(game_file_array.search_recno("SAVE\\QUICKSAV.SAV"));
  EXPECT_EQ(row_names(), (std::vector<std::string>{"<new>", "SAVE\\QUICKSAV.SAV", "SAVE\\KV0000.SAV"}));
  EXPECT_EQ(game_option_menu.selected, -1);
}

TEST_F(LoadSavePanelTest, SaveListScrollsFourteenRowsAndTheWheelTurnsItAnywhereOverThePanel) {
  for (int i = 0; i < 14; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SAVE\\KV%04d.SAV", i);
    save_as(name, name);
  }
  rescan();
  open_page(G::load_page);
  ASSERT_EQ(game_option_menu.rows.size(), 14u);
  // Thirteen of the 14 rows fit, and positions count from 1, so the bar has 14 - 13 + 1 = 2 of
  // them. Position 2 gives first_visible() = 1, as that index counts from 0.
  EXPECT_EQ(game_option_menu.scroll_bar.max_pos(), 2);
  EXPECT_EQ(game_option_menu.visible_count(), 13);
  EXPECT_TRUE(panels_api().takes_wheel(WheelPanel::load_save_options));

  frame();                                                          // drawn once, so the bar reacts
  input.move(game_option_menu.x1 + 60, game_option_menu.y1 + 300);  // over the details, far from the bar
  // One notch of a mouse wheel is 120, and a negative value turns it toward the player, which
  // moves the list down by one row.
  input.wheel(-120);
  frame();
  EXPECT_EQ(game_option_menu.scroll_bar.pos, 2);
  EXPECT_EQ(game_option_menu.first_visible(), 1);
  EXPECT_EQ(game_option_menu.visible_count(), 13);
  // Clicking the last visible row selects the 14th save, the oldest.
  click(row_x(), row_y(12));
  // Visible row 12 in a list that starts at index 1 is rows[13]. KV0013 was written last and
  // stands first, so the last index holds KV0000.
  ASSERT_NE(game_option_menu.selected_save(), nullptr);
  EXPECT_STREQ(game_option_menu.selected_save()->name, "SAVE\\KV0000.SAV");

  // A selection made by the list's builder scrolls it into view.
  game_option_menu.build_list(i16(game_file_array.search_recno("SAVE\\KV0001.SAV")));
  // Counted from 1 with the newest first, KV0013 is row 1 and KV0001 is row 13.
  EXPECT_EQ(game_option_menu.selected, 13);
  EXPECT_EQ(game_option_menu.scroll_bar.pos, 2);
  game_option_menu.close();
  EXPECT_FALSE(panels_api().takes_wheel(WheelPanel::load_save_options));
}

// The entries are added by name with no files behind them, since this test looks at the bar and
// not at what the saves hold. Each state is recognised by the colour of a pixel in the middle of
// the thumb.
TEST_F(LoadSavePanelTest, SaveListScrollBarThumbShowsHoverAndDragAndShortThumbsInTwoPieces) {
  constexpr u32 kIdle = 0x96AFD7, kHover = 0xBED2F5, kDragged = 0x6482BE;  // "vb_ct_up", "_hl", "_dn"
  for (int i = 0; i < 14; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SAVE\\KV%04d.SAV", i);
    game_file_array.add(name);
  }
  enter_play();
  open_page(G::load_page);
  const ScrollBar2D& bar = game_option_menu.scroll_bar;
  const i32 cx = bar.x1 + 5;
  // In play the panel's corner is at (8, 32), so the pointer at (0, 0) is outside it and the thumb
  // is seen at rest.
  input.move(0, 0);
  frame();
  const i32 mid = (bar.thumb_top() + bar.thumb_bottom()) / 2;
  // Makes sure the thumb is tall enough to be drawn in one piece, so that its middle is a fair
  // place to read the colour.
  ASSERT_GE(bar.thumb_bottom() - bar.thumb_top(), 18);
  EXPECT_EQ(kvtest::back_buffer_pixel(cx, mid), kIdle);
  input.move(cx, bar.y2 - 2);  // over the track, below the thumb
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(cx, mid), kHover);
  input.press(cx, mid);
  frame();
  input.move(bar.x2 + 60, mid);  // dragged off the bar, still held
  frame();
  // The middle is worked out again because the thumb may have moved with the drag. The pointer is
  // off the bar, so the colour shows that holding the button counts, not the pointer's place.
  EXPECT_EQ(kvtest::back_buffer_pixel(cx, (bar.thumb_top() + bar.thumb_bottom()) / 2), kDragged);
  input.release(bar.x2 + 60, mid);
  frame();

  // Three hundred rows: a thumb shorter than 18 pixels stands as its top
  // and bottom about its midpoint, the top reaching above the thumb.
  game_option_menu.close();
  for (int i = 14; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SAVE\\KV%04d.SAV", i);
    game_file_array.add(name);
  }
  open_page(G::load_page);
  // About the middle of the list, so the thumb is clear of both ends of the track and its top
  // piece has room to stand above the thumb's own rectangle.
  game_option_menu.scroll_bar.set_pos(150);
  input.move(0, 0);
  frame();
  const i16 t = bar.thumb_top(), b = bar.thumb_bottom();
  // The pixel read next lies two above the thumb's top. It can have the thumb's colour if the
  // pieces are set about the midpoint, but not if drawing is kept to the thumb's own short
  // rectangle.
  ASSERT_LT(b - t, 14);
  EXPECT_EQ(kvtest::back_buffer_pixel(cx, t - 2), kIdle) << t << " " << b;
}

TEST_F(LoadSavePanelTest, SaveListShowsThePictureOfTheSelectedSaveAndDeletesIt) {
  const i32 entry = save_as("SAVE\\KV0003.SAV", "Harbour picture");
  // The folder and the ending are dropped from the name: "SAVE\\KV0003.SAV" becomes "KV0003".
  EXPECT_EQ(G::picture_texture_name(*game_file_array[entry]), "KV0003");
  std::vector<u8> pixels(128 * 128 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4)
    pixels[i] = 200, pixels[i + 1] = 40, pixels[i + 2] = 160, pixels[i + 3] = 255;
  // The picture lies beside the save under the same name with the ending BMP. It is a single
  // colour, red 200, green 40 and blue 160, which reads back as 0xC828A0.
  kvtest::write_file(host("SAVE/KV0003.BMP"), kvtools::encode_bmp(128, 128, pixels.data()));
  rescan();

  enter_play();
  open_page(G::load_page);
  frame();
  click(row_x(), row_y(0));
  ASSERT_EQ(game_option_menu.selected, 1);
  ASSERT_NE(game_option_menu.picture, nullptr);
  EXPECT_TRUE(game_option_menu.delete_button.visible);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_LOAD_SAVE_FRAMES", 1024, 768);
  const i16 x = game_option_menu.x1, y = game_option_menu.y1;
  // This point and the next are opposite corners of the picture's area: columns 30 to 157 are 128
  // wide and rows 100 to 195 are 96 high. With one colour all over, the checks tell where the
  // picture lies, not how it was scaled or cut.
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 30, y + 100), 0xC828A0u);
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 157, y + 195), 0xC828A0u);
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 25, y + 95), 0xFFFFFFu);  // the white frame around it

  // Delete asks, and OK takes the save and its picture away.
  click_button(game_option_menu.delete_button);
  ASSERT_TRUE(game_option_menu.confirm.is_open());
  EXPECT_STREQ(game_option_menu.confirm.text, txt_gameop.text_gmoptiin_31());
  // OK removes both files, clears the selection and hides the button, but leaves the window open
  // on a list that is now empty.
  click_button(game_option_menu.confirm.ok_button);
  EXPECT_FALSE(std::filesystem::exists(host("SAVE/KV0003.SAV")));
  EXPECT_FALSE(std::filesystem::exists(host("SAVE/KV0003.BMP")));
  EXPECT_EQ(game_option_menu.selected, -1);
  EXPECT_FALSE(game_option_menu.delete_button.visible);
  EXPECT_TRUE(game_option_menu.is_open());
  EXPECT_TRUE(game_option_menu.rows.empty());
}

TEST_F(LoadSavePanelTest, SaveListDetailsTexts) {
  struct TimeCase {
    float minute;
    std::string text;
  };
  const std::string am = txt_basic.text_ampm_1(), pm = txt_basic.text_ampm_2();
  // 780 minutes is hour 13 and reads 01:00 with the afternoon mark, while 750 keeps its hour 12.
  // Minute 5 reads 00:05, not 12:05. 1440, one past the day's last minute, reads 00:00 and still
  // has the afternoon mark. Odd values are tried below because converting a NaN or a float too
  // large for the integer type is undefined in C++, so they must be caught before the conversion.
  const TimeCase times[] = {{5, "00:05" + am},   {750, "12:30" + pm},  {780, "01:00" + pm},
                            {719, "11:59" + am}, {1439, "11:59" + pm}, {1440, "00:00" + pm}};
  for (const TimeCase& c : times) EXPECT_EQ(G::game_time_text(c.minute), c.text) << c.minute;
  // A minute no clock shows (never read from a header) reads as minute 0.
  for (float odd : {std::nanf(""), 3e9f, -5.0f}) EXPECT_EQ(G::game_time_text(odd), G::game_time_text(0)) << odd;

  GameFile f;
  EXPECT_EQ(G::chapter_text(f), txt_gameop.text_gmoptiin_41());
  f.campaign = 2;
  f.campaign_stage = 3;
  EXPECT_EQ(G::chapter_text(f), txt_gameop.text_gmoptiin_40(2, 3));
  // Campaign 0, a game outside any campaign, gives 2; campaign 1 gives 3 and campaign 2 gives 4.
  for (u8 campaign : {0, 1, 2}) EXPECT_EQ(G::load_kind(campaign), campaign == 0 ? 2 : campaign + 2);

  // The description wraps inside its box, black on the panel.
  save_as("SAVE\\KV0000.SAV", "A long description that has to wrap over several lines of the box");
  rescan();
  open_page(G::load_page);
  frame();
  click(row_x(), row_y(0));
  frame();
  const i16 x = game_option_menu.x1, y = game_option_menu.y1;
  // Counts black pixels in the description's box and in a narrow strip just to its right. More
  // than 50 inside shows that the text was drawn at all; a single one in the strip would mean that
  // a line ran on instead of wrapping.
  int inside = 0, right_of = 0;
  for (int py = y + 40; py <= y + 88; ++py) {
    for (int px = x + 16; px <= x + 184; ++px) inside += kvtest::back_buffer_pixel(px, py) == 0;
    for (int px = x + 186; px <= x + 190; ++px) right_of += kvtest::back_buffer_pixel(px, py) == 0;
  }
  EXPECT_GT(inside, 50);
  EXPECT_EQ(right_of, 0);
}

// The detail pane's two dates read whole at 1024 x 768: the long form while
// the line fits its band, else the short one, never cut with dots, and
// no ink past the band's right edge.
TEST_F(LoadSavePanelTest, SaveListDetailsShowWholeDates) {
  struct Case {
    i32 year, month, day;
    float minute;
    u64 unix_saved;  // the time the save was written
    bool long_form;  // the game date's line fits in the long form
  };
  // 484 minutes is 8 hours and 4 minutes. The second case pairs a long month name with a two-digit
  // day, so its line is too wide for the long form and the short one is expected. Both times of
  // saving are days away from a change of year, so the time zone of the machine can't alter the
  // year looked for below.
  const Case cases[] = {
      {2009, 5, 1, 484, 1241140000, true},     // May 1, 2009 08:04AM; saved May 2009
      {2026, 9, 28, 1439, 1798492000, false},  // September 28, 2026 11:59PM; saved December 2026
  };
  const u32 day_kept = game_clock.day;
  const float minute_kept = game_clock.minute;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    game_clock.day = u32(Date::julian(c.year, c.month, c.day));
    game_clock.minute = c.minute;
    clear_saves();
    // Turns seconds since 1970 into a file time: 11644473600 seconds lie between the start of 1601
    // and the start of 1970, and there are 10000000 units in a second. The source adds one more
    // second before the save receives it.
    panel_save_time = (c.unix_saved + 11644473600ull) * 10000000ull;
    save_as("SAVE\\KV0000.SAV", "Dated");
    rescan();
    open_page(G::load_page);
    frame();
    click(row_x(), row_y(0));
    // Lines are kept for just the one frame drawn after the click, which shows the details of the
    // selected save.
    keep_drawn_lines = true;
    frame();
    keep_drawn_lines = false;
    const GameFile* f = G::row_save(*game_option_menu.rows[0]);
    ASSERT_NE(f, nullptr);
    const i16 x = game_option_menu.x1, y = game_option_menu.y1;
    // Each band's lines: none cut, all inside the band.
    auto band = [&](i32 top, i32 bottom) {
      // Picks the drawn lines that belong to one band: up to 4 pixels above or below it, and
      // starting between x + 30 and x + 189, which keeps out the list to the right. Their texts
      // are joined with a space, so a date and time drawn separately compare like one line.
      std::string text;
      for (const DrawnLine& l : panelstest::drawn_texts())
        if (l.y1 >= y + top - 4 && l.y2 <= y + bottom + 4 && l.x1 >= x + 30 && l.x1 < x + 190) {
          EXPECT_FALSE(l.cut) << l.text;
          EXPECT_LE(l.x2, x + 188) << l.text;
          text += (text.empty() ? "" : " ") + l.text;
        }
      // Ink ends inside the band, before the pane's dividing line.
      int past = 0;
      for (i32 py = y + top; py <= y + bottom; ++py)
        for (i32 px = x + 189; px <= x + 190; ++px) {
          // Adds up the three colour channels and counts a pixel as ink when the sum is above 600:
          // white gives 765 and is counted, while 0xC8C8C8 gives exactly 600 and is not. This
          // catches glyphs that reach past the width reported for their line.
          const u32 p = kvtest::back_buffer_pixel(px, py);
          past += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 3 * 200;
        }
      EXPECT_EQ(past, 0) << text;
      return text;
    };
    const std::string game_line = band(270, 286), saved_line = band(318, 334);
    const std::string game_date = date.date_text(i32(f->day), c.long_form, 0);
    EXPECT_EQ(game_line, game_date + " " + G::game_time_text(f->minute));
    const i32 saved_day = Date::from_file_time(f->save_time);
    // The year alone is looked for because the saved date may be in either form. The day comes
    // from save_time, but the time of day below comes from local_save_time, the one in the
    // player's time zone.
    EXPECT_NE(saved_line.find(std::to_string(Date::get_year(saved_day))), std::string::npos) << saved_line;
    char clock[64];
    Date::time_text(clock, sizeof clock, float(Date::file_time_minutes(f->local_save_time)), false, true);
    EXPECT_NE(saved_line.find(clock), std::string::npos) << saved_line;
    game_option_menu.close();
  }
  // TearDown does not restore the day and the minute, so the test puts them back itself.
  game_clock.day = day_kept, game_clock.minute = minute_kept;
}

// ---- the panel ------------------------------------------------------------------

TEST_F(LoadSavePanelTest, LoadSavePanelStandsCentredOverTheTitleAndAtTheCornerInPlay) {
  const i32 w = screen_layout.width, h = screen_layout.height;
  // The layout is changed for origin() alone and put back before a page opens. At a width of 800
  // the panel of 519 stands at (800 - 519) / 2 = 140, with the half pixel dropped.
  screen_layout.width = 800, screen_layout.height = 600;
  i16 x = 0, y = 0;
  G::origin(&x, &y);
  EXPECT_EQ(x, 140);
  EXPECT_EQ(y, 96);
  main_menu.hide();
  G::origin(&x, &y);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 32);
  screen_layout.width = w, screen_layout.height = h;
  main_menu.show();

  // Over the title the clock goes on.
  sys.running = 1;
  open_page(G::load_page);
  EXPECT_EQ(sys.running, 1);
  EXPECT_EQ(game_option_menu.x1, (w - 519) / 2);
  EXPECT_FALSE(game_option_menu.cancel_button.visible);  // the options page's only
  game_option_menu.close();
  // In play it stands still while open, and runs again only if it ran.
  enter_play();
  open_page(G::save_page);
  EXPECT_EQ(sys.running, 0);
  EXPECT_EQ(game_option_menu.x1, 8);
  game_option_menu.close();
  EXPECT_EQ(sys.running, 1);
  // The game is paused before the window opens, so the window has to remember the state it found;
  // a close that simply started the clock would fail here.
  sys.pause_game();
  open_page(G::load_page);
  game_option_menu.close();
  EXPECT_EQ(sys.running, 0);
}

TEST_F(LoadSavePanelTest, LoadSavePanelOpensFromTheTitleThePauseMenuAndTheKeys) {
  main_menu.load_bitmaps();
  main_menu.drop.phase = 0;
  frame();
  click_button(main_menu.buttons[MainMenu::load]);
  ASSERT_TRUE(game_option_menu.is_open());
  EXPECT_EQ(game_option_menu.page, G::load_page);
  EXPECT_TRUE(main_menu.is_visible());  // it stays underneath
  game_option_menu.close();

  enter_play();
  // Works out where the pause menu's rows lie from the same layout function and values as the menu
  // itself, so the clicks below follow the rows if they move.
  const OptionMenu::Layout l = OptionMenu::layout(option_menu.y1, game.stage != 0, option_menu.vertical_offset);
  struct Case {
    int row;
    i32 page;
  };
  for (const Case& c : {Case{OptionMenu::save, G::save_page}, Case{OptionMenu::load, G::load_page}}) {
    // Enabled before the bitmaps load and the menu is shown, as the save row is one of the two
    // clicked. It is disabled again after the loop.
    option_menu.enable_save();
    option_menu.load_bitmaps();
    option_menu.show();
    frame();
    i16 r[4];
    OptionMenu::row_rect(option_menu.x1, l.row_y[c.row], r);
    click(r[0] + 40, r[1] + 10);
    EXPECT_FALSE(option_menu.is_visible()) << c.row;
    ASSERT_TRUE(game_option_menu.is_open()) << c.row;
    EXPECT_EQ(game_option_menu.page, c.page);
    EXPECT_EQ(sys.running, 0);
    game_option_menu.close();
    EXPECT_EQ(sys.running, 1);
  }
  option_menu.disable_save();

  // The keys: L opens the load page and S the save page; while the window
  // is open it keeps the keys (its own Close shuts it).
  frame();
  key(dik::L);
  ASSERT_TRUE(game_option_menu.is_open());
  EXPECT_EQ(game_option_menu.page, G::load_page);
  key(dik::S);
  ASSERT_TRUE(game_option_menu.is_open());
  EXPECT_EQ(game_option_menu.page, G::load_page);
  click_button(game_option_menu.close_button);
  EXPECT_FALSE(game_option_menu.is_open());
  key(dik::S);
  ASSERT_TRUE(game_option_menu.is_open());
  EXPECT_EQ(game_option_menu.page, G::save_page);
}

TEST_F(LoadSavePanelTest, LoadSavePanelKeepsItsTextureForTenSecondsAfterClosing) {
  open_page(G::load_page);
  Texture* const held = game_option_menu.texture;
  ASSERT_NE(held, nullptr);
  game_option_menu.close();
  // One millisecond short of the limit, so the texture must still be there, and opening again must
  // hand back the same one. The second close starts a new wait, and after exactly kTextureHoldMs
  // the next update() lets the texture go.
  sys.last_ms += G::kTextureHoldMs - 1;
  game_option_menu.update();
  EXPECT_EQ(game_option_menu.texture, held);
  game_option_menu.open();
  EXPECT_EQ(game_option_menu.texture, held);
  game_option_menu.close();
  sys.last_ms += G::kTextureHoldMs;
  game_option_menu.update();
  EXPECT_EQ(game_option_menu.texture, nullptr);
  game_option_menu.open();
  EXPECT_NE(game_option_menu.texture, nullptr);
}

TEST_F(LoadSavePanelTest, LoadSavePanelCloseWritesTheSettingsBack) {
  game_config.music_volume = 70;
  game_config.effects_volume = 40;
  game_config.view_distance = 0x18000;  // its low 16 bits come back sign-extended
  game_config.mouse_speed = 5;
  game_config.help_text_mode = 1;
  game_config.options_93[1] = 7;
  // The settings are taken when the window opens. The changes made after this line stand for edits
  // made elsewhere, and the Close button replaces them with the values from this moment.
  open_page(G::load_page);
  game_config.music_volume = 20;
  game_config.mouse_speed = 9;
  game_config.options_93[1] = 0;
  frame();
  click_button(game_option_menu.close_button);
  EXPECT_FALSE(game_option_menu.is_open());
  EXPECT_EQ(game_config.music_volume, 70);
  EXPECT_EQ(game_config.effects_volume, 40);
  // 0x18000 has the low 16 bits 0x8000, whose top bit is set, so widening them as a signed number
  // gives 0xFFFF8000.
  EXPECT_EQ(game_config.view_distance, 0xFFFF8000u);
  EXPECT_EQ(game_config.mouse_speed, 5);
  EXPECT_EQ(game_config.help_text_mode, 1);
  EXPECT_EQ(game_config.options_93[1], 7);
  // OK with nothing selected closes without writing the settings back.
  open_page(G::load_page);
  game_config.music_volume = 30;
  frame();
  click_button(game_option_menu.ok_button);
  EXPECT_FALSE(game_option_menu.is_open());
  EXPECT_EQ(game_config.music_volume, 30);
}

TEST(LoadSavePanel, MusicVolumeStepsReadAsTheHighestStepReached) {
  MusicVolumeSteps s;
  s.set({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
  struct Case {
    i32 value, percent;
  };
  // The result is ten times the index of the highest step not above the value: 55 reaches the step
  // of 50 and reads 50. Below the first step the answer is 0, and above the last it is 100.
  const Case cases[] = {{100, 100}, {55, 50}, {50, 50}, {9, 0}, {-5, 0}, {250, 100}};
  for (const Case& c : cases) EXPECT_EQ(s.percent(c.value), c.percent) << c.value;
  EXPECT_EQ(s.value(100), 100);
  EXPECT_EQ(s.value(59), 50);
  // Steps out of order are taken as given: the highest step from 10 down.
  MusicVolumeSteps odd;
  // The search starts at the last step and stops at the first one that is not above the value. For
  // 15 and for 25 that is index 2, which holds 10, so both read 20, and the larger value at index
  // 1 is never reached.
  odd.set({0, 20, 10, 30, 40, 50, 60, 70, 80, 90, 100});
  EXPECT_EQ(odd.percent(15), 20);
  EXPECT_EQ(odd.percent(25), 20);
  EXPECT_EQ(odd.percent(-1), 0);
}

TEST_F(LoadSavePanelTest, LoadSavePanelMusicStepsComeFromTheGameplayConstants) {
  MusicVolumeSteps fresh;
  fresh.load();
  ASSERT_TRUE(fresh.loaded);
  for (int k = 0; k < MusicVolumeSteps::kSteps; ++k) EXPECT_EQ(fresh.step[k], 10 * k) << k;
  EXPECT_EQ(options_menu_seam().full_volume(), 100);
  // Turns a percentage into a volume and back, which returns the same number as 70 is itself a
  // step.
  EXPECT_EQ(game_option_menu.music_volume_percent(game_option_menu.music_volume_value(70)), 70);
}

TEST_F(LoadSavePanelTest, LoadSavePanelStandsAsideForATutorialOverThePauseMenu) {
  enter_play();
  open_page(G::load_page);
  frame();
  // A point on the body of the panel. When nothing is drawn there the frame reads back as black,
  // which is how this test and the next tell that the panel stayed out of the frame.
  const i32 px = game_option_menu.x1 + 300, py = game_option_menu.y1 + 385;
  EXPECT_NE(kvtest::back_buffer_pixel(px, py), 0u);
  TutorialRunning tutorial;
  // Declared after the tutorial object, so it is destroyed before it and the seam it was given is
  // still alive at that time.
  SeamSwap<ScriptSeam> swap{script_seam, install_script_seam, tutorial};
  option_menu.show();
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(px, py), 0u);
  input.press(px, py);
  // The panel gives up its input as well as its drawing, yet remains open. The press is never
  // released, so the input is quieted before the test ends.
  EXPECT_FALSE(game_option_menu.detect());
  EXPECT_TRUE(game_option_menu.is_open());
  option_menu.hide();
  input.quiet();
}

TEST_F(LoadSavePanelTest, LoadSavePanelWithoutItsTextureDrawsNothingAndStillTakesClicksOverIt) {
  enter_play();
  open_page(G::load_page);
  menus::give_back_texture(game_option_menu.texture);
  // The panel alone: whatever other screens an earlier test left up.
  panelstest::draw_frame([] {
    for (int layer : {1, 2, 4})
      panels_api().draw_city_panel(SaveScreenPanel::game_option_menu, PanelStage::draw, layer);
  });
  const i32 px = game_option_menu.x1 + 300, py = game_option_menu.y1 + 385;
  EXPECT_EQ(kvtest::back_buffer_pixel(px, py), 0u);
  input.press(px, py);
  // The click is judged by the panel's rectangle and not by what was drawn, so a window without a
  // texture still keeps clicks from whatever lies under it. Past its right edge the click is let
  // through.
  EXPECT_TRUE(game_option_menu.detect());
  input.press(game_option_menu.x2 + 40, py);
  EXPECT_FALSE(game_option_menu.detect());
  input.quiet();
}

// ---- loading --------------------------------------------------------------------

TEST_F(LoadSavePanelTest, LoadSavePanelLoadsAtOnceFromTheTitleAndAfterAConfirmationInPlay) {
  // The economy's index marks which state is in place: 7.5 is in the save, and other values are
  // set before each load, so seeing 7.5 again shows that the file was read.
  economy.index = 7.5f;
  save_as("SAVE\\KV0000.SAV", "To load");
  rescan();
  world_replaced_ = true;

  economy.index = 2.0f;
  open_page(G::load_page);
  frame();
  double_click(row_x(), row_y(0));
  EXPECT_FLOAT_EQ(economy.index, 7.5f);
  EXPECT_EQ(game.ingame_ready, 1);
  EXPECT_FALSE(game_option_menu.is_open());
  EXPECT_FALSE(main_menu.is_visible());

  // In play the double click asks first; only OK loads.
  economy.index = 3.0f;
  sys.running = 1;
  open_page(G::load_page);
  input.quiet();
  // From here the panel is drawn and fed directly. frame() would also draw the menus and run the
  // city view's input on a world made from three sections.
  panelstest::draw_frame([] { game_option_menu.draw(1); });
  for (int i = 0; i < 2; ++i) {
    // The last argument is the time between presses. The long one keeps the first press from
    // pairing with the earlier double click, and the short one makes the second press complete a
    // new one.
    input.press(row_x(), row_y(0), 0, i ? 50 : 1000);
    game_option_menu.detect();
    input.release(row_x(), row_y(0));
    game_option_menu.detect();
  }
  ASSERT_TRUE(game_option_menu.confirm.is_open());
  EXPECT_STREQ(game_option_menu.confirm.text, txt_gameop.text_gmoptiin_33());
  EXPECT_FLOAT_EQ(economy.index, 3.0f);
  // The question has just opened, so it is drawn once before its OK button is pressed.
  panelstest::draw_frame([] {
    for (u8 layer : {1, 2, 4}) game_option_menu.draw(layer);
  });
  const Button2D& ok = game_option_menu.confirm.ok_button;
  input.press(ok.x1 + 4, ok.y1 + 4);
  game_option_menu.detect();
  input.release(ok.x1 + 4, ok.y1 + 4);
  game_option_menu.detect();
  EXPECT_FLOAT_EQ(economy.index, 7.5f);
  EXPECT_FALSE(game_option_menu.is_open());
  input.quiet();
}

TEST_F(LoadSavePanelTest, LoadSavePanelARefusedLoadKeepsTheGameAndThePanel) {
  save_as("SAVE\\KV0000.SAV", "Damaged");
  rescan();
  // Damaged after it was listed: cut short behind its header.
  std::vector<u8> bytes = kvtest::read_file(host("SAVE/KV0000.SAV"));
  // Cut after the scan, so the list still offers the save and the damage is met during the load
  // itself. The checksum is taken before the attempt, as a refused load must leave the world
  // exactly as it was.
  bytes.resize(bytes.size() - 20);
  kvtest::write_file(host("SAVE/KV0000.SAV"), bytes);
  const kvtest::WorldChecksum before = kvtest::world_checksum();
  kvtest::BoxRecorder boxes;
  open_page(G::load_page);
  frame();
  double_click(row_x(), row_y(0));
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, game_file_array.error_text());
  EXPECT_TRUE(kvtest::world_checksum() == before);
  EXPECT_TRUE(game_option_menu.is_open());
  EXPECT_TRUE(main_menu.is_visible());
}

// ---- saving ---------------------------------------------------------------------

TEST_F(LoadSavePanelTest, LoadSavePanelWritesANewSaveAndOverwritesItKeepingItsName) {
  enter_play();
  open_page(G::save_page);
  frame();
  // Row 0 of the save page is the row for a new save, and a double click on it opens the name box
  // straight away. Return then writes the file under the lowest free number and a picture beside
  // it.
  double_click(row_x(), row_y(0));
  ASSERT_TRUE(game_option_menu.name_box.is_open());
  type("Harbour test");
  frame();
  kvtest::dump_back_buffer_if_asked("KV_LOAD_SAVE_FRAMES", 1024, 768);
  key(dik::RETURN);
  EXPECT_FALSE(game_option_menu.is_open());
  ASSERT_TRUE(std::filesystem::exists(host("SAVE/KV0000.SAV")));
  EXPECT_TRUE(std::filesystem::exists(host("SAVE/KV0000.BMP")));
  const GameFile* saved = game_file_array.search("SAVE\\KV0000.SAV");
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->description, "Harbour test");

  // Next time it is the first save row, and nothing is selected.
  open_page(G::save_page);
  EXPECT_EQ(row_names(), (std::vector<std::string>{"<new>", "SAVE\\KV0000.SAV"}));
  EXPECT_EQ(game_option_menu.selected, -1);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_LOAD_SAVE_FRAMES", 1024, 768);
  double_click(row_x(), row_y(1));
  ASSERT_TRUE(game_option_menu.name_box.is_open());
  EXPECT_STREQ(game_option_menu.name_box.field.text, "Harbour test");
  // "Harbour test" is 12 characters long, so this empties the field. An empty description is
  // accepted, and the save keeps its number instead of taking KV0001.
  for (int i = 0; i < 12; ++i) key(dik::BACK);
  key(dik::RETURN);
  EXPECT_FALSE(game_option_menu.is_open());
  saved = game_file_array.search("SAVE\\KV0000.SAV");
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->description, "");
  EXPECT_FALSE(std::filesystem::exists(host("SAVE/KV0001.SAV")));
}

TEST_F(LoadSavePanelTest, LoadSavePanelAFailedSaveShowsWhyAndLosesNothing) {
  save_as("SAVE\\KV0000.SAV", "Old");
  rescan();
  const std::vector<u8> before = kvtest::read_file(host("SAVE/KV0000.SAV"));
  enter_play();
  kvtest::BoxRecorder boxes;

  // Overwriting through a temporary file that cannot be made.
  std::filesystem::create_directories(host("SAVE/KV0000.SAV.tmp~/x"));
  open_page(G::save_page);
  frame();
  // Row 1 is the existing save, below the row for a new one. The temporary file can't be made
  // because a folder that is not empty already has its name, and the old save must come through
  // byte for byte.
  double_click(row_x(), row_y(1));
  type("New");
  key(dik::RETURN);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, save_error_text(11));
  EXPECT_EQ(kvtest::read_file(host("SAVE/KV0000.SAV")), before);
  std::filesystem::remove_all(host("SAVE/KV0000.SAV.tmp~"));

  // A game with sections not saved yet: the reason, nothing written.
  set_save_sections({});
  const SaveSection* unsaved = first_unsaved_section();
  // Runs while the game still has a section that can't be saved. The array is checked as well as
  // the folder, since an entry left behind by the refusal would show up as a save without a file.
  if (unsaved) {
    open_page(G::save_page);
    frame();
    double_click(row_x(), row_y(0));
    type("Refused");
    key(dik::RETURN);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_NE(boxes.calls[1].text.find(std::string("section ") + std::to_string(unsaved->number)), std::string::npos)
        << boxes.calls[1].text;
    EXPECT_FALSE(std::filesystem::exists(host("SAVE/KV0001.SAV")));
    EXPECT_EQ(game_file_array.search("SAVE\\KV0001.SAV"), nullptr);
  }
  EXPECT_EQ(kvtest::read_file(host("SAVE/KV0000.SAV")), before);
}

TEST_F(LoadSavePanelTest, LoadSavePanelRefusesANewSaveWhenEveryNumberIsTaken) {
  enter_play();
  open_page(G::save_page);
  // The numbers are used up with entries in the array and no files, which shows that a free number
  // is looked for in the array. After the refusal the array has not grown and the folder is still
  // empty.
  for (int i = 0; i < GameFileArray::kNumberedNames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SAVE\\KV%04d.SAV", i);
    game_file_array.add(name);
  }
  kvtest::BoxRecorder boxes;
  frame();
  double_click(row_x(), row_y(0));
  key(dik::RETURN);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, txt_gameop.text_gmoptiin_85());
  EXPECT_EQ(game_file_array.size(), GameFileArray::kNumberedNames);
  EXPECT_TRUE(std::filesystem::is_empty(saves_dir()));
}

// Letters typed at the open window (a name meant for the save) go to the
// name box when it is open and nowhere else: no hotkey opens another panel
// or closes the window, whatever was clicked in it first. The game's own
// message box over the window keeps them too.
TEST_F(LoadSavePanelTest, LoadSaveWindowKeepsTypedLettersFromTheHotkeys) {
  save_as("SAVE\\KV0000.SAV", "Old");
  rescan();
  enter_play();
  enum class Then { nothing, click_row, ok, double_click_row, message_box };
  struct Case {
    const char* what;
    i32 page;
    int row;  // the visible row clicked, -1 none
    Then then;
  };
  // A row of -1 leaves the list alone. The cases for the question and the message box also click
  // row 0 first, so they start with a row selected.
  const Case cases[] = {
      {"the save page as opened", G::save_page, -1, Then::nothing},
      {"the save page, the new-save row clicked once", G::save_page, 0, Then::click_row},
      {"the save page, a save's row clicked once", G::save_page, 1, Then::click_row},
      {"the save page's name box", G::save_page, 0, Then::double_click_row},
      {"the load page, a save's row clicked once", G::load_page, 0, Then::click_row},
      {"the load page's question", G::load_page, 0, Then::ok},
      {"a message box over the save page", G::save_page, 0, Then::message_box},
  };
  const SaveScreenPanel others[] = {SaveScreenPanel::mini_map, SaveScreenPanel::option_menu,
                                    SaveScreenPanel::game_option_ex, SaveScreenPanel::report_panel,
                                    SaveScreenPanel::adventure_panel};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set back for each case, because one of the keys sent below would change the speed if it
    // reached the hotkeys.
    sys.speed = 1;
    open_page(c.page);
    frame();
    const i16 speed = sys.speed;
    if (c.then == Then::double_click_row) {
      double_click(row_x(), row_y(c.row));
      ASSERT_TRUE(game_option_menu.name_box.is_open());
    } else if (c.row >= 0) {
      click(row_x(), row_y(c.row));
      // Visible rows count from 0 and selected counts from 1.
      ASSERT_EQ(game_option_menu.selected, c.row + 1);
    }
    if (c.then == Then::ok) {
      click_button(game_option_menu.ok_button);
      ASSERT_TRUE(game_option_menu.confirm.is_open());
    }
    if (c.then == Then::message_box) {
      rt_popup_window[0].set_text("A message");
      rt_popup_window[0].open();
    }
    // Each letter a hotkey of its own (the city map, the load and save
    // pages, the options, the walls, the adventures, a speed).
    type("Mlsowa");
    key(dik::N4);
    EXPECT_TRUE(game_option_menu.is_open());
    EXPECT_EQ(game_option_menu.page, c.page);
    for (SaveScreenPanel p : others) EXPECT_FALSE(panels_api().city_panel_visible(p)) << int(p);
    EXPECT_EQ(sys.speed, speed);
    if (c.then == Then::double_click_row) {
      // The box has the whole of what was typed, the digit included, so no key was lost on the way
      // or taken by a hotkey.
      EXPECT_STREQ(game_option_menu.name_box.field.text, "Mlsowa4");
    }
    if (c.then == Then::ok) {
      EXPECT_TRUE(game_option_menu.confirm.is_open());
    }
    if (c.then == Then::message_box) {
      EXPECT_TRUE(rt_popup_window[0].is_open());
      rt_popup_window[0].clear_open_flag();
    }
    // Both boxes are closed without an answer, so no case writes or loads a save, and the list is
    // the same for the next one.
    game_option_menu.name_box.close();
    game_option_menu.confirm.clear_open_flag();
    game_option_menu.close();
    // Closed, the keys are the hotkeys again.
    frame();
    // Opens the save page even after a case that used the load page, which shows that the key
    // chose the page and not what was left from before.
    key(dik::S);
    EXPECT_TRUE(game_option_menu.is_open());
    EXPECT_EQ(game_option_menu.page, G::save_page);
    game_option_menu.close();
  }
}

// ---- the way a player takes -----------------------------------------------------

// S in the city, the new-save row, a description, Enter; then L, the save,
// OK and OK bring the game back as it was saved. While sections of the
// game are not saved yet, the save is refused naming the first of them.
TEST_F(LoadSavePanelTest, SaveLoadFlowSavesTheGameInTheCityAndLoadsItBack) {
  set_save_sections({});
  enter_play();
  kvtest::BoxRecorder boxes;
  input.quiet();
  frame();
  key(dik::S);
  ASSERT_TRUE(game_option_menu.is_open());
  ASSERT_EQ(game_option_menu.page, G::save_page);
  frame();
  double_click(row_x(), row_y(0));
  type("Harbour test");
  // Taken just before Return. The open window holds the clock still, so this is the world that
  // goes into the file.
  const kvtest::WorldChecksum saved = kvtest::world_checksum();
  key(dik::RETURN);
  EXPECT_FALSE(game_option_menu.is_open());
  if (const SaveSection* unsaved = first_unsaved_section()) {
    ASSERT_EQ(boxes.calls.size(), 1u);
    const std::string note = "section " + std::to_string(unsaved->number) + " (" + unsaved->name + ") is not saved yet";
    EXPECT_NE(boxes.calls[0].text.find(note), std::string::npos) << boxes.calls[0].text;
    EXPECT_FALSE(std::filesystem::exists(host("SAVE/KV0000.SAV")));
    return;
  }
  ASSERT_TRUE(boxes.calls.empty()) << boxes.calls[0].text;
  ASSERT_TRUE(std::filesystem::exists(host("SAVE/KV0000.SAV")));
  ASSERT_TRUE(std::filesystem::exists(host("SAVE/KV0000.BMP")));
  world_replaced_ = true;
  // Groups count from 1 and an entry may be null. Changing the player's cash makes the world
  // differ from the save, and the check after the loop proves that the checksum notices. Without
  // it, equality at the end could not show that the load did anything.
  for (i32 i = 1; i <= group_array.size(); ++i)
    if (Group* g = group_array[i]; g && g->is_player()) g->change_cash(12345);
  EXPECT_FALSE(kvtest::world_checksum() == saved);
  key(dik::L);
  ASSERT_TRUE(game_option_menu.is_open());
  frame();
  click(row_x(), row_y(0));
  click_button(game_option_menu.ok_button);
  ASSERT_TRUE(game_option_menu.confirm.is_open());
  click_button(game_option_menu.confirm.ok_button);
  EXPECT_FALSE(game_option_menu.is_open());
  EXPECT_TRUE(kvtest::world_checksum() == saved);
}

}  // namespace
