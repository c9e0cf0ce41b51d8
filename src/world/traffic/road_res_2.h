#pragma once
// The lane layouts of the road models, read at start from the archive
// RESOURCE\ROADLANE.RES (one text per model) into `road_res_2`: points where
// cars drive and pedestrians walk, the lanes that join them, the lane sets
// a crossing's lights switch together and where those lights stand. Road
// pieces turn a model's points and lanes into the city's waypoint graph.
//
// The reader checks what the road build later indexes without checking:
// counts, lane points and light numbers. A damaged text is a fatal report
// naming the archive, the entry and the item.
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

class ActorDef;
class FileTxt;

enum RoadPointType : u32 {
  ROAD_POINT_UNKNOWN = 0,
  ROAD_POINT_CAR = 1,
  ROAD_POINT_WALKER = 2,
};

// The type of a name, without regard to case; 0 for any other name.
RoadPointType road_point_type_of(const char* name);
// The name written for a type ("UNKNOWN" for a type without one).
const char* road_point_type_name(u32 type);

struct RoadLanePoint {
  float x = 0, y = 0, z = 0;  // model space
  u32 type = 0;
};

struct RoadLaneLight {
  float x = 0, y = 0, z = 0;
  float angle = 0;  // radians
  u32 type = 0;
};

struct RoadLaneSet {
  static constexpr u32 kAlwaysOn = 99;

  u32 phase = 0;  // the set's number in its model, or kAlwaysOn
  i32 lane_count = 0;
  std::vector<u32> from_points;  // 1-based
  std::vector<u32> to_points;
  std::vector<float> lane_values;  // above 0: given to the lane's link
  i32 light_count = 0;
  std::vector<u32> lights;  // 1-based numbers of the model's lights
};

class RoadLaneModel {
 public:
  static constexpr int kEntryNameLen = 32;
  static constexpr int kModelNameLen = 16;

  RoadLaneModel();
  ~RoadLaneModel();
  RoadLaneModel(RoadLaneModel&&) noexcept;
  RoadLaneModel& operator=(RoadLaneModel&&) noexcept;

  // The 3D definition, shared by every piece that draws the model: loaded
  // on first use from "ITEM\" + the map item's model path up to its last
  // backslash, and the map item's model file name.
  ActorDef* acquire_actor(const char* model_path, const char* model_file);
  void release_actor();
  void free();

  // The map item whose road property names this model.
  void set_map_item_id(u32 id) { map_item_id = id; }

  // ---- the lane editor's operations ----
  // Each gives the new record's 1-based number.
  i32 add_point(const RoadLanePoint& point);
  // Drops the lanes that use point n and renumbers the later points.
  void remove_point(i32 n);
  i32 add_lane_set(bool always_on);
  // Later sets move up one number, as they would reading the text back.
  void remove_lane_set(i32 n);
  // False, with the editor's message, for a pair already in the set or two
  // points of different types; false for numbers out of range.
  bool add_lane_link(i32 set, u32 from, u32 to, float value);
  bool remove_lane_link(i32 set, u32 from, u32 to);
  i32 add_light(const RoadLaneLight& light);
  // Drops the set entries that name light n and renumbers the later lights.
  void remove_light(i32 n);

  // The model's text, CR LF line ends, as the reader takes it.
  std::string text() const;

  char entry_name[kEntryNameLen + 1] = {};
  char model_name[kModelNameLen + 1] = {};
  u32 record_number = 0;
  u32 map_item_id = 0;
  i32 point_count = 0;
  std::vector<RoadLanePoint> points;
  i32 lane_set_count = 0;
  std::vector<RoadLaneSet> sets;
  i32 light_count = 0;
  std::vector<RoadLaneLight> lights;
  std::unique_ptr<ActorDef> actor_def;
  u32 ref_count = 0;
};

class RoadRes2 {
 public:
  static constexpr const char* kPath = "RESOURCE\\ROADLANE.RES";

  RoadRes2() = default;
  ~RoadRes2() { deinit(); }
  RoadRes2(const RoadRes2&) = delete;
  RoadRes2& operator=(const RoadRes2&) = delete;

  void init() { init(kPath); }
  // Loads another archive (the tools and tests).
  void init(const char* path);
  void deinit();

  // Replaces the models by the archive's; a damaged text is fatal and keeps
  // what was loaded before.
  void load(const char* path);
  // One text into a model, named `entry` in the archive `archive` for the
  // fatal reports.
  static void read_lanes(RoadLaneModel& model, FileTxt& txt, const char* archive, const char* entry);

  // 1-based; null outside 1..count.
  RoadLaneModel* get_model_lanes(i32 n);
  // The record number of an entry name, without regard to case; 0 when
  // absent. Searches the name index when built, else the records in order,
  // so of two equal names the first is found.
  i32 find_model(const char* name) const;
  RoadLaneModel* get_model_by_name(const char* name) { return get_model_lanes(find_model(name)); }
  // Builds the name index. The game never calls it.
  void sort_index();

  // Writes each model's text to a file named after its entry in `folder`
  // (created when missing), or in RESOURCE\ when null.
  void save(const char* folder) const;

  i32 count() const { return model_count; }

  u32 ready = 0;
  std::vector<RoadLaneModel> models;
  i32 model_count = 0;
  std::vector<i32> name_index;  // record numbers sorted by entry name
};

extern RoadRes2 road_res_2;
