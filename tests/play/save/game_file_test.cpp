// One saved game: the header byte for byte, the walk of the sections with
// its markers, refused loads that keep the running game, safe writes, LZW-
// packed files and the automatic save's companions.
#include <cmath>

#include "core/lzw.h"
#include "core/prefixed_field.h"
#include "save_fixture.h"

namespace {

using savetest::SaveTest;

TEST_F(SaveTest, GameFileHeaderIsByteExact) {
  GameFile f;
  f.save_time = 0x0102030405060708ull;
  f.local_save_time = 0x1112131415161718ull;
  f.view_mode = 3;
  f.prev_view_mode = 4;
  f.day = 2452300;
  f.minute = 480.0f;
  std::strcpy(f.description, "Lunch rush");
  std::strcpy(f.company_name, "Copper Pot Ltd");
  f.company_colour = ColorRGBA{10, 20, 30, 255};
  f.campaign_stage = 2;
  f.campaign = 1;
  ByteWriter w;
  f.write_header(w);
  ASSERT_EQ(w.size(), GameFile::kHeaderBytes);
  const u8* b = w.data();
  struct Field {
    u32 at;
    u16 prefix;
  } prefixes[] = {{0, 4},  {6, 8},    {16, 8},   {26, 1},  {29, 1},  {32, 4},
                  {38, 4}, {44, 101}, {147, 31}, {180, 4}, {186, 2}, {190, 1}};
  for (const Field& p : prefixes) EXPECT_EQ(le::u16_at(b + p.at), p.prefix) << p.at;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 2), 4), "ZSav");
  EXPECT_EQ(le::u64_at(b + 8), f.save_time);
  EXPECT_EQ(b[28], 3);
  EXPECT_EQ(b[31], 4);
  EXPECT_EQ(le::u32_at(b + 34), 2452300u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 46), "Lunch rush");
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 149), "Copper Pot Ltd");
  EXPECT_EQ(le::u32_at(b + 182), 0xFF1E140Au);
  EXPECT_EQ(le::u16_at(b + 188), 0x0002);  // stage 2, format version 0
  EXPECT_EQ(b[192], 1);

  // In a whole file the first marker follows at 193: EE EB AC 2F at 195.
  save_as("SAVE\\KV0000.SAV");
  const std::vector<u8> saved = file("SAVE\\KV0000.SAV");
  ASSERT_GT(saved.size(), 199u);
  EXPECT_EQ(std::vector<u8>(saved.begin() + 193, saved.begin() + 199), (std::vector<u8>{4, 0, 0xEE, 0xEB, 0xAC, 0x2F}));
  // 1 + 4 markers: the test table's four sections and the end marker.
  int markers = 0;
  for (size_t i = 0; i + 6 <= saved.size(); ++i)
    if (std::memcmp(&saved[i], "\x04\x00\xEE\xEB\xAC\x2F", 6) == 0) ++markers;
  EXPECT_EQ(markers, 5);
}

// A header with the description stored `description_size` long and the
// version word given.
std::vector<u8> header_with(u16 description_size, u16 version, u32 magic = GameFile::kMagic, float minute = 60.0f,
                            u64 save_time = 5, u64 local_save_time = 6) {
  ByteWriter w;
  put_prefixed_field(w, magic, true);
  put_prefixed_field(w, save_time, true);
  put_prefixed_field(w, local_save_time, true);
  put_prefixed_field(w, u8(3), true);
  put_prefixed_field(w, u8(0), true);
  put_prefixed_field(w, u32(7), true);
  put_prefixed_field(w, minute, true);
  std::vector<u8> text(description_size, 'd');
  put_prefixed_block(w, text.data(), description_size);
  put_prefixed_block(w, "Firm", 5);
  put_prefixed_block(w, "\1\2\3\4", 4);
  put_prefixed_field(w, version, true);
  put_prefixed_field(w, u8(2), true);
  return w.take();
}

