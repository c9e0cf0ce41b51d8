#pragma once
// A city's road network: its road pieces under stable numbers, the graph
// they fill, the junction pass between neighbours, the list cars spawn
// from, the street node at each restaurant door, and the network stream
// that caches a build in MAP\<map>\<object>.ctr and keeps it in saved games.
#include <memory>
#include <vector>

#include "platform/bytes.h"
#include "world/traffic/road_piece.h"

class File;
class FileMem;
class PathNodes;

struct RoadDoor {
  u32 firm = 0;
  u32 node_a = 0;
  u32 node_b = 0;
};

class RoadPieceArray {
 public:
  static constexpr u32 kPieceGrowth = 16;
  static constexpr u32 kDoorGrowth = 4;
  // Owner ids of graph nodes are 16-bit.
  static constexpr u32 kMaxPieces = 32767;
  // Piece origins farther apart than this are never joined.
  static constexpr float kJoinDistance = 1024.0f;

  RoadPieceArray();
  ~RoadPieceArray();
  RoadPieceArray(const RoadPieceArray&) = delete;
  RoadPieceArray& operator=(const RoadPieceArray&) = delete;

  void set_owner(u32 city_no) { city = city_no; }
  void set_graph(PathNodes* g) { graph = g; }
  PathNodes* get_graph() const { return graph; }
  // Releases the pieces, lists and doors; a graph the read made is deleted.
  void deinit();
  // The per-frame hook: nothing to do.
  void process() {}

  // ---- pieces ----
  u32 add(u32 city_no);
  RoadPiece* get_piece(i32 n) const;
  u32 count() const { return piece_count; }
  // Pieces whose box (position and lane points) meets the box (bounds
  // included), lowest numbers first, at most `max`.
  i32 query_box(const float box[6], i32 max, RoadPiece** out) const;
  // The first piece whose actor's bounding sphere holds the point.
  RoadPiece* piece_at(float px, float py, float pz) const;
  // The node grid of a graph, for the build of many pieces.
  RoadNodeGrid* node_grid(PathNodes* g);

  // ---- junctions ----
  void reset_junctions();
  i32 join_all();
  // The same, every pair tried as the plain double loop does.
  i32 join_all_plain();

  // ---- car spawning ----
  void prepare_spawn_list();
  // With the camera's target point given.
  void prepare_spawn_list_at(const D3DVECTOR& target);
  // The list prepare_spawn_list put off, made before a car is placed.
  void ensure_spawn_list();

  // ---- restaurant doors ----
  void set_firm_nodes(u32 firm, u32 node_a, u32 node_b);
  const RoadDoor* find_firm_nodes(u32 firm) const;
  void remove_door(u32 firm);

  // ---- the stream ----
  // Needs the graph and a live owner city; false when it has neither. A
  // prefixed stream puts a u16 length before every item (saved games).
  bool write(ByteWriter& w, bool prefixed) const;
  // 0 after a failed write.
  int write(File& file) const;
  // Writes a temporary file and replaces `path` only when every write
  // succeeded; a cache that cannot be written is noted once and skipped.
  int write_file(const char* path) const;
  // Reads a stream into this array, which has no pieces. A damaged stream
  // is refused (0) and leaves nothing behind: no pieces, graph nodes,
  // lights, plots or intersections.
  int read(ByteReader& r, bool prefixed);
  int read(FileMem& file);

  // ---- fields ----
  std::vector<RoadDoor> doors;
  u32 door_capacity = 0;
  u32 city = 0;
  std::vector<std::unique_ptr<RoadPiece>> pieces;
  u32 piece_count = 0;
  u32 piece_capacity = 0;
  u32 in_view_count = 0;
  std::vector<RoadPiece*> spawn_pieces;
  std::vector<float> spawn_weights;
  u32 spawn_count = 0;
  float spawn_weight_sum = 0;
  PathNodes* graph = nullptr;

 private:
  void refresh_model_crossing();
  // How many pieces ahead the walks over every piece fetch.
  static constexpr u32 kPieceFetchAhead = 8;
  std::vector<u8> model_crossing_;  // per lane model: two or more lane sets
  D3DVECTOR spawn_target_{};
  bool spawn_stale_ = false;
  // What the count of pieces in view and the list were made from.
  struct SpawnKey {
    u32 changes = 0, pieces = 0;
    i32 models = 0;
    const void* model_table = nullptr;
    friend bool operator==(const SpawnKey&, const SpawnKey&) = default;
  };
  SpawnKey spawn_key_;
  bool spawn_key_valid_ = false;
  void grow_to(u32 capacity);
  std::unique_ptr<PathNodes> own_graph_;
  std::vector<std::unique_ptr<RoadNodeGrid>> grids_;
};
