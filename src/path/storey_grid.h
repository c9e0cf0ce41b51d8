#pragma once
// The cell grid of one storey as the grid path finder reads and writes it.
// The restaurant storey implements it; the finder reads the cells in place
// and changes codes only through set_cells, so that a view showing the
// storey can refresh.
#include "platform/types.h"

class StoreyGrid {
 public:
  // Cell codes (byte 0 of a cell).
  enum CellCode : u8 {
    AIR = 0,
    OPEN = 1,
    BLOCKED_UNIT = 2,
    BLOCKED_ITEM = 3,
    WALL_CAN_SHARE = 4,
    WALL_NOT_SHARE = 5,
    WINDOW_ARCH = 6,
    WINDOW_RECT = 7,
    LOBBY_DOOR = 8,
    DOOR = 9,
    DOOR_FRAME = 10,
    STAIR = 11,
    UNIT_ON_FRAME = 12,
    STAGE = 13,
    UNIT_ON_STAGE = 14,
  };

  virtual ~StoreyGrid() = default;

  virtual i16 width() const = 0;
  virtual i16 height() const = 0;
  // width x height cells, row by row, two bytes a cell: the cell code, then
  // the kind of the room whose inner area covers the cell (0 outside rooms).
  // Cell (x, y) starts at byte 2·x + 2·y·width.
  virtual const u8* cells() const = 0;
  // Writes `code` into byte 0 of every cell of the inclusive rectangle.
  virtual void set_cells(i16 x1, i16 y1, i16 x2, i16 y2, u8 code) = 0;
};