TEST_F(SaveTest, GameFileHeaderFieldsOfOtherLengthsAndVersions) {
  struct Case {
    u16 description_size;
    u16 version;
    u32 magic;
    bool reads;
    size_t description_length;
    int text;
  } cases[] = {
      {120, 0x0003, GameFile::kMagic, true, 100, 0},  // the surplus is dropped, the text ends
      {40, 0x0003, GameFile::kMagic, true, 40, 0},    // the missing tail is zeroed
      {101, 0x0103, GameFile::kMagic, false, 0, kTextNewVersion},
      {101, 0x0000, 0x12345678, false, 0, 13},
  };
  for (const Case& c : cases) {
    game_file_array.report_error("");
    const std::vector<u8> bytes = header_with(c.description_size, c.version, c.magic);
    ByteReader r(bytes.data(), bytes.size());
    GameFile f;
    EXPECT_EQ(f.read_header(r), c.reads) << c.description_size;
    if (c.reads) {
      EXPECT_EQ(std::strlen(f.description), c.description_length);
      EXPECT_EQ(r.remaining(), 0u);
      EXPECT_EQ(f.campaign_stage, 3);
      EXPECT_EQ(f.campaign, 2);
      EXPECT_STREQ(f.company_name, "Firm");
    } else {
      EXPECT_EQ(error(), save_error_text(c.text));
    }
  }
  // The list shows the minute and both save times: a minute the clock
  // cannot show or a file time with the top bit set is a damaged header.
  struct Shown {
    const char* what;
    float minute;
    u64 save_time, local_save_time;
    bool reads;
  } shown[] = {
      {"minute 0", 0.0f, 5, 6, true},
      {"the next midnight", 1440.0f, 5, 6, true},
      {"the latest file time", 60.0f, 0x7FFFFFFFFFFFFFFFull, 0x7FFFFFFFFFFFFFFFull, true},
      {"minute no number", std::nanf(""), 5, 6, false},
      {"minute 3e9", 3e9f, 5, 6, false},
      {"minute below 0", -1.0f, 5, 6, false},
      {"minute past the day", 1441.0f, 5, 6, false},
      {"save time top bit", 60.0f, 0x8000000000000000ull, 6, false},
      {"local time top bit", 60.0f, 5, 0xFFFFFFFFFFFFFFFFull, false},
  };
  for (const Shown& c : shown) {
    game_file_array.report_error("");
    const std::vector<u8> bytes = header_with(101, 0, GameFile::kMagic, c.minute, c.save_time, c.local_save_time);
    ByteReader r(bytes.data(), bytes.size());
    GameFile f;
    EXPECT_EQ(f.read_header(r), c.reads) << c.what;
    if (!c.reads) EXPECT_EQ(error(), save_error_text(9)) << c.what;
  }
  // A header cut short is damaged (text 9).
  game_file_array.report_error("");
  const std::vector<u8> whole = header_with(101, 0);
  ByteReader cut(whole.data(), 100);
  GameFile f;
  EXPECT_FALSE(f.read_header(cut));
  EXPECT_EQ(error(), save_error_text(9));
}

TEST_F(SaveTest, GameFileSaveLoadSaveGivesTheSameBytes) {
  const i32 first = save_as("SAVE\\KV0000.SAV", "Before lunch");
  const State saved = state();
  set_state(900, 0, 1.0f, {9});
  ASSERT_TRUE(game_file_array.load_game(first, 0)) << error();
  EXPECT_EQ(state(), saved);
  EXPECT_EQ(auto_save_name, "SAVE\\KV0000.AUT");

  save_as("SAVE\\KV0001.SAV", "Before lunch");
  std::vector<u8> a = file("SAVE\\KV0000.SAV"), b = file("SAVE\\KV0001.SAV");
  ASSERT_EQ(a.size(), b.size());
  // Apart from the two save times.
  std::fill(a.begin() + 8, a.begin() + 26, 0);
  std::fill(b.begin() + 8, b.begin() + 26, 0);
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "byte " << i;
}

