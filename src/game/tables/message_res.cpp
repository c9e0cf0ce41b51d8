/*
 * Loads the message kinds, turning keyword columns into small numbers and joining each row to its
 * format text by id. The unit table and the message texts must be loaded first.
 */
#include "game/tables/message_res.h"

#include <cstring>

#include "app/interface_texts.h"
#include "core/err.h"
#include "game/tables/unit_res.h"
#include "platform/ascii_text.h"

MessageRes message_res;

namespace {

// The 1-based place of a keyword among `words` (without regard to case), 0.
i16 keyword(const TableRow& row, int column, std::initializer_list<const char*> words) {
  const TableKey k = row.key(column, 8);
  // Counting from 1 keeps 0 free for an unknown word: NORMAL among the priorities gives 2,
  // matching kNormal.
  i16 n = 1;
  for (const char* w : words) {
    if (equal_nocase(k, w)) return n;
    ++n;
  }
  return 0;
}

}  // namespace

void MessageRes::init() {
  if (loaded()) return;
  load_rows(kTable, kWidth, [](MessageInfo& r, const TableRow& row, i16 id) {
    r.scope = keyword(row, 0, {"GLOBAL", "FIRM", "UNIT"});
    r.priority = keyword(row, 8, {"URGENT", "NORMAL", "MINOR"});
    r.post_timing = keyword(row, 16, {"HOUR", "MONTH", "SKIP"});
    r.expiry_timing = keyword(row, 24, {"PERIOD", "MONTH", "SKIP"});
    const TableKey unit = row.key(32, 8);
    r.unit_kind = unit.empty() ? 0 : unit_res.search(unit);
    r.id = id;
    row.text(r.code, 40, 16);
    row.display_text(r.title, 184, 64);
    const char* format = txt_mess.get_raw("MESS", id);
    // This must come before the copy: 496 characters and the terminator exactly fill the buffer.
    if (std::strlen(format) > size_t(MessageInfo::kFormatMax)) err.fatal("MessageID: %d is too long!", int(id));
    std::strcpy(r.format, format);
    // Column 248 becomes bit 0 and column 249 bit 1, so both set give 3.
    r.flags = u8(row.flag(248) | (row.flag(249) << 1));
    // The two numbers share columns 256 and 257.
    r.threshold = row.number(250, 8);
    r.second = row.number(256, 8);
  });
}

void MessageRes::deinit() { clear_records(); }
