#pragma once
// Curves: straight or cubic Bezier paths in world space that event scripts
// create and the camera follows; each belongs to a city and maybe a place.
// `curve_array` owns them and keeps the city's and the place's curve lists
// in step. The selection flags serve the editor's picking and dragging.
#include <string>

#include "core/object_array.h"
#include "gfx/vector3.h"
#include "platform/types.h"

class ByteReader;
class ByteWriter;
class File;
class View3D;
class CurveBezier;
class CurveStraight;

class Curve {
 public:
  // The stored form: the common fields, and for a Bezier curve its own.
  static constexpr u32 kCommonSize = 33;
  static constexpr u32 kBezierSize = 62;
  static constexpr u8 kStraight = 1;
  static constexpr u8 kBezier = 2;

  Curve() = default;
  virtual ~Curve() = default;
  Curve(const Curve&) = delete;
  Curve& operator=(const Curve&) = delete;

  virtual void deinit() {}
  virtual void update() {}
  // Swaps the ends (and the controls) with their flags, then updates.
  virtual void reverse();
  virtual Vector3& point_at(Vector3& out, float t) const = 0;
  virtual Vector3& tangent_at(Vector3& out, float t) const = 0;
  // The selection flag of the first point (start, controls, end) whose
  // viewport pixel lies strictly within 3 of (x, y); `which` 1 start,
  // 2 end, 3 and 4 the controls, 0 and null for none.
  virtual u8* pick_point(i32 x, i32 y, View3D& view, i32& which);
  virtual void select_none();
  virtual void select_all();
  virtual void toggle_all();
  virtual bool any_selected() const;
  // Flips the flag of every point on screen strictly inside the rectangle.
  virtual void toggle_in_rect(i32 x1, i32 y1, i32 x2, i32 y2, View3D& view);
  // Adds the vector to every selected point, then updates.
  virtual void move_selected(const Vector3& delta);
  virtual CurveBezier* as_bezier() { return nullptr; }
  virtual CurveStraight* as_straight() { return nullptr; }
  // The stored form; false when the file fails.
  virtual bool write(File& file);
  virtual bool read(File& file);
  // The box around all its points against the view's frustum.
  virtual bool is_visible(View3D& view);

  // The points with their flags in picking order.
  virtual i32 points(Vector3** out, u8** flags);

  u8 start_selected = 0;
  Vector3 start{0, 0, 0};
  u8 end_selected = 0;
  Vector3 end{0, 0, 0};
  i16 number = 0;
  u8 kind = 0;
  i16 city = 0;
  i16 floor = 0;

  // The common fields; a kind other than the curve's own is refused and
  // changes nothing.
  void write_common(ByteWriter& w) const;
  bool read_common(ByteReader& r);
};

class CurveStraight final : public Curve {
 public:
  Vector3& point_at(Vector3& out, float t) const override;
  Vector3& tangent_at(Vector3& out, float t) const override;
  CurveStraight* as_straight() override { return this; }
};

class CurveBezier final : public Curve {
 public:
  void update() override;
  void reverse() override;
  Vector3& point_at(Vector3& out, float t) const override;
  Vector3& tangent_at(Vector3& out, float t) const override;
  CurveBezier* as_bezier() override { return this; }
  bool write(File& file) override;
  bool read(File& file) override;
  i32 points(Vector3** out, u8** flags) override;
  // Its own fields after the common ones; all or nothing.
  bool read_own(ByteReader& r);

  u8 control1_selected = 0;
  Vector3 control1{0, 0, 0};
  u8 control2_selected = 0;
  Vector3 control2{0, 0, 0};
  Vector3 a{0, 0, 0}, b{0, 0, 0}, c{0, 0, 0};
};

class CurveArray {
 public:
  static constexpr i32 kGrowth = 10;

  CurveArray() : curves_(kGrowth) {}
  ~CurveArray() { deinit(); }
  CurveArray(const CurveArray&) = delete;
  CurveArray& operator=(const CurveArray&) = delete;

  void init() {}
  i16 add_straight(const Vector3& start, const Vector3& end, i16 city, i16 floor);
  i16 add_bezier(const Vector3& start, const Vector3& control1, const Vector3& control2, const Vector3& end, i16 city,
                 i16 floor);
  void del_curve(i16 number);
  // Deletes every curve from the last to the first.
  void deinit();
  bool is_deleted(i16 number) const { return curves_.is_deleted(number); }
  Curve* operator[](i16 number) const { return curves_.get(number); }
  i32 size() const { return curves_.size(); }
  void select_none();
  void select_all();
  void toggle_all();

  // Reads one stored curve of either kind; null for a kind other than 1
  // or 2 or a short file, with the reason in read_fault.
  static Curve* read_curve(File& file);
  static std::string read_fault;

 private:
  i16 file(Curve* curve, u8 kind, i16 city, i16 floor);
  ObjectArray<Curve> curves_;
};

extern CurveArray curve_array;
