// The editor's decor merge: the selected decor's meshes become one static
// model file under MODEL\EXTERIOR\DECOR\ and one decor of it stands where
// they stood.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cityedit/city_edit_commands.h"
#include "cityedit/edit_support.h"
#include "core/err.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "platform/file_io.h"
#include "view/city_view.h"
#include "view/place.h"
#include "world/city/city.h"
#include "world/city/city_edit_button.h"
#include "world/city/city_edit_menu.h"
#include "world/city/decor.h"

using cityedit::say;
using cityedit::Target;

namespace {

constexpr const char* kMergeFolder = "MODEL\\EXTERIOR\\DECOR\\";
constexpr i32 kMergeLastNumber = 9999999;

struct MergePiece {
  Decor* decor;
  Actor* actor;
};

// The first free automatic name, or empty when all are taken.
std::string free_merge_name() {
  char name[64];
  for (i32 n = 0; n <= kMergeLastNumber; ++n) {
    std::snprintf(name, sizeof name, "%s%07ds.SMO", kMergeFolder, n);
    if (!plat::file_exists(name)) return name;
  }
  return {};
}

// The decor records resolve models only inside the decor tree.
bool in_merge_folder(const std::string& path) {
  const size_t n = std::strlen(kMergeFolder);
  return path.size() > n && equal_nocase(path.substr(0, n).c_str(), kMergeFolder);
}

bool merge_path(const Target& t, u32 tag, std::string& path) {
  static std::string folder;
  if (i32(tag) > 0 && (tag & 1)) {
    cityedit::Dialog d;
    d.title = "(^_^) Save models as SMO (^_^)";
    d.filters = {{"SMO (*.SMO)", "*.SMO"}};
    d.default_extension = "SMO";
    d.save = true;
    if (folder.empty()) folder = kMergeFolder;
    const std::string before = folder;
    if (!cityedit::pick_file(*t.menu, d, folder, path)) return false;
    if (!in_merge_folder(path)) {
      // A refused pick does not move the dialog's folder.
      folder = before;
      say(*t.menu, "\"%s\" is not in %s; the decor are not merged.", path.c_str(), kMergeFolder);
      return false;
    }
  } else {
    path = free_merge_name();
    if (path.empty()) return false;
  }
  for (char& c : path)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return true;
}

std::vector<MergePiece> merge_pieces(const Target& t) {
  std::vector<MergePiece> out;
  const std::vector<Decor*> selected = t.selected_last_first();
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    Decor* d = *it;
    Actor* a = d->actor ? view_actor_list[i32(d->actor)] : nullptr;
    if (!a || !a->plane) continue;
    if (a->plane->vertex_format != 1) {
      char text[512];
      std::snprintf(text, sizeof text, "ActorDef of Decor not using Vertex3d, skipping...\n\n[%s%s]",
                    d->info ? d->info->folder : "", d->info ? d->info->name : "");
      msg_box.show(text);
      continue;
    }
    out.push_back({d, a});
  }
  return out;
}

// The model record of a saved merge: found, else resolved in its folder,
// else in the default folder.
DecorInfo* merged_model(const std::string& path) {
  const std::string inside = path.substr(std::string(kMergeFolder).size());
  const size_t cut = inside.find_last_of('\\');
  const std::string folder = std::string(kMergeFolder) + (cut == std::string::npos ? "" : inside.substr(0, cut + 1));
  std::string name = inside.substr(cut == std::string::npos ? 0 : cut + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  DecorInfo* info = decor_info_array.find(name.c_str(), folder.c_str());
  if (!info) info = decor_info_array.resolve(name.c_str(), folder.c_str(), false);
  if (!info) info = decor_info_array.resolve(name.c_str(), "", true);
  return info;
}

}  // namespace

void edit_merge_decor(CityEditButton* b) {
  const u32 tag = b ? b->tag : 0;
  Target t;
  if (!cityedit::target_of(tag < 3 ? 0 : 1, t)) return;
  std::string path;
  if (!merge_path(t, tag, path)) return;
  const std::vector<MergePiece> pieces = merge_pieces(t);
  if (pieces.empty()) {
    say(*t.menu, "No decor is selected.");
    return;
  }
  if (pieces.size() == 1) {
    say(*t.menu, "Only one decor is selected.");
    return;
  }

  // Each piece in world space; equal materials fold into the first.
  Plane merged(1, 0);
  merged.init(0, 0, 0, 1);
  merged.set_vertex_format(1, nullptr);
  merged.transform_baked = 1;
  for (const MergePiece& p : pieces) {
    // Taken through a merge, which reads a shared plane's geometry from
    // its source and an edited one from itself.
    Plane piece(1, 0);
    piece.init(0, 0, 0, 1);
    piece.transform_baked = 1;
    if (!piece.merge(*p.actor->plane, true, 0)) return;
    Matrix4 world;
    p.actor->get_world_matrix(world);
    transform_vertex_records(piece.get_vertex_data(), piece.vertex_count, piece.vertex_format, world);
    piece.transform_baked = 1;
    if (!merged.merge(piece, true, 2)) {
      say(*t.menu, "The merged model would pass %d vertices; the decor are not merged.", Plane::kMaxVertices);
      return;
    }
  }
  if (merged.vertex_count == 0 || merged.triangle_count == 0) return;

  // The model's origin is the corner of its box, where its decor stands.
  auto* v = merged.vertex_records<PlaneVertex1>();
  Vector3 low(v[0].position.x, v[0].position.y, v[0].position.z);
  for (i32 i = 1; i < merged.vertex_count; ++i) {
    low.x = std::min(low.x, v[i].position.x);
    low.y = std::min(low.y, v[i].position.y);
    low.z = std::min(low.z, v[i].position.z);
  }
  for (i32 i = 0; i < merged.vertex_count; ++i) {
    v[i].position.x -= low.x;
    v[i].position.y -= low.y;
    v[i].position.z -= low.z;
  }
  merged.invalidate(Plane::kChangedVertices);
  ByteWriter image;
  if (!merged.write_static_v50(image)) return;
  // The decor go only once their model is safely on disk.
  if (!cityedit::write_whole(*t.menu, path, image.data(), image.size())) return;
  say(*t.menu, "File %s saved", path.c_str());
  for (const MergePiece& p : pieces) t.erase(*p.decor);

  DecorInfo* info = merged_model(path);
  if (!info) return;
  const u32 n = t.is_place ? decor_array.add_decor(0, t.place->floor_recno, info)
                           : decor_array.add_decor(t.city->city_no, 0, info);
  Decor* d = decor_array[n];
  if (!d) return;
  d->set_position(low.x, low.y, low.z);
  d->tint = 1;
  if (!t.is_place && t.city == city_view.get_city()) city_view.make_decor_actor(*d);
  t.decor->selected = i32(t.selected_last_first().size());
}
