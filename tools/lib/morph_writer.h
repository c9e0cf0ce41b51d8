#pragma once
// Writers of the morph files for test fixtures (nothing in the game makes
// one): ".MDA" (the rest shape of the moving vertices per sub-mesh, then the
// targets) and ".MA" (weight keys per target). Counts are written as given
// (a count left unset is the size of its array).
#include <optional>
#include <string>
#include <vector>

#include "lib/res_writer.h"
#include "mesh/morph_def.h"

namespace kvtools {

struct MdaSubMesh {
  i32 vertex_count = 0;
  std::optional<i32> moving_count;
  std::vector<MorphRestVertexImage> moving;
};

struct MdaTarget {
  std::string name;
  // Per sub-mesh: the vertices the target lists.
  std::vector<std::vector<MorphTargetVertexImage>> vertices;
  std::vector<std::optional<i32>> counts;  // per sub-mesh; unset: the size
};

struct MdaFile {
  std::optional<i32> sub_mesh_count;
  std::vector<MdaSubMesh> sub_meshes;
  std::optional<i32> target_count;
  std::vector<MdaTarget> targets;
};

struct MaEntry {
  std::string target;
  std::optional<i32> key_count;
  std::vector<MorphWeightKey> keys;
};

struct MaFile {
  std::optional<i32> entry_count;
  float length = 0;
  std::vector<MaEntry> entries;
};

Bytes write_mda(const MdaFile& file);
Bytes write_ma(const MaFile& file);

}  // namespace kvtools
