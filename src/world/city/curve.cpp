/*
 * Stores straight and cubic Bezier curves in numbered slots, evaluates them, and edits, saves and
 * reads them. The editing loops go through the virtual points(), so one loop serves both kinds.
 * Bezier evaluation uses the coefficients a, b and c rather than the points, so a change to the
 * points must be followed by update(). Adding or deleting a curve through the array also keeps the
 * city and place lists in step, whereas read_curve only builds an object.
 */
#include "world/city/curve.h"

#include <memory>
#include <utility>

#include "api/view_api.h"
#include "core/file.h"
#include "gfx/bound_box.h"
#include "platform/bytes.h"
#include "scene/view3d.h"
#include "world/city/city.h"
#include "world/city/city_array.h"

CurveArray curve_array;
std::string CurveArray::read_fault;

namespace {

constexpr i32 kPickRadius = 3;

void put_point(ByteWriter& w, const Vector3& p) {
  w.put_f32(p.x);
  w.put_f32(p.y);
  w.put_f32(p.z);
}

Vector3 take_point(ByteReader& r) {
  Vector3 p;
  p.x = r.take_f32();
  p.y = r.take_f32();
  p.z = r.take_f32();
  return p;
}

City* city_of_curve(i16 city) { return city > 0 ? city_array[city] : nullptr; }

}  // namespace

// ---- common operations ----

void Curve::reverse() {
  std::swap(start, end);
  std::swap(start_selected, end_selected);
  update();
}

// The pointers lead into the curve itself, so writing through them edits it. Callers reserve four
// entries, enough for either kind.
i32 Curve::points(Vector3** out, u8** flags) {
  out[0] = &start, flags[0] = &start_selected;
  out[1] = &end, flags[1] = &end_selected;
  return 2;
}

u8* Curve::pick_point(i32 x, i32 y, View3D& view, i32& which) {
  Vector3* pts[4];
  u8* flags[4];
  const i32 n = points(pts, flags);
  // The Bezier order is start, control 1, control 2, end.
  const i32 numbers[2][4] = {{1, 2, 0, 0}, {1, 3, 4, 2}};
  for (i32 i = 0; i < n; ++i) {
    i32 vx = 0, vy = 0;
    if (!view.project_point(*pts[i], &vx, &vy, nullptr)) continue;
    // Both bounds are strict: for x = 100 a vx of 98 to 102 matches, while 97 and 103 do not.
    if (vx > x - kPickRadius && vx < x + kPickRadius && vy > y - kPickRadius && vy < y + kPickRadius) {
      // The row depends on the kind: the second point (i = 1) is the end of a straight curve and
      // gives 2, but control 1 of a Bezier curve and gives 3.
      which = numbers[n == 4][i];
      return flags[i];
    }
  }
  which = 0;
  return nullptr;
}

void Curve::select_none() {
  Vector3* pts[4];
  u8* flags[4];
  for (i32 i = 0, n = points(pts, flags); i < n; ++i) *flags[i] = 0;
}

void Curve::select_all() {
  Vector3* pts[4];
  u8* flags[4];
  for (i32 i = 0, n = points(pts, flags); i < n; ++i) *flags[i] = 1;
}

void Curve::toggle_all() {
  Vector3* pts[4];
  u8* flags[4];
  for (i32 i = 0, n = points(pts, flags); i < n; ++i) *flags[i] = !*flags[i];
}

bool Curve::any_selected() const {
  Vector3* pts[4];
  u8* flags[4];
  const i32 n = const_cast<Curve*>(this)->points(pts, flags);
  for (i32 i = 0; i < n; ++i)
    if (*flags[i]) return true;
  return false;
}

void Curve::toggle_in_rect(i32 x1, i32 y1, i32 x2, i32 y2, View3D& view) {
  Vector3* pts[4];
  u8* flags[4];
  for (i32 i = 0, n = points(pts, flags); i < n; ++i) {
    i32 vx = 0, vy = 0;
    if (view.project_point(*pts[i], &vx, &vy, nullptr) && vx > x1 && vx < x2 && vy > y1 && vy < y2)
      *flags[i] = !*flags[i];
  }
}

void Curve::move_selected(const Vector3& delta) {
  Vector3* pts[4];
  u8* flags[4];
  for (i32 i = 0, n = points(pts, flags); i < n; ++i)
    if (*flags[i]) *pts[i] += delta;
  // Until this call the Bezier coefficients still describe the old shape.
  update();
}

bool Curve::is_visible(View3D& view) {
  Vector3* pts[4];
  u8* flags[4];
  const i32 n = points(pts, flags);
  BoundBox box;
  // A Bezier curve stays within the hull of its four points, so a box around them encloses the
  // whole path.
  box.set_point(*pts[0]);
  for (i32 i = 1; i < n; ++i) box.add_point(*pts[i]);
  return view.test_box(box) != 0;
}

