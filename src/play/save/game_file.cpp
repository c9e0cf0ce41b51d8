// One saved game: its header, its save and its load.
#include "play/save/game_file.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/sys.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/prefixed_field.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/campaign_res.h"
#include "game/tables/staff_res.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/menus/win_los_in.h"
#include "play/save/game_file_array.h"
#include "play/save/save_sections.h"
#include "world/firm/group.h"

std::string auto_save_name;

namespace {

// The pieces of a save written to its file on a thread of their own while
// the next are made (the copy into the system's file cache is about as
// long as the making). A piece is copied into one of a few buffers, taken
// in turn; the thread writes them in the order given.
class WriteBehind {
 public:
  explicit WriteBehind(plat::AtomicFile& file) : file_(file), thread_([this] { run(); }) {}
  ~WriteBehind() { finish(); }
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // False once a write has failed.
  bool put(const u8* data, size_t n) {
    std::vector<u8> piece;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      freed_.wait(lock, [&] { return made_ < kBuffers || !spare_.empty() || failed_; });
      if (failed_) return false;
      if (spare_.empty()) {
        ++made_;
      } else {
        piece = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    piece.assign(data, data + n);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(piece));
    }
    queued_.notify_one();
    return true;
  }
  // Waits for every piece; true when all were written.
  bool finish() {
    if (thread_.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
      }
      queued_.notify_one();
      thread_.join();
    }
    return !failed_;
  }

 private:
  static constexpr size_t kBuffers = 3;

  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      queued_.wait(lock, [&] { return !queue_.empty() || done_; });
      if (queue_.empty()) return;
      std::vector<u8> piece = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      const bool written = failed_ ? false : file_.write(piece.data(), piece.size());
      lock.lock();
      failed_ = failed_ || !written;
      piece.clear();
      spare_.push_back(std::move(piece));
      freed_.notify_one();
    }
  }

  plat::AtomicFile& file_;
  std::mutex mutex_;
  std::condition_variable queued_, freed_;
  std::deque<std::vector<u8>> queue_;
  std::vector<std::vector<u8>> spare_;
  size_t made_ = 0;
  bool done_ = false, failed_ = false;
  std::thread thread_;
};

constexpr const char* kCompanionExtension = ".AUT";
constexpr u64 kLastFileTime = u64(std::numeric_limits<i64>::max());

// Everything from the last "." of the name (empty when it has none).
const char* extension_of(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot ? dot : name + std::strlen(name);
}

bool is_companion(const char* name) { return equal_nocase(extension_of(name), kCompanionExtension); }

bool is_auto_save(const char* name) { return std::strcmp(name, GameFile::kAutoSave) == 0; }

void copy_name_text(char* out, size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = 0;
}

// A text field read by the prefixed-block rule, ending in a zero whatever
// the file held.
template <size_t N>
bool take_text_field(ByteReader& r, char (&field)[N]) {
  const bool ok = take_prefixed_block(r, field, N);
  field[N - 1] = 0;
  return ok;
}

}  // namespace

std::string save_path_of(const std::string& name) { return std::string(save_folder) + name; }

std::string companion_name(const char* name) {
  return std::string(name, size_t(extension_of(name) - name)) + kCompanionExtension;
}

void GameFile::set_name(const char* text) { copy_name_text(name, sizeof name, text ? text : ""); }

// ---- header -----------------------------------------------------------------

void GameFile::fill_header(const char* new_description) {
  save_time = plat::file_time_now();
  local_save_time = plat::file_time_to_local(save_time);
  view_mode = u8(sys.view_mode);
  prev_view_mode = u8(sys.prev_view_mode);
  day = game_clock.day;
  minute = game_clock.minute;
  if (new_description) {
    std::memset(description, 0, sizeof description);
    copy_name_text(description, sizeof description, new_description);
  }
  std::memset(company_name, 0, sizeof company_name);
  company_colour = ColorRGBA{0, 0, 0, 0};
  if (const Group* player = group_array[1]) {
    copy_name_text(company_name, sizeof company_name, player->name);
    company_colour = player->colour;
  }
  format_version = 0;
  campaign_stage = u8(game.stage);
  campaign = u8(game.campaign);
}

