/*
 * Loads the models, images, animation sets and certain tables of a data folder with the game's own
 * readers and lists those that fail. The path and extension of each file choose its reader, and
 * files that match no case are passed over. Archives under the model and texture folders are
 * opened and their records tested one by one. Every reader runs through one wrapper that turns a
 * fatal report into a message, so a bad file does not stop the rest.
 */
#include "lib/data_file_check.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "core/err.h"
#include "core/file.h"
#include "core/res_lx.h"
#include "game/tables/opinion_res.h"
#include "lib/content_build.h"
#include "lib/tool_reports.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/plane.h"
#include "mesh/skin.h"
#include "platform/image/image.h"
#include "platform/message_box.h"
#include "world/traffic/road_res_2.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

std::string upper_extension(const std::string& name) {
  // The dot is kept, so "a.b.smo" gives ".SMO"; a name without a dot gives an empty string.
  const size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

bool is_image(const std::string& ext) {
  return ext == ".TGA" || ext == ".DDS" || ext == ".BMP" || ext == ".JPG" || ext == ".JPEG" || ext == ".PNG";
}

// Reads one model or image; "" when the reader takes it.
std::string read_bytes(const std::string& ext, const std::vector<u8>& bytes) {
  if (is_image(ext)) {
    plat::image::Image image;
    std::string error;
    return plat::image::load_image(bytes.data(), bytes.size(), image, error) ? "" : error;
  }
  FileMem file;
  file.open_mem(bytes.data(), u32(bytes.size()));
  Plane plane(1, 0);
  if (ext == ".SMO") return plane.load_static(file, 0) == 1 ? "" : "the model reader refused it";
  Skin skin;
  // Callers pass only images, .SMO and .AM1, so what is left at this point is .AM1, which needs a
  // skin to load into.
  return plane.load_skinned(file, skin, 0, 0) == 1 ? "" : "the model reader refused it";
}

}  // namespace

std::vector<std::string> check_data_files(const fs::path& data) {
  // Fatal reports are taken as the file's error; boxes stay quiet.
  ToolReports quiet([](const plat::MessageBoxCall& call) { return plat::default_answer(call.style); });
  BuiltInBoneNames names;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(data))
    if (e.is_regular_file()) files.push_back(e.path());
  // Puts the messages in the same order on each run, whatever order the folder listing has.
  std::sort(files.begin(), files.end());

  std::vector<std::string> errors;
  // The reader returns its error text, or an empty string on success. Only FatalError is caught;
  // another exception, such as a file that cannot be opened, ends the whole check. Line ends are
  // trimmed from the text so that each message stays on one line.
  auto check = [&](const std::string& where, const std::function<std::string()>& read) {
    std::string error;
    try {
      error = read();
    } catch (const FatalError& e) {
      error = e.what();
    }
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
    if (!error.empty()) errors.push_back(where + ": " + error);
  };
  for (const fs::path& path : files) {
    // The generic form has forward slashes on every platform, which the path comparisons below
    // depend on.
    const std::string where = path.lexically_relative(data).generic_string();
    const std::string ext = upper_extension(path.filename().string());
    if (ext == ".SMO" || ext == ".AM1" || is_image(ext)) {
      check(where, [&] { return read_bytes(ext, read_binary_file(path)); });
    } else if (ext == ".AM2") {
      check(where, [&] {
        AnimDef set;
        // This loader takes a folder with its closing slash and a name without extension, so the
        // path is split. Its failures arrive as FatalError, and reaching the return means it
        // loaded.
        set.load((path.parent_path().string() + "/").c_str(), path.stem().string().c_str(), false);
        return std::string();
      });
    } else if (where == "RESOURCE/OPINION.RES") {
      check(where, [&] {
        const std::vector<u8> bytes = read_binary_file(path);
        OpinionRes opinions;
        opinions.read_image(bytes.data(), bytes.size(), where.c_str());
        return std::string();
      });
    } else if (where == "RESOURCE/ROADLANE.RES") {
      check(where, [&] {
        RoadRes2 lanes;
        lanes.load(path.string().c_str());
        return std::string();
      });
    } else if (ext == ".RES" && (where.rfind("MODEL/", 0) == 0 || where.rfind("TEXTURE/", 0) == 0)) {
      check(where, [&] {
        ResLx archive;
        archive.open(path.string().c_str(), 0, 0);
        // Records are numbered from 1, so the count itself is the last valid index.
        for (i32 i = 1; i <= archive.rec_count(); ++i) {
          const std::string name = archive.index_entry(i)->name;
          const std::string record_ext = upper_extension(name);
          if (record_ext != ".SMO" && record_ext != ".AM1" && !is_image(record_ext)) continue;
          const u8* bytes = archive.read(i);
          // The nested check gives each bad record its own message and lets the loop go on. A
          // fatal report from opening the archive or fetching a record is caught by the outer
          // check instead and ends this archive.
          check(where + "/" + name,
                [&] { return read_bytes(record_ext, std::vector<u8>(bytes, bytes + archive.rec_size(i))); });
        }
        archive.close();
        return std::string();
      });
    }
  }
  return errors;
}

}  // namespace kvtools