TEST_F(SaveTest, GameFileDamagedFilesAreRefusedAndTheGameGoesOn) {
  const i32 entry = save_as("SAVE\\KV0000.SAV");
  const std::vector<u8> good = file("SAVE\\KV0000.SAV");
  set_state(500, 2, 3.0f, {5, 6});
  const State running = state();
  std::vector<std::vector<u8>> damaged;
  for (size_t cut = 97; cut < good.size(); cut += 97) damaged.emplace_back(good.begin(), good.begin() + cut);
  for (size_t i = 0; i + 6 <= good.size(); ++i)
    if (std::memcmp(&good[i], "\x04\x00\xEE\xEB\xAC\x2F", 6) == 0) {
      damaged.push_back(good);
      damaged.back()[i + 3] ^= 0x40;
    }
  std::vector<u8> longer = good;
  longer.insert(longer.end() - 6, {1, 2, 3});  // bytes between the last section and the end marker
  damaged.push_back(longer);
  longer = good;
  longer.insert(longer.end(), good.end() - 6, good.end());  // goes on after its end marker
  damaged.push_back(longer);
  ASSERT_GE(damaged.size(), 8u);
  for (const std::vector<u8>& bytes : damaged) {
    kvtest::write_file(path("SAVE\\KV0000.SAV"), bytes);
    EXPECT_FALSE(game_file_array.load_game(entry, 0)) << bytes.size();
    EXPECT_EQ(error().rfind(save_error_text(9), 0), 0u) << error();
    // A header cut short is damaged without more to say.
    if (bytes.size() > GameFile::kHeaderBytes) {
      EXPECT_TRUE(error().find("section") != std::string::npos || error().find("end marker") != std::string::npos)
          << error();
    }
    EXPECT_EQ(state(), running) << error();
    EXPECT_EQ(file("SAVE\\KV0000.SAV"), bytes);
  }
  // A damaged record names its section and record.
  std::vector<u8> bad_record = good;
  const size_t last_record = good.size() - 6 - 4 - 4;  // the last record's value, before the empty queue
  ASSERT_EQ(le::u32_at(&good[last_record - 4]), 3u);   // its record number
  bad_record[last_record - 4] = 2;
  kvtest::write_file(path("SAVE\\KV0000.SAV"), bad_record);
  EXPECT_FALSE(game_file_array.load_game(entry, 0));
  EXPECT_NE(error().find("section 19 (test records)"), std::string::npos) << error();
  EXPECT_EQ(state(), running);
}

TEST_F(SaveTest, GameFileRefusesWhatIsNotASaveAndLoadsAPackedOne) {
  const i32 entry = save_as("SAVE\\KV0000.SAV");
  const std::vector<u8> good = file("SAVE\\KV0000.SAV");
  const State saved = state();
  set_state(500, 2, 3.0f, {5});

  const std::vector<u8> not_a_save(300, 'x');
  kvtest::write_file(path("SAVE\\KV0000.SAV"), not_a_save);
  EXPECT_FALSE(game_file_array.load_game(entry, 0));
  EXPECT_EQ(error(), save_error_text(13));
  EXPECT_EQ(file("SAVE\\KV0000.SAV"), not_a_save);

  // A packed save loads and stays packed.
  std::vector<u8> packed(good.size() * 2 + 64);
  Lzw lzw;
  const i64 bits = lzw.compress(good.data(), u32(good.size()), packed.data(), u32(packed.size()));
  ASSERT_GT(bits, 0);
  packed.resize(size_t((bits + 7) / 8));
  kvtest::write_file(path("SAVE\\KV0000.SAV"), packed);
  GameFile* f = game_file_array[entry];
  EXPECT_TRUE(f->is_compressed());
  ASSERT_TRUE(game_file_array.load_game(entry, 0)) << error();
  EXPECT_EQ(state(), saved);
  EXPECT_EQ(file("SAVE\\KV0000.SAV"), packed);

  // A version other than 0 is refused with its own text.
  std::vector<u8> newer = good;
  newer[189] = 1;
  kvtest::write_file(path("SAVE\\KV0000.SAV"), newer);
  EXPECT_FALSE(game_file_array.load_game(entry, 0));
  EXPECT_EQ(error(), save_error_text(kTextNewVersion));

  // A missing file is text 12.
  std::filesystem::remove(path("SAVE\\KV0000.SAV"));
  EXPECT_FALSE(game_file_array.load_game(entry, 0));
  EXPECT_EQ(error(), save_error_text(12));
}