// The fields take 1 + 12 + 1 + 12 + 2 + 1 + 2 + 2 = 33 bytes. This puts the number at byte 26 and
// the kind at byte 28, where read_curve picks them out.
void Curve::write_common(ByteWriter& w) const {
  w.put_u8(start_selected);
  put_point(w, start);
  w.put_u8(end_selected);
  put_point(w, end);
  w.put_i16(number);
  w.put_u8(kind);
  w.put_i16(city);
  w.put_i16(floor);
}

bool Curve::read_common(ByteReader& r) {
  const u8 s_sel = r.take_u8();
  const Vector3 s = take_point(r);
  const u8 e_sel = r.take_u8();
  const Vector3 e = take_point(r);
  const i16 n = r.take_i16();
  const u8 k = r.take_u8();
  const i16 c = r.take_i16(), f = r.take_i16();
  // Nothing is assigned before this test, so a refused record leaves the curve as it was. The kind
  // must be set beforehand: a new curve has kind 0 and would refuse both stored kinds.
  if (!r.ok() || k != kind) return false;
  start_selected = s_sel, start = s, end_selected = e_sel, end = e;
  number = n, city = c, floor = f;
  return true;
}

bool Curve::write(File& file) {
  ByteWriter w;
  write_common(w);
  return file.write(w.bytes().data(), u32(w.bytes().size())) != 0;
}

bool Curve::read(File& file) {
  u8 image[kCommonSize];
  if (!file.read(image, sizeof image)) return false;
  ByteReader r(image, sizeof image);
  return read_common(r);
}

// ---- straight ----

Vector3& CurveStraight::point_at(Vector3& out, float t) const {
  // t is not clamped: 0 gives the start, 1 the end, and values outside run on along the same line.
  out = start + (end - start) * t;
  return out;
}

Vector3& CurveStraight::tangent_at(Vector3& out, float) const {
  out = end - start;
  return out;
}

// ---- Bezier ----

void CurveBezier::update() {
  // The order matters: b needs c, and a needs both. On one axis with points 0, 0, 3, 3 this gives
  // c = 0, b = 9 and a = 3 - 0 - 0 - 9 = -6.
  c = (control1 - start) * 3.0f;
  b = (control2 - control1) * 3.0f - c;
  a = end - start - c - b;
}

void CurveBezier::reverse() {
  std::swap(control1, control2);
  std::swap(control1_selected, control2_selected);
  // The controls are swapped first because the base method ends in update(), which reads all four
  // points.
  Curve::reverse();
}

Vector3& CurveBezier::point_at(Vector3& out, float t) const {
  // The cubic in nested form. With a = -6, b = 9, c = 0 and start 0, t = 0.5 gives 1.5.
  out = ((a * t + b) * t + c) * t + start;
  return out;
}

Vector3& CurveBezier::tangent_at(Vector3& out, float t) const {
  // The derivative, not normalised; it is zero at an end whose control lies on it. The same
  // numbers at t = 0.5 give (-9 + 18) * 0.5 = 4.5.
  out = (a * (3.0f * t) + b * 2.0f) * t + c;
  return out;
}

i32 CurveBezier::points(Vector3** out, u8** flags) {
  out[0] = &start, flags[0] = &start_selected;
  out[1] = &control1, flags[1] = &control1_selected;
  out[2] = &control2, flags[2] = &control2_selected;
  out[3] = &end, flags[3] = &end_selected;
  return 4;
}

bool CurveBezier::write(File& file) {
  if (!Curve::write(file)) return false;
  ByteWriter w;
  w.put_u8(control1_selected);
  put_point(w, control1);
  w.put_u8(control2_selected);
  put_point(w, control2);
  // The coefficients are stored as they stand, and read_own takes them back without calling
  // update().
  for (const Vector3* p : {&a, &b, &c}) put_point(w, *p);
  return file.write(w.bytes().data(), u32(w.bytes().size())) != 0;
}

bool CurveBezier::read_own(ByteReader& r) {
  const u8 c1_sel = r.take_u8();
  const Vector3 c1 = take_point(r);
  const u8 c2_sel = r.take_u8();
  const Vector3 c2 = take_point(r);
  const Vector3 ra = take_point(r), rb = take_point(r), rc = take_point(r);
  if (!r.ok()) return false;
  control1_selected = c1_sel, control1 = c1, control2_selected = c2_sel, control2 = c2;
  a = ra, b = rb, c = rc;
  return true;
}

