// The city view's part of a saved game.
#include <cmath>

#include "platform/bytes.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/floor_array.h"
#include "world/firm/room.h"

namespace {

bool finite_camera(const Camera3D& c) {
  // A single NaN or infinity among the nine values is enough to refuse the whole saved state.
  for (float v : {c.x, c.y, c.z, c.h_dir, c.v_dir, c.roll, c.dist, c.field, c.ortho_scale})
    if (!std::isfinite(v)) return false;
  return true;
}

// 0 names none; any other number must name a live record.
template <class Array>
bool names_record_or_none(const Array& array, i32 n) {
  // The range is tested before the array is indexed, so a damaged number, negative or past size(),
  // is refused without being looked up.
  return n == 0 || (n > 0 && n <= array.size() && array[n] != nullptr);
}

}  // namespace

CityViewState CityView::saved_state() const {
  CityViewState s;
  // A restored view does not resume a move, so a camera in flight is saved where it was heading.
  s.camera = cam_man && cam_man->is_moving() ? cam_man->target_camera() : installed_camera();
  s.city = city;
  s.building = building;
  s.storey = storey;
  s.room = room;
  s.wall_mode = wall_mode;
  return s;
}

bool CityView::restore_saved_state(const CityViewState& s) {
  // All checks stand before the first assignment: a refused state leaves the view exactly as it
  // was.
  if (!finite_camera(s.camera) || s.wall_mode > 2) return false;
  if (!names_record_or_none(city_array, s.city) || !names_record_or_none(occupier_array, s.building) ||
      !names_record_or_none(floor_array, s.storey) || !names_record_or_none(room_array, s.room))
    return false;
  city = s.city;
  building = s.building;
  storey = s.storey;
  room = s.room;
  wall_mode = s.wall_mode;
  if (view3d) view3d->set_camera(&s.camera);
  if (cam_man) cam_man->finish_move();
  // The mode is not saved but derived: a named storey gives mode 1, and storey 0 gives mode 0.
  set_view_mode(ViewMode(storey ? 1 : 0));
  publish_focus();
  return true;
}

void CityView::write(ByteWriter& w) const {
  const CityViewState s = saved_state();
  // read takes the fields in this same order and with these widths: one i32, nine floats, four i16
  // and one u8. A change here needs the same change there.
  w.put_i32(s.camera.type);
  for (float v : {s.camera.x, s.camera.y, s.camera.z, s.camera.h_dir, s.camera.v_dir, s.camera.roll, s.camera.dist,
                  s.camera.field, s.camera.ortho_scale})
    w.put_f32(v);
  for (i16 v : {s.city, s.building, s.storey, s.room}) w.put_i16(v);
  w.put_u8(s.wall_mode);
}

bool CityView::read(ByteReader& r) {
  CityViewState s;
  s.camera.type = r.take_i32();
  for (float* v : {&s.camera.x, &s.camera.y, &s.camera.z, &s.camera.h_dir, &s.camera.v_dir, &s.camera.roll,
                   &s.camera.dist, &s.camera.field, &s.camera.ortho_scale})
    *v = r.take_f32();
  for (i16* v : {&s.city, &s.building, &s.storey, &s.room}) *v = r.take_i16();
  s.wall_mode = r.take_u8();
  // The reader's state is checked once, after the last take; a record that ended early is refused
  // before any value reaches the view.
  return r.ok() && restore_saved_state(s);
}
