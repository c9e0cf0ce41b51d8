// The layout masks of items: which cells of an item's footprint are solid
// and what may stand on them, from the records of RESOURCE\ITEMLAYOUT.RES.
#include <cstring>
#include <string>

#include "core/err.h"
#include "core/file_txt.h"
#include "game/tables/item_res.h"

namespace {

// The mask index of an offset at a direction; false outside the footprint.
bool layout_index(i32 direction, i32 dx, i32 dy, i32 w, i32 d, i32& index) {
  i32 col = 0, row = 0;
  switch (direction) {
    case 0:
      col = dx, row = dy;
      break;
    case 2:
      // The footprint is turned, the mask is not. With w 3 and d 2 at direction 2, dx runs 0 to 1
      // and dy 0 to 2; offset (0, 2) gives col 2 and row 1, so index 5.
      col = dy, row = d - 1 - dx;
      break;
    case 4:
      col = w - 1 - dx, row = d - 1 - dy;
      break;
    case 6:
      col = w - 1 - dy, row = dx;
      break;
    default:
      break;
  }
  // Tested after turning, against the mask's own size, so one check serves the four directions.
  if (col < 0 || col >= w || row < 0 || row >= d) return false;
  index = row * w + col;
  return true;
}

bool in_rect(i32 x, i32 y, i32 x1, i32 y1, i32 x2, i32 y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }

}  // namespace

void ItemInfo::load_layout() {
  if (layout_looked_up) return;
  // Set before any work, so a missing record or a failed read is not tried again at each cell
  // query.
  layout_looked_up = 1;
  if (has_layout()) return;
  std::string entry = std::string(name) + ".txt";
  for (char& c : entry)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  ResLx& archive = item_res.layout_archive();
  // An archive that is not open counts as no record. The mask then stays empty and mask_cell
  // treats the item as whole.
  const i32 rec = archive.opened() ? archive.find(entry.c_str()) : 0;
  if (!rec) return;
  u32 size = 0;
  File* file = archive.seek_rec(rec, &size);
  if (!file) return;
  // The record's last byte ends the text.
  std::string bytes(size ? size - 1 : 0, '\0');
  // A failed read leaves before parsing, with the mask still empty.
  if (!bytes.empty() && !file->read(bytes.data(), u32(bytes.size()))) return;
  parse_layout(bytes.data(), u32(bytes.size()));
}

void ItemInfo::parse_layout(const char* data, u32 size) {
  layout.resize(width > 0 && depth > 0 ? width * depth : 0);
  FileTxt text(data, size);
  i32 rows = 0;
  const char* token = nullptr;
  // Testing rows first leaves a surplus token unread, for the height check below to find.
  while (rows < depth && (token = text.get_token()) != nullptr) {
    // Checked before copying, which reads exactly width characters. With width 3, the token "O+A"
    // stores 'A' in column 0, '+' in column 1 and 'O' in column 2.
    if (i32(std::strlen(token)) != width) {
      layout.release();
      err.fatal("ItemInfo::Item Layout width not matching with Item width : %s", name);
    }
    // A token lists its row from the highest column down to column 0.
    for (i32 i = 0; i < width; ++i) layout[rows * width + (width - 1 - i)] = u8(token[i]);
    ++rows;
  }
  if (rows < depth || text.get_token()) {
    layout.release();
    err.fatal("ItemInfo::Item Layout height not matching with Item height : %s", name);
  }
}

// Null means outside the footprint. An item without a mask answers '+' for its whole footprint,
// from a static so that the pointer stays valid.
const u8* ItemInfo::mask_cell(i32 direction, i32 dx, i32 dy) const {
  i32 index = 0;
  if (!layout_index(direction, dx, dy, width, depth, index)) return nullptr;
  static const u8 kWhole = '+';
  return has_layout() ? &layout[index] : &kWhole;
}

bool ItemInfo::is_cell_solid(i32 direction, i32 dx, i32 dy) {
  load_layout();
  const u8* cell = mask_cell(direction, dx, dy);
  // Only 'O' is open; the facing marks are as solid as '+'.
  return cell && *cell != 'O';
}

int ItemInfo::cell_support(i32 direction, i32 dx, i32 dy, i32 upper_direction) {
  load_layout();
  const u8* cell = mask_cell(direction, dx, dy);
  if (!cell) return kNoSupport;
  // The lower item's direction relative to the upper one's, brought into 0 to 7. Lower 0 under
  // upper 2 gives 6, which only '<' and '+' support.
  const i32 rel = ((direction + 8 - upper_direction) % 8 + 8) % 8;
  const auto facing = [rel](i32 wanted) { return rel == wanted ? kSupport : kWrongFacing; };
  switch (*cell) {
    case '+':
      return kSupport;
    case 'A':
      return facing(0);
    case '>':
      return facing(2);
    case 'V':
      return facing(4);
    case '<':
      return facing(6);
    default:
      return kNoSupport;
  }
}

bool ItemInfo::any_solid_cell_in(i32 direction, i32 x1, i32 y1, i32 x2, i32 y2, i32 rx1, i32 ry1, i32 rx2, i32 ry2) {
  if (rx1 > rx2 || ry1 > ry2) return false;
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x)
      if (in_rect(x, y, rx1, ry1, rx2, ry2) && is_cell_solid(direction, x - x1, y - y1)) return true;
  return false;
}

bool ItemInfo::all_solid_cells_in(i32 direction, i32 x1, i32 y1, i32 x2, i32 y2, i32 rx1, i32 ry1, i32 rx2, i32 ry2) {
  // An empty rectangle fails at once, even for an item with no solid cell.
  if (rx1 > rx2 || ry1 > ry2) return false;
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x)
      if (!in_rect(x, y, rx1, ry1, rx2, ry2) && is_cell_solid(direction, x - x1, y - y1)) return false;
  return true;
}

bool ItemInfo::overlaps(i32 direction, i32 x1, i32 y1, i32 x2, i32 y2, ItemInfo& other, i32 other_direction, i32 ox1,
                        i32 oy1, i32 ox2, i32 oy2) {
  // Both boxes are inclusive and share one grid; each item's mask is asked with the offset from
  // its own corner.
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x)
      if (in_rect(x, y, ox1, oy1, ox2, oy2) && is_cell_solid(direction, x - x1, y - y1) &&
          other.is_cell_solid(other_direction, x - ox1, y - oy1))
        return true;
  return false;
}

int ItemInfo::fits_on(i32 direction, i32 x1, i32 y1, i32 x2, i32 y2, ItemInfo& base, i32 base_direction, i32 bx1,
                      i32 by1, i32 bx2, i32 by2) {
  // Only remembered, because a later cell may have no support at all, and that answer outranks a
  // wrong facing.
  bool wrong_facing = false;
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x) {
      // Open cells need nothing beneath them and may hang over the edge of the base.
      if (!is_cell_solid(direction, x - x1, y - y1)) continue;
      if (!in_rect(x, y, bx1, by1, bx2, by2)) return kNoSupport;
      const int support = base.cell_support(base_direction, x - bx1, y - by1, direction);
      if (support == kNoSupport) return kNoSupport;
      if (support == kWrongFacing) wrong_facing = true;
    }
  return wrong_facing ? kWrongFacing : kSupport;
}
