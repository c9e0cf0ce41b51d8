/*
 * Writes text lines to a log file through the File base class and, in the daily and ten-minute
 * modes, moves on to a new file as the clock advances. The three open methods store the mode,
 * prefix and append settings, and open_current builds the dated name from them. A write takes the
 * lock, lets rotate_if_due reopen the file, builds the line in a 512-byte stack buffer and hands
 * it to put_line. The order matters because the SQL lead depends on the size of the file in use
 * after rotation. open_ gates the writers, which return 0 while it is zero.
 */
#include "core/log_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/misc.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/local_time.h"

namespace {

// Creates every folder named along the path.
void make_folders(const char* path) {
  // Starting at 1 skips a leading separator, and text after the last separator is taken as a file
  // name: "log\a\x.log" makes "log", then "log\a".
  std::string p(path);
  for (size_t i = 1; i < p.size(); ++i)
    if (p[i] == '\\' || p[i] == '/') plat::create_directory(p.substr(0, i).c_str());
}

}  // namespace

void LogFile::open(const char* name, u32 error_handling, u8 length_prefix) {
  close();
  daily_ = 0;
  ten_minutes_ = 0;
  error_flag_ = error_handling;
  prefix_flag_ = length_prefix;
  File::append(name, error_handling, length_prefix);
  open_ = 1;
}

void LogFile::set_prefix(const char* prefix) {
  // The array holds 31 characters and the terminator, so the length is tested before the unbounded
  // copy.
  if (std::strlen(prefix) > size_t(kMaxPrefix)) err.fatal("log file prefix too long");
  std::strcpy(prefix_, prefix);
}

void LogFile::open_daily(const char* prefix, u32 error_handling, u8 length_prefix) {
  close();
  set_prefix(prefix);
  daily_ = 1;
  ten_minutes_ = 0;
  error_flag_ = error_handling;
  prefix_flag_ = length_prefix;
  open_current(true);
  open_ = 1;
}

void LogFile::open_ten_minutes(const char* prefix, u32 error_handling, u8 length_prefix) {
  close();
  set_prefix(prefix);
  daily_ = 0;
  ten_minutes_ = 1;
  error_flag_ = error_handling;
  prefix_flag_ = length_prefix;
  // An empty remembered folder matches no real one, and the true argument also forces the folder
  // to be made on the first open.
  day_folder_[0] = 0;
  open_current(true);
  open_ = 1;
}

// Both flags must be set before the call, since ten_minutes_ picks the name pattern. The folder
// part is remembered in day_folder_, so the periodic reopen within one day makes no folders again.
void LogFile::open_current(bool new_day_folder) {
  const plat::LocalTime t = plat::local_time_now();
  char name[kMaxPrefix + 32];
  if (ten_minutes_) {
    char folder[sizeof day_folder_];
    std::snprintf(folder, sizeof folder, "%s%04d%02d%02d\\", prefix_, t.year, t.month, t.day);
    if (new_day_folder || std::strcmp(folder, day_folder_) != 0) {
      std::strcpy(day_folder_, folder);
      make_folders(day_folder_);
    }
    // Integer division drops the last minute digit: 14:37 gives 37 / 10 * 10 = 30, hence
    // "1430.log".
    std::snprintf(name, sizeof name, "%s%02d%02d.log", day_folder_, t.hour, t.minute / 10 * 10);
  } else {
    std::snprintf(name, sizeof name, "%s%04d%02d%02d.log", prefix_, t.year, t.month, t.day);
    make_folders(name);
  }
  // Rotation is timed from the latest open, not from the start of a day or ten-minute slot.
  last_check_ = Misc::get_time();
  File::append(name, error_flag_, prefix_flag_);
}

void LogFile::close() {
  if (!open_) return;
  plat::CriticalSectionLock lock(lock_);
  open_ = 0;
  File::close();
}

// Called with the lock held. The file is reopened under the current name once the interval has
// passed, even if that name is unchanged. A file opened at 14:39:30 therefore still takes a line
// written at 14:40:20.
void LogFile::rotate_if_due() {
  if (!daily_ && !ten_minutes_) return;
  if (Misc::get_time() - last_check_ <= kRotateCheckMs) return;
  File::close();
  open_current(false);
}