TEST_F(SaveTest, GameFileAFailedWriteKeepsThePreviousSaveAndPicture) {
  const i32 entry = save_as("SAVE\\KV0003.SAV", "First");
  const std::vector<u8> before = file("SAVE\\KV0003.SAV");
  const std::vector<u8> picture = {'B', 'M', 1, 2, 3};
  kvtest::write_file(path("SAVE\\KV0003.BMP"), picture);

  // The temporary file cannot be made (a folder stands in its way).
  std::filesystem::create_directories(path("SAVE/KV0003.SAV.tmp~"));
  set_state(600, 1, 2.0f, {1});
  EXPECT_FALSE(game_file_array[entry]->save("Second"));
  EXPECT_EQ(error(), save_error_text(11));
  EXPECT_EQ(file("SAVE\\KV0003.SAV"), before);
  EXPECT_EQ(file("SAVE\\KV0003.BMP"), picture);
  EXPECT_STREQ(game_file_array[entry]->description, "First");

  // A stale temporary file is not listed and the next save replaces it.
  std::filesystem::remove(path("SAVE/KV0003.SAV.tmp~"));
  kvtest::write_file(path("SAVE/KV0003.SAV.tmp~"), {1, 2, 3});
  game_file_array.scan(GameFileArray::kFolder, false);
  EXPECT_EQ(game_file_array.size(), 1);
  ASSERT_TRUE(game_file_array[1]->save("Second")) << error();
  EXPECT_STREQ(game_file_array[1]->description, "Second");
  EXPECT_NE(file("SAVE\\KV0003.SAV"), before);
}

TEST_F(SaveTest, GameFileTheGameTableIsWholeAndARowWithoutWriterIsRefused) {
  ASSERT_EQ(game_save_sections().size(), size_t(kSaveSectionCount));
  for (int i = 0; i < kSaveSectionCount; ++i) {
    const SaveSection& row = game_save_sections()[size_t(i)];
    EXPECT_EQ(row.number, i + 1);
    EXPECT_TRUE(row.write && row.read) << row.name;
  }
  set_save_sections({});
  EXPECT_EQ(first_unsaved_section(), nullptr);

  // A table with a row not saved yet refuses the save before writing.
  const SaveSection partial[] = {savetest::kTestSections[0], {2, "unsaved rows", nullptr, nullptr}};
  set_save_sections(partial);
  const i32 entry = game_file_array.add("SAVE\KV0000.SAV");
  EXPECT_FALSE(game_file_array[entry]->save("x"));
  EXPECT_EQ(error(), std::string(save_error_text(10)) + "\nsection 2 (unsaved rows) is not saved yet");
  EXPECT_FALSE(std::filesystem::exists(path("SAVE/KV0000.SAV")));
}