void GameFile::write_header(ByteWriter& w) const {
  put_prefixed_field(w, kMagic, true);
  put_prefixed_field(w, save_time, true);
  put_prefixed_field(w, local_save_time, true);
  put_prefixed_field(w, view_mode, true);
  put_prefixed_field(w, prev_view_mode, true);
  put_prefixed_field(w, day, true);
  put_prefixed_field(w, minute, true);
  put_prefixed_block(w, description, sizeof description);
  put_prefixed_block(w, company_name, sizeof company_name);
  const u8 colour[4] = {company_colour.r, company_colour.g, company_colour.b, company_colour.a};
  put_prefixed_block(w, colour, sizeof colour);
  put_prefixed_field(w, u16(campaign_stage | format_version << 8), true);
  put_prefixed_field(w, campaign, true);
}

bool GameFile::read_header(ByteReader& r) {
  bool ok = [&] {
    u32 magic = 0;
    if (!take_prefixed_field(r, magic, true) || magic != kMagic) {
      game_file_array.record_error(save_error_text(13));
      return false;
    }
    u8 colour[4] = {};
    u16 version = 0;
    if (!take_prefixed_field(r, save_time, true) || !take_prefixed_field(r, local_save_time, true) ||
        !take_prefixed_field(r, view_mode, true) || !take_prefixed_field(r, prev_view_mode, true) ||
        !take_prefixed_field(r, day, true) || !take_prefixed_field(r, minute, true) ||
        !take_text_field(r, description) || !take_text_field(r, company_name) ||
        !take_prefixed_block(r, colour, sizeof colour) || !take_prefixed_field(r, version, true))
      return false;
    // The list shows these fields as they stand: a minute the clock cannot
    // show, or a file time with the top bit set (none is), is no header
    // this game wrote.
    if (!(minute >= 0 && minute <= GameClock::kDayMinutes) || save_time > kLastFileTime ||
        local_save_time > kLastFileTime)
      return false;
    company_colour = ColorRGBA{colour[0], colour[1], colour[2], colour[3]};
    campaign_stage = u8(version);
    format_version = u8(version >> 8);
    if (format_version != 0) {
      game_file_array.record_error(save_error_text(kTextNewVersion));
      return false;
    }
    return take_prefixed_field(r, campaign, true);
  }();
  if (!ok) game_file_array.record_error(save_error_text(9));
  return ok;
}

// ---- save -------------------------------------------------------------------

bool GameFile::save(const char* new_description) {
  game_file_array.report_error("");
  if (const SaveSection* unsaved = first_unsaved_section()) {
    record_section_error(10, *unsaved, " is not saved yet");
    return false;
  }
  // The entry takes the new header only once the file is written.
  GameFile made = *this;
  made.fill_header(new_description);
  // The file is written while the sections are made, so that the disk
  // works on the first pieces while the rest are made; the pieces written
  // are dropped (the buffer stays small, no page of it new).
  plat::AtomicFile file;
  ByteWriter w;
  std::optional<WriteBehind> behind;
  if (file.open(save_path_of(name).c_str())) {
    behind.emplace(file);
    w.set_sink(
        kSavePiece, [&behind](const u8* data, size_t n) { return behind->put(data, n); }, false);
  }
  made.write_header(w);
  if (!write_all(w)) return false;
  const bool handed = w.finish_sink();
  if (!handed || (behind && !behind->finish()) || !file.commit()) {
    game_file_array.record_error(save_error_text(11));
    return false;
  }
  *this = made;
  make_companion();
  return true;
}