bool CurveBezier::read(File& file) {
  u8 image[kCommonSize + kBezierSize];
  if (!file.read(image, kCommonSize) || !file.read(image + kCommonSize, kBezierSize)) return false;
  ByteReader own(image + kCommonSize, kBezierSize);
  // The second part is tried on a scratch curve, since a failure after read_common would leave
  // this one half changed.
  CurveBezier check;
  if (!check.read_own(own)) return false;
  ByteReader r(image, sizeof image);
  // One reader spans both parts: read_common stops after 33 bytes, where read_own begins.
  return read_common(r) && read_own(r);
}

// ---- the array ----

i16 CurveArray::file(Curve* curve, u8 kind, i16 city, i16 floor) {
  curve->kind = kind;
  curve->city = city;
  curve->floor = floor;
  // The slot supplies the number that both lists below record, so this comes first.
  curve->number = i16(curves_.add(curve));
  if (City* c = city_of_curve(city)) c->curves.push_back(u16(curve->number));
  ViewApi& views = view_api();
  if (floor > 0 && views.floor_is_place(u16(floor)))
    views.place_list_append(u16(floor), PlaceList::curve, u32(curve->number));
  return curve->number;
}

i16 CurveArray::add_straight(const Vector3& start, const Vector3& end, i16 city, i16 floor) {
  auto* curve = new CurveStraight;
  curve->start = start;
  curve->end = end;
  return file(curve, Curve::kStraight, city, floor);
}

i16 CurveArray::add_bezier(const Vector3& start, const Vector3& control1, const Vector3& control2, const Vector3& end,
                           i16 city, i16 floor) {
  auto* curve = new CurveBezier;
  curve->start = start;
  curve->control1 = control1;
  curve->control2 = control2;
  curve->end = end;
  const i16 n = file(curve, Curve::kBezier, city, floor);
  // Until this call a, b and c are zero, and every t would give the start point.
  curve->update();
  return n;
}

void CurveArray::del_curve(i16 number) {
  Curve* curve = curves_.get(number);
  if (!curve) return;
  // The lists are found through the curve's own city and floor, so they are updated before the
  // object goes.
  if (City* c = city_of_curve(curve->city)) {
    for (size_t i = c->curves.size(); i-- > 0;)
      if (c->curves[i] == u16(number)) {
        c->curves.erase(c->curves.begin() + std::ptrdiff_t(i));
        break;
      }
  }
  ViewApi& views = view_api();
  if (curve->floor > 0 && views.floor_is_place(u16(curve->floor)))
    views.place_list_remove(u16(curve->floor), PlaceList::curve, u32(number));
  curve->deinit();
  curves_.remove(number);
  delete curve;
}

// Unlike del_curve, this leaves the city and place lists alone.
void CurveArray::deinit() {
  for (i32 n = curves_.size(); n >= 1; --n) {
    Curve* curve = curves_.get(n);
    if (!curve) continue;
    curve->deinit();
    curves_.remove(n);
    delete curve;
  }
  curves_.slots().clear(1);
}

void CurveArray::select_none() {
  for (i32 n = curves_.size(); n >= 1; --n)
    if (Curve* c = curves_.get(n)) c->select_none();
}

void CurveArray::select_all() {
  for (i32 n = curves_.size(); n >= 1; --n)
    if (Curve* c = curves_.get(n)) c->select_all();
}

void CurveArray::toggle_all() {
  for (i32 n = curves_.size(); n >= 1; --n)
    if (Curve* c = curves_.get(n)) c->toggle_all();
}

// The caller owns the result, which is in no slot or list yet.
Curve* CurveArray::read_curve(File& file) {
  u8 common[Curve::kCommonSize];
  if (!file.read(common, sizeof common)) {
    read_fault = "curve: the record does not read";
    return nullptr;
  }
  // The kind decides which class to build, so it is taken from the raw bytes first. The number is
  // stored low byte first: 0x2C, 0x01 is 300.
  const u8 kind = common[28];
  const i16 number = i16(common[26] | common[27] << 8);
  std::unique_ptr<Curve> curve;
  if (kind == Curve::kStraight) curve = std::make_unique<CurveStraight>();
  if (kind == Curve::kBezier) curve = std::make_unique<CurveBezier>();
  if (!curve) {
    read_fault =
        "curve " + std::to_string(number) + ": kind " + std::to_string(kind) + " is neither straight nor Bezier";
    return nullptr;
  }
  // read_common compares the stored kind with this one, so it must be set before the call.
  curve->kind = kind;
  ByteReader r(common, sizeof common);
  curve->read_common(r);
  if (CurveBezier* bezier = curve->as_bezier()) {
    u8 rest[Curve::kBezierSize];
    if (!file.read(rest, sizeof rest)) {
      read_fault = "curve " + std::to_string(number) + ": its Bezier points do not read";
      return nullptr;
    }
    ByteReader br(rest, sizeof rest);
    bezier->read_own(br);
  }
  return curve.release();
}