TEST_F(SaveTest, GameFileCompanionsOfTheAutomaticSave) {
  // No automatic save on disk: nothing is copied.
  auto_save_name = GameFile::kAutoSave;
  save_as("SAVE\\KV0003.SAV");
  EXPECT_FALSE(std::filesystem::exists(path("SAVE/KV0003.AUT")));
  EXPECT_EQ(auto_save_name, GameFile::kAutoSave);

  // The automatic save itself names itself.
  auto_save_name = "SAVE\\KV0009.AUT";
  save_as(GameFile::kAutoSave);
  EXPECT_EQ(auto_save_name, GameFile::kAutoSave);

  // A numbered save gets a copy of it, listed; a second save copies nothing.
  const i32 before = game_file_array.size();
  save_as("SAVE\\KV0003.SAV");
  EXPECT_EQ(file("SAVE\\KV0003.AUT"), file("SAVE\\KVAUTO.SAV"));
  EXPECT_EQ(auto_save_name, "SAVE\\KV0003.AUT");
  EXPECT_EQ(game_file_array.size(), before + 2);
  EXPECT_NE(game_file_array.search("SAVE\\KV0003.AUT"), nullptr);
  kvtest::write_file(path("SAVE\\KV0003.AUT"), {9});
  game_file_array[game_file_array.search_recno("SAVE\\KV0003.SAV")]->save("again");
  EXPECT_EQ(file("SAVE\\KV0003.AUT"), (std::vector<u8>{9}));

  // Saving another play-through's save copies the current companion.
  save_as("SAVE\\KV0004.SAV");
  EXPECT_EQ(file("SAVE\\KV0004.AUT"), (std::vector<u8>{9}));
  EXPECT_EQ(auto_save_name, "SAVE\\KV0004.AUT");

  struct Name {
    const char* loaded;
    const char* auto_save;
  } names[] = {
      {"SAVE\\KV0003.SAV", "SAVE\\KV0003.AUT"},
      {"SAVE\\kv0007.aut", "SAVE\\kv0007.aut"},
      {"SAVE\\QUICKSAV.SAV", "SAVE\\QUICKSAV.AUT"},
  };
  for (const Name& n : names) {
    const i32 recno = save_as(n.loaded);
    ASSERT_TRUE(game_file_array.load_game(recno, 0)) << error();
    EXPECT_EQ(auto_save_name, n.auto_save) << n.loaded;
  }
  EXPECT_EQ(companion_name("SAVE\\KV0003.SAV"), "SAVE\\KV0003.AUT");
  EXPECT_EQ(companion_name("SAVE\\NODOT"), "SAVE\\NODOT.AUT");
}

TEST_F(SaveTest, GameFileLoadingAnAutomaticSaveAdvancesTheStage) {
  game.stage = 1;
  game.difficulty = 2;
  const i32 entry = save_as(GameFile::kAutoSave);
  game.stage = 5;
  ASSERT_TRUE(game_file_array.load_game(entry, 0)) << error();
  // The test table holds no game object, so the running stage goes on by one
  // and, past the campaign's scenarios (none is current), nothing is set up.
  EXPECT_EQ(game.stage, 6);
  EXPECT_EQ(game.difficulty, 2);
  EXPECT_EQ(auto_save_name, GameFile::kAutoSave);
}

TEST_F(SaveTest, GameFileViewModesComeBackAsSaved) {
  sys.view_mode = 5;
  sys.prev_view_mode = 3;
  const i32 entry = save_as("SAVE\\KV0000.SAV");
  sys.view_mode = 0;
  sys.prev_view_mode = 0;
  ASSERT_TRUE(game_file_array.load_game(entry, 0)) << error();
  EXPECT_EQ(sys.view_mode, 5);
  EXPECT_EQ(sys.prev_view_mode, 3);
  sys.view_mode = sys.prev_view_mode = 0;
}

TEST_F(SaveTest, GameFileRemoveAndPictureName) {
  const i32 entry = save_as("SAVE\\KV0002.SAV");
  GameFile* f = game_file_array[entry];
  EXPECT_EQ(f->picture_name(), "SAVE\\KV0002.BMP");
  // Without a picture the save goes and the answer is false.
  EXPECT_FALSE(f->remove());
  EXPECT_FALSE(std::filesystem::exists(path("SAVE/KV0002.SAV")));
  save_as("SAVE\\KV0002.SAV");
  kvtest::write_file(path("SAVE\\KV0002.BMP"), {1});
  EXPECT_TRUE(f->remove());
  // No device, no picture.
  EXPECT_FALSE(f->save_picture(nullptr));
}

}  // namespace
