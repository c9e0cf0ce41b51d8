// The item layout archive RESOURCE\ITEMLAYOUT.RES: one mask text per item.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/file_txt.h"
#include "fuzz_target.h"
#include "game/tables/item_res.h"
#include "lib/archive_folder.h"
#include "lib/res_writer.h"

namespace {

// The size the record's own rows give (the first token and their count),
// cut to what a mask may hold.
void layout_size_of(ResLx& archive, i32 rec, i16& width, i16& depth) {
  // Every early return below leaves this 1 x 1 size, so the caller has a usable size even for a
  // record that cannot be read.
  width = depth = 1;
  u32 size = 0;
  File* file = archive.seek_rec(rec, &size);
  // One byte is dropped from the text below, so a record needs two to leave any. The upper limit
  // is 8320 bytes, twice 64 rows of 65 characters.
  if (!file || size < 2 || size > 64 * 65 * 2) return;
  std::string text(size - 1, '\0');
  if (!file->read(text.data(), u32(text.size()))) return;
  FileTxt txt(text.data(), u32(text.size()));
  const char* token = txt.get_token();
  if (!token) return;
  width = i16(std::min<size_t>(std::strlen(token), 64));
  // The first token is already taken, so counting starts at 1: three tokens give a depth of 3, and
  // the count stops at 64.
  i32 rows = 1;
  while (txt.get_token() && rows < 64) ++rows;
  depth = i16(rows);
}

void item_layout_run(const u8* data, size_t size) {
  ResLx& archive = item_res.layout_archive();
  // The archive belongs to the global item_res and may still be open on an earlier file, so it is
  // closed before that file is replaced.
  archive.close();
  kvfuzz::write_input("ITEMLAYOUT.RES", data, size);
  archive.open("ITEMLAYOUT.RES", 0, 0);
  kvfuzz::reached();
  for (i32 rec = 1; rec <= archive.rec_count(); ++rec) {
    std::string name = archive.index_entry(rec)->name;
    // The comparison is case-sensitive; names shorter than the extension are skipped first, which
    // keeps the subtraction from wrapping.
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".TXT")) continue;
    // The item is named after the record without its extension, so A.TXT is asked for by an item
    // called A.
    name.resize(name.size() - 4);
    i16 width = 1, depth = 1;
    layout_size_of(archive, rec, width, depth);
    // The record's own size, and one a column wider (a fatal mismatch).
    for (i16 extra = 0; extra <= 1; ++extra) {
      ItemInfo item;
      std::snprintf(item.name, sizeof item.name, "%s", name.c_str());
      item.width = i16(width + extra);
      item.depth = depth;
      // A FatalError is an accepted answer to a bad mask, and the loop goes on to the next width.
      // Other exceptions are not caught here.
      try {
        item.load_layout();
      } catch (const FatalError&) {
        continue;
      }
      if (item.has_layout() && item.layout.size() != item.width * item.depth) std::abort();
      ItemInfo cup;
      cup.width = cup.depth = 1;
      // The cup never goes through load_layout(), so its flag is set by hand.
      cup.layout_looked_up = 1;
      for (i32 d = 0; d < 8; d += 2)
        for (i32 y = -1; y <= item.depth; ++y)
          for (i32 x = -1; x <= item.width; ++x) {
            item.is_cell_solid(d, x, y);
            cup.fits_on(d, x, y, x, y, item, 0, 0, 0, item.width - 1, item.depth - 1);
          }
      // Direction 2 takes the far corner with depth and width swapped, direction 4 does not: an
      // item 3 wide and 2 deep passes 1, 2 here and 2, 1 below.
      item.any_solid_cell_in(2, 0, 0, item.depth - 1, item.width - 1, 0, 0, 1, 1);
      item.all_solid_cells_in(4, 0, 0, item.width - 1, item.depth - 1, 1, 1, 2, 2);
    }
  }
  archive.close();
}

void item_layout_seeds(kvfuzz::Seeds& out) {
  out.push_back({"demo.res", kvtools::pack_archive_folder(kvfuzz::source_path("content/RESOURCE/ITEMLAYOUT.RES.reslx"),
                                                          kvtools::ArchiveKind::res_lx)});
  // The extra byte keeps the terminating zero, the one layout_size_of() drops again. An empty
  // string therefore becomes a single byte.
  const auto text = [](const char* s) { return kvtools::Bytes(s, s + std::strlen(s) + 1); };
  out.push_back({"shapes.res", kvtools::make_res_lx({{"A.TXT", text("+A>V<O\r\n")},
                                                     {"B.TXT", text("XX,XX:XX=XX\tXX\r\n")},
                                                     {"C.TXT", text("")},
                                                     {"lower.txt", text("OX")}})});
}

const int item_layout_registered = kvfuzz::add_target({"item_layout", item_layout_run, item_layout_seeds, nullptr});

}  // namespace