int LogFile::start_line(char* line, u32 flags) const {
  // Up to 255 blanks plus 9 characters each for date and time make at most 273, which leaves room
  // in the line for text.
  int n = int(flags & kBlanks);
  std::memset(line, ' ', size_t(n));
  const plat::LocalTime t = plat::local_time_now();
  if (flags & kDate)
    n += std::snprintf(line + n, size_t(kLineSize - n), "%02d-%02d-%02d ", t.year % 100, t.month, t.day);
  if (flags & kTime) n += std::snprintf(line + n, size_t(kLineSize - n), "%02d:%02d:%02d ", t.hour, t.minute, t.second);
  return n;
}

// Needs three free bytes at line + n, for CR, LF and the terminator. The terminator serves the
// debug output and is not counted in the file write.
int LogFile::put_line(char* line, int n, u32 flags) {
  if (!(flags & kNoNewLine)) {
    line[n++] = '\r';
    line[n++] = '\n';
  }
  line[n] = 0;
  const int r = File::write(line, u32(n));
  plat::output_debug_string(line);
  return r;
}

int LogFile::write(const char* text, u32 flags) {
  if (!open_) return 0;
  plat::CriticalSectionLock lock(lock_);
  rotate_if_due();
  char line[kLineSize];
  int n = start_line(line, flags);
  // Null text counts as empty, so the stamp and line end are still written.
  const size_t len = text ? std::strlen(text) : 0;
  if (size_t(n) + len + 3 <= size_t(kLineSize)) {
    std::memcpy(line + n, text, len);
    n += int(len);
  } else if (len > 3) {
    // Cut so that the line end still fits.
    const int room = kLineSize - 4 - n;
    std::memcpy(line + n, text, size_t(room));
    n += room;
  }
  return put_line(line, n, flags);
}

namespace {

struct SqlTable {
  u32 flag;
  bool time_column;
  const char* head;
};

// The order decides when several SQL flags are set: the first match wins.
constexpr SqlTable kSqlTables[] = {
    {LogFile::kSqlEvents, true, "INSERT INTO server_events (event_time, text) VALUES\r\n"},
    {LogFile::kSqlConnections, true,
     "INSERT INTO user_connections (event_time, user_name, address, action) VALUES\r\n"},
    {LogFile::kSqlCheats, true, "INSERT INTO cheat_reports (event_time, user_name, report) VALUES\r\n"},
    {LogFile::kSqlTrades, true, "INSERT INTO trades (event_time, seller, buyer, item, price) VALUES\r\n"},
    {LogFile::kSqlPoints, false, "INSERT INTO points (user_name, points) VALUES\r\n"},
};

}  // namespace

int LogFile::sql_parts(char* line, int n, u32 flags) {
  for (const SqlTable& table : kSqlTables) {
    if (!(flags & table.flag)) continue;
    const char* lead = File::size() == 0 ? table.head : ",\r\n";
    n += std::snprintf(line + n, size_t(kLineSize - n), "%s", lead);
    if (table.time_column) {
      const plat::LocalTime t = plat::local_time_now();
      n += std::snprintf(line + n, size_t(kLineSize - n), "(\"%02d-%02d-%02d %02d:%02d:%02d\",", t.year, t.month, t.day,
                         t.hour, t.minute, t.second);
    }
    break;  // one row a line
  }
  return n;
}

int LogFile::printf(u32 flags, const char* format, ...) {
  if (!open_) return 0;
  plat::CriticalSectionLock lock(lock_);
  rotate_if_due();
  char line[kLineSize];
  int n = sql_parts(line, start_line(line, flags), flags);
  // With 18 characters used, room is 491. A 600-character text is cut to that, n becomes 509, and
  // the line end and terminator fill the buffer exactly.
  const int room = kLineSize - 3 - n;  // at most 509 - used characters
  va_list args;
  va_start(args, format);
  const int wrote = std::vsnprintf(line + n, size_t(room + 1), format, args);
  va_end(args);
  // vsnprintf returns the untruncated length, hence the clamp; a negative result adds no text.
  if (wrote > 0) n += wrote < room ? wrote : room;
  return put_line(line, n, flags);
}

// The lock keeps writers out while the file is closed. The name is saved first, and the log is
// reopened whether or not the copy worked.
int LogFile::copy_to(const char* target) {
  if (!open_) return 0;
  plat::CriticalSectionLock lock(lock_);
  const std::string name = File::name();
  File::close();
  const bool copied = plat::copy_file(name.c_str(), target, true);
  File::append(name.c_str(), error_flag_, prefix_flag_);
  return copied ? 1 : 0;
}
