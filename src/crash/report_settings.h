#pragma once
// BUGREPORT.INI in the save folder: which server the player lets the
// reporter send to. Lines "host = NAME" and "port = N"; no file or no host
// means no server.
#include <cstddef>
#include <string>

#include "platform/types.h"

struct ReportSettings {
  static constexpr u16 kDefaultPort = 2907;
  static constexpr size_t kMaxLine = 300;
  static constexpr size_t kMaxHost = 255;
  static constexpr size_t kMaxFile = 64 * 1024;

  std::string host;  // empty: no server
  u16 port = kDefaultPort;
};

// Lines are cut at 300 bytes; a host over 255 characters or holding other
// than letters, digits, '-' and '.' is refused; a port outside 1-65535
// gives 2907; other lines are ignored; a later line replaces an earlier one.
ReportSettings read_report_settings(const u8* data, size_t size);
// The file in `folder` (ending in '/'); no server when it is missing,
// unreadable or larger than 64 KiB.
ReportSettings load_report_settings(const std::string& folder);
