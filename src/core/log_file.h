#pragma once
// A text log that appends time-stamped lines, optionally switching to a new
// file every day or every ten minutes. Writers on several threads are
// serialised by a critical section.
#include "core/file.h"
#include "platform/sync.h"
#include "platform/types.h"

class LogFile : public File {
 public:
  static constexpr int kLineSize = 512;
  static constexpr int kMaxPrefix = 31;
  static constexpr u32 kRotateCheckMs = 60000;
  // Line flags: the low 8 bits are a number of leading blanks.
  static constexpr u32 kBlanks = 0xFF;
  static constexpr u32 kDate = 0x100;  // "yy-mm-dd "
  static constexpr u32 kTime = 0x200;  // "hh:mm:ss "
  static constexpr u32 kNoNewLine = 0x1000;
  // Flags of printf that make the line one value row of an SQL INSERT for
  // the log tables of a server: the first row of a file comes after the
  // statement head, the others after ",\r\n"; the kinds with a time column
  // open the row with the local time, and the text gives the rest of it.
  static constexpr u32 kSqlEvents = 0x2000;       // server events (time column)
  static constexpr u32 kSqlConnections = 0x4000;  // user connections (time column)
  static constexpr u32 kSqlCheats = 0x8000;       // cheat reports (time column)
  static constexpr u32 kSqlTrades = 0x10000;      // trades (time column)
  static constexpr u32 kSqlPoints = 0x20000;      // points

  LogFile() = default;
  ~LogFile() { close(); }

  void open(const char* name, u32 error_handling = 1, u8 length_prefix = 0);
  // prefix + "yyyymmdd.log", a new file each day.
  void open_daily(const char* prefix, u32 error_handling = 1, u8 length_prefix = 0);
  // prefix + "yyyymmdd\" + "hhm0.log", a new file every ten minutes.
  void open_ten_minutes(const char* prefix, u32 error_handling = 1, u8 length_prefix = 0);
  void close();
  bool opened() const { return open_ != 0; }

  // Appends one line; the write's result, 0 when not open.
  int write(const char* text, u32 flags);
  int printf(u32 flags, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Copies the log so far to `target` (failing when it exists) and carries on.
  int copy_to(const char* target);

 private:
  void set_prefix(const char* prefix);
  void open_current(bool new_day_folder);
  void rotate_if_due();
  int start_line(char* line, u32 flags) const;
  int sql_parts(char* line, int n, u32 flags);
  int put_line(char* line, int n, u32 flags);

  u32 open_ = 0;
  u32 daily_ = 0;
  u32 ten_minutes_ = 0;
  char prefix_[kMaxPrefix + 1] = {};
  // The prefix, eight digits and a backslash.
  char day_folder_[kMaxPrefix + 10 + 1] = {};
  u32 last_check_ = 0;
  u32 error_flag_ = 1;
  u8 prefix_flag_ = 0;
  plat::CriticalSection lock_;
};
