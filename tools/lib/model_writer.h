#pragma once
// The model stream writer lives with the engine's meshes (the city editor
// saves through it too); the data tools use it under their own names.
#include "lib/res_writer.h"
#include "mesh/model_writer.h"

namespace kvtools {

using ::ModelBlocks;
using ::ModelDescription;
using ::ModelGeometry;
using ::ModelInfluence;
using ::ModelKind;
using ::ModelMaterial;
using ::ModelTextureRecord;
using ::ModelTriangle;
using ::ModelVertex;
using ::strip_from_triangles;
using ::write_model;

}  // namespace kvtools
