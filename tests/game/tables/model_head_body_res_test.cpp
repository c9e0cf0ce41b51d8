// The user's head-and-body combinations: the file, what a hostile file
// gives, and the editing operations.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/model_head_body_res.h"
#include "platform/debug_output.h"

namespace {

namespace fs = std::filesystem;

// Drives the global model_head_body_res through its public calls and checks the list and the bytes
// it keeps at one fixed path. The fixture writes the table set and loads unit_res first, because
// entries refer to units by the kind number that unit_res finds for a code. One test takes entries
// from memory to the file and back, one feeds hand-built files to init, and one edits the list and
// watches the file. The object is shared by the tests, so teardown empties it before the base
// fixture cleans up.
constexpr const char* kPath = "USERDATA/HEADBODY/HEADBODY.RES";

// Fills a raw file record. strncpy pads short names with zeros, but a name as long as its field is
// stored without a terminator, as the file format allows.
HeadBodyRecord record(const char* body, const char* head, const char* code, char gender = 'M',
                      const char* person = "") {
  HeadBodyRecord r;
  std::strncpy(r.body, body, sizeof r.body);
  std::strncpy(r.head, head, sizeof r.head);
  std::strncpy(r.unit_code, code, sizeof r.unit_code);
  r.gender = gender;
  std::strncpy(r.person, person, sizeof r.person);
  r.campaign = 1;
  r.free_play = 0;
  return r;
}

// The count in the header is passed apart from the records, so a test can make the two disagree,
// for example 3 announced with two records written.
std::vector<u8> file_of(const std::vector<HeadBodyRecord>& records, i16 count) {
  ByteWriter w;
  ModelHeadBodyRes::write_header(w, count);
  for (const HeadBodyRecord& r : records) r.write(w);
  return w.take();
}

class ModelHeadBodyTest : public tabletest::TablesTest {
 protected:
  // The order matters: the tables are written before unit_res reads them, and the folder must
  // exist before a test saves or writes its file.
  void SetUp() override {
    TablesTest::SetUp();
    write_set();
    unit_res.init();
    fs::create_directories("USERDATA/HEADBODY");
  }
  void TearDown() override {
    model_head_body_res.deinit();
    TablesTest::TearDown();
  }
  // Calls init without a deinit, so a caller that loads several files in turn releases the list
  // between them.
  void read_file(const std::vector<u8>& bytes) {
    kvtest::write_file(kPath, bytes);
    model_head_body_res.init();
  }
};

TEST_F(ModelHeadBodyTest, SavedEntriesReadBackWhole) {
  // Twenty letters fill the body field in the file exactly, which exercises the case without a
  // terminator.
  const std::string long_body(20, 'B');
  const std::string long_person(31, 'p');
  model_head_body_res.add_entry(long_body.c_str(), "HEAD_X", long_person.c_str(), unit_res.search("USERVER"), 1, 1,
                                'M');
  // (A chef's entry never counts for campaigns: a captain's keeps the flag.)
  model_head_body_res.add_entry("BODY_Y", "HEAD_Y", "Ann", unit_res.search("UCAPTAIN"), 1, 0, 'F');
  model_head_body_res.add_entry("BODY_Z", "HEAD_Z", "", 0, 0, 1, 'F');  // no unit code
  ASSERT_TRUE(model_head_body_res.save());
  const std::vector<u8> image = model_head_body_res.image();
  ASSERT_EQ(image.size(), ModelHeadBodyRes::kHeaderSize + 3 * HeadBodyRecord::kSize);
  // The header is the four letters, then version 1 and count 3 as 16-bit values, low byte first.
  EXPECT_EQ(std::memcmp(image.data(), "MHBR\x01\x00\x03\x00", 8), 0);
  // A full name has no terminator: the head follows at once.
  EXPECT_EQ(std::memcmp(image.data() + 8, long_body.data(), 20), 0);
  // 28 is the 8-byte header plus the 20-byte body field.
  EXPECT_EQ(std::memcmp(image.data() + 28, "HEAD_X", 6), 0);

  // The entries are copied by value, as the list itself is dropped by deinit before the
  // comparison.
  std::vector<HeadBodyEntry> before;
  for (i32 i = 1; i <= 3; ++i) before.push_back(*model_head_body_res.get_entry(i));
  model_head_body_res.deinit();
  EXPECT_FALSE(model_head_body_res.loaded());
  model_head_body_res.init();
  ASSERT_EQ(model_head_body_res.count(), 3);
  for (i32 i = 1; i <= 3; ++i) {
    const HeadBodyEntry& a = before[size_t(i - 1)];
    const HeadBodyEntry& b = *model_head_body_res.get_entry(i);
    EXPECT_EQ(b.id, i);
    EXPECT_STREQ(b.body, a.body);
    EXPECT_STREQ(b.head, a.head);
    EXPECT_STREQ(b.person, a.person);
    EXPECT_EQ(b.unit_kind, a.unit_kind);
    EXPECT_EQ(b.gender, a.gender);
    EXPECT_EQ(b.campaign, a.campaign);
    EXPECT_EQ(b.free_play, a.free_play);
  }
  EXPECT_STREQ(model_head_body_res.get_entry(1)->body, long_body.c_str());
  EXPECT_EQ(model_head_body_res.get_entry(2)->campaign, 1);
  // Numbers run from 1 to count; both 0 and count + 1 give null rather than a neighbouring entry.
  EXPECT_EQ(model_head_body_res.get_entry(0), nullptr);
  EXPECT_EQ(model_head_body_res.get_entry(4), nullptr);
}

TEST_F(ModelHeadBodyTest, CodesNamesAndHostileFiles) {
  const std::vector<HeadBodyRecord> good = {record("BODY_A", "HEAD_A", "USERVER "),
                                            record("BODY_B", "HEAD_B", "NOSUCH")};
  std::vector<u8> wrong_magic = file_of(good, 2);
  // Byte 0 belongs to the magic and byte 4 is the low byte of the version, so these two files fail
  // on the header though their records are good.
  wrong_magic[0] = 'X';
  std::vector<u8> version2 = file_of(good, 2);
  version2[4] = 2;
  std::vector<u8> cut = file_of(good, 2);
  // One missing byte in the second record costs the first one too: the count is checked against
  // the size as a whole, and the expected result is 0, not 1.
  cut.resize(cut.size() - 1);
  const struct {
    const char* what;
    std::vector<u8> bytes;
    i32 count;
  } cases[] = {
      {"good", file_of(good, 2), 2},
      {"wrong magic", wrong_magic, 0},
      {"version 2", version2, 0},
      {"negative count", file_of(good, -1), 0},
      {"count beyond the file", file_of(good, 3), 0},
      {"a cut entry", cut, 0},
      {"no count", std::vector<u8>(cut.begin(), cut.begin() + 6), 0},
      {"empty", {}, 0},
      {"unsafe names",
       file_of({record("../BODY", "H", "UCHEF"), record("B", "HEAD\\X", "UCHEF"), record("B:", "H", "UCHEF"),
                record("", "H", "UCHEF"), record("B/C", "H", "UCHEF"), record("BODY_OK", "HEAD_OK", "UCHEF")},
               6),
       1},
  };
  // Four lines are expected: for count -1, for count 3 over two records, for the cut file and for
  // the six bytes that end before the count. The wrong magic, version 2 and the empty file add
  // none.
  std::vector<std::string> log;
  // The callback holds a reference to the local log, so the previous capture has to be put back
  // before this test returns.
  auto previous = plat::set_debug_output_capture([&](const std::string& line) { log.push_back(line); });
  for (const auto& c : cases) {
    // Even a refused file leaves the object loaded with an empty list. Bad names are handled per
    // record instead: five of the six in the last case are dropped and BODY_OK stays.
    read_file(c.bytes);
    EXPECT_TRUE(model_head_body_res.loaded()) << c.what;
    EXPECT_EQ(model_head_body_res.count(), c.count) << c.what;
    model_head_body_res.deinit();
  }
  plat::set_debug_output_capture(previous);
  // One line for each count the file cannot hold (the cut entry's and the
  // missing one included); a foreign file is passed over in silence.
  EXPECT_EQ(log.size(), 4u);

  read_file(file_of(good, 2));
  EXPECT_EQ(model_head_body_res.get_entry(1)->unit_kind, unit_res.search("USERVER"));  // blanks ignored
  // An unknown unit code does not drop the entry; it is kept with kind 0.
  EXPECT_EQ(model_head_body_res.get_entry(2)->unit_kind, 0);
  EXPECT_STREQ(model_head_body_res.get_entry(2)->body, "BODY_B");
  model_head_body_res.deinit();

  // A folder in the file's place reads nothing.
  fs::remove(kPath);
  // The path now exists but is a directory, so a bare test for existence would not be enough.
  fs::create_directories(kPath);
  EXPECT_FALSE(ModelHeadBodyRes::file_exists());
  model_head_body_res.init();
  EXPECT_TRUE(model_head_body_res.loaded());
  EXPECT_EQ(model_head_body_res.count(), 0);
}

TEST_F(ModelHeadBodyTest, EditingTheList) {
  // add_entry returns the number of the new entry, counted from 1.
  EXPECT_EQ(model_head_body_res.add_entry("B1", "H1", "", 2, 1, 1, 'M'), 1);
  EXPECT_EQ(model_head_body_res.get_entry(1)->campaign, 0);  // never for kind 2
  EXPECT_EQ(model_head_body_res.add_entry("B2", "H2", "", 3, 1, 0, 'F'), 2);
  EXPECT_EQ(model_head_body_res.get_entry(2)->campaign, 1);
  model_head_body_res.add_entry("B3", "H3", "", 1, 0, 0, 'F');
  model_head_body_res.add_entry("B4", "H4", "", 1, 0, 0, 'F');
  ASSERT_TRUE(model_head_body_res.save());

  // Removing from the middle closes the gap and renumbers: B3 moves from 3 to 2 and B4 from 4 to
  // 3, ids included. A number held from before the call may then mean another entry.
  model_head_body_res.remove_entry(2);
  ASSERT_EQ(model_head_body_res.count(), 3);
  EXPECT_STREQ(model_head_body_res.get_entry(2)->body, "B3");
  EXPECT_EQ(model_head_body_res.get_entry(2)->id, 2);
  EXPECT_STREQ(model_head_body_res.get_entry(3)->body, "B4");
  EXPECT_EQ(model_head_body_res.get_entry(3)->id, 3);

  // Body, head and unit kind must match in the same entry; letter case does not count.
  EXPECT_TRUE(model_head_body_res.has_combination("b3", "h3", 1));
  EXPECT_FALSE(model_head_body_res.has_combination("B3", "H3", 2));
  EXPECT_FALSE(model_head_body_res.has_combination("B3", "H4", 1));
  // The list is now B1, B3, B4. In which, 1 compares heads and 2 bodies, while 3 matches nothing.
  // The entry numbered by except is passed over, so B4 is not in use when entry 3 itself is
  // excepted; 0 excepts none.
  const struct {
    i8 except;
    i32 which;
    const char* name;
    bool want;
  } uses[] = {{0, 1, "h3", true},  {2, 1, "H3", false}, {0, 2, "B4", true},
              {0, 2, "H4", false}, {0, 3, "B4", false}, {3, 2, "B4", false}};
  for (const auto& u : uses)
    EXPECT_EQ(model_head_body_res.name_in_use(u.except, u.which, u.name), u.want) << u.name << " " << u.which;

  // Removing does not write; removing the last entry deletes the file.
  EXPECT_TRUE(fs::exists(kPath));
  // Numbers shift down after each removal, so taking entry 1 three times empties the list. The
  // file written earlier with four entries stays until the third call.
  model_head_body_res.remove_entry(1);
  model_head_body_res.remove_entry(1);
  EXPECT_TRUE(fs::exists(kPath));
  model_head_body_res.remove_entry(1);
  EXPECT_EQ(model_head_body_res.count(), 0);
  EXPECT_FALSE(fs::exists(kPath));
}

}  // namespace
