#pragma once
// Every storey of every restaurant and place under its record number
// (global `floor_array`). The array owns its storeys; deleted record
// numbers are handed out again at once. Saved as one section.
#include "core/object_array.h"
#include "platform/bytes.h"
#include "world/firm/firm_types.h"

class Floor;

class FloorArray {
 public:
  static constexpr i32 kGrowthStep = 300;
  // The most storeys the saved section can number.
  static constexpr i32 kMaxFloors = 32767;

  FloorArray() = default;
  ~FloorArray() { deinit(); }
  FloorArray(const FloorArray&) = delete;
  FloorArray& operator=(const FloorArray&) = delete;

  void init() {}
  // Deletes every storey, last first, and clears the array.
  void deinit();

  // Takes the storey and answers its record number, also stored in it; 0
  // (the storey deleted) when the array is full.
  u16 add(Floor* floor);
  u16 add_new();
  void del(i32 recno);
  Floor* operator[](i32 recno) const { return slots_.get(recno); }
  bool is_deleted(i32 recno) const { return slots_.is_deleted(recno); }
  i32 size() const { return slots_.size(); }

  // The saved section: the slot frame (i16 count) with the storey's kind
  // byte as its selector, then its image; false when the storeys do not
  // fit the count.
  bool write(ByteWriter& w) const;
  // Into an empty array; false (the storeys read so far kept for the
  // caller to release) at a short or damaged section, a kind other than a
  // restaurant storey or a place (places are made by the view), or a storey
  // saved under another record number.
  bool read(ByteReader& r);

 private:
  ObjectArray<Floor> slots_{kGrowthStep};
};

extern FloorArray floor_array;