void GameFile::make_companion() {
  if (is_auto_save(name)) {
    auto_save_name = kAutoSave;
    return;
  }
  // A companion saved over is its own automatic save: copying the current
  // one onto it would replace the game just written.
  if (is_companion(name)) {
    auto_save_name = name;
    return;
  }
  const std::string companion = companion_name(name);
  if (auto_save_name.empty() || auto_save_name == companion) return;
  const std::string source = save_path_of(auto_save_name.c_str());
  if (!plat::file_exists(source.c_str()) || plat::dir_exists(source.c_str())) return;
  if (!plat::copy_file(source.c_str(), save_path_of(companion.c_str()).c_str(), false)) return;
  auto_save_name = companion;
  const i32 added = game_file_array.add(companion.c_str(), true);
  // A copy whose header does not read is not listed; the save stands.
  if (added < 0) {
    game_file_array.remove(-added);
    game_file_array.report_error("");
  }
}

// ---- load -------------------------------------------------------------------

bool GameFile::read_image(std::vector<u8>& image) {
  game_file_array.report_error("");
  image.clear();
  const std::string path = save_path_of(name);
  plat::FileInfo info;
  if (!name[0] || !plat::get_file_info(path.c_str(), info) || info.is_dir()) {
    game_file_array.record_error(save_error_text(12));
    return false;
  }
  if (info.size > kMaxFileSize) {
    record_file_error(9, "the file is larger than 256 MB");
    return false;
  }
  if (!plat::read_whole_file(path.c_str(), image)) {
    game_file_array.record_error(save_error_text(12));
    return false;
  }
  ByteReader probe(image.data(), image.size());
  u32 magic = 0;
  if (!take_prefixed_field(probe, magic, true) || magic != kMagic) expand(image, kMaxFileSize);
  ByteReader r(image.data(), image.size());
  if (!read_header(r)) return false;
  static constexpr u8 kEnd[kMarkerBytes] = {4, 0, 0xEE, 0xEB, 0xAC, 0x2F};
  if (image.size() < kHeaderBytes + kMarkerBytes ||
      std::memcmp(image.data() + image.size() - kMarkerBytes, kEnd, kMarkerBytes) != 0) {
    record_file_error(9, "the file ends before its end marker");
    return false;
  }
  return true;
}

void GameFile::enter_loaded_view(i8 mode, i8 prev_mode) {
  // Entering the view is a new game's entry: it draws from the game's
  // generator and makes the hiring candidates afresh. A loaded game goes on
  // with its own numbers and candidates.
  const u32 seed = misc.get_seed();
  ByteWriter staff;
  staff_res.write(staff);
  sys.set_view_mode(mode, 0);
  sys.prev_view_mode = prev_mode;
  misc.set_seed(seed);
  ByteReader staff_again(staff.data(), staff.size());
  if (!staff_res.read(staff_again)) err.fatal("The staff records could not be put back after a load.");
  // The building-site panel keeps rows of the world it last listed.
  building_resturant_building_detail_panel.clear_selection();
  // A stage saved won, its end screen waiting for Next, shows it again.
  if (game.stage != 0 && game.result == 1) win_lose_screen.open(1, 1);
}

bool GameFile::load(const std::vector<u8>& image, i16 level) {
  ByteReader r(image.data(), image.size());
  if (!read_header(r) || !read_all(r)) return false;

  if (is_auto_save(name))
    auto_save_name = kAutoSave;
  else if (is_companion(name))
    auto_save_name = name;
  else
    auto_save_name = companion_name(name);

  enter_loaded_view(i8(view_mode), i8(prev_view_mode));

  if (is_auto_save(name) || is_companion(name)) {
    game.stage = i16(game.stage + 1);
    const Campaign* current = campaign_res.get_current();
    if (current && game.stage <= current->scenario_count()) {
      if (level != 0) game.difficulty = level;
      game.setup_world();
    }
  }
  game_config.apply();
  return true;
}

void GameFile::record_file_error(int text, const char* note) {
  std::string message = save_error_text(text);
  message += "\n";
  message += note;
  game_file_array.record_error(message.c_str());
}
