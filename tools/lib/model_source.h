#pragma once
// Model sources of the demo data: a readable text describing a static or
// skinned model (see content/README.md, "Models") compiled into the model
// stream the game reads, and folders of them packed into model archives.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/model_writer.h"

namespace kvtools {

struct ModelSource {
  ModelDescription model;
  // Skinned models: bone names in index order, with their parents (-1 for
  // a top bone) and rest positions in the game's model space (z up).
  std::vector<std::string> bone_names;
  std::vector<i32> bone_parents;
  std::vector<std::array<float, 3>> bone_positions;
};

// `folder` is where the files that `embed` names are looked for. Throws
// std::runtime_error naming the line of a fault.
ModelSource parse_model_source(const std::string& text, const std::filesystem::path& folder);

// "NAME.SMO.model" or "NAME.AM1.model" becomes the stream of NAME.SMO or
// NAME.AM1.
Bytes build_model_source(const std::filesystem::path& source);
ModelSource read_model_source(const std::filesystem::path& source);

// The ".AM3" bone tree of a skinned model's bones; none for a model
// without bones.
std::optional<Bytes> model_bone_tree(const ModelSource& source);

// A ResLx archive of a folder: every X.SMO.model (X.AM1.model) becomes the
// record X.SMO (X.AM1), a skinned model with bones also X.AM3; other files
// are stored as they are.
Bytes pack_model_archive(const std::filesystem::path& dir);

// The content rules for model sources (*.model) and model archive folders
// (NAME.RES.models/ becomes the archive NAME.RES).
std::vector<ContentRule> model_content_rules();

}  // namespace kvtools
