/*
 * Builds a city's world from its archives and answers which node, sector or ground height lies at
 * a point. CityMap::init reads the cell size, then either takes a given world box or lets
 * read_world make one node for each CreateNode entry. Contents come later: create_scene must run
 * before a node loads, because its sectors are made in the map's scene. Teardown runs the other
 * way, with node contents going before the scene that holds their sectors. Node and sector numbers
 * start at 1, and the box tree is built on the first query and dropped whenever the node list
 * changes.
 */
#include "world/city/city_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include "platform/ascii_text.h"

#include "core/err.h"
#include "core/file_txt.h"
#include "core/misc.h"
#include "core/plasma.h"
#include "core/res_lx.h"
#include "mesh/plane.h"
#include "path/path_nodes.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/node_box_tree.h"

namespace {

// Writes up to max characters and then the terminator, so dest needs max + 1 bytes. Longer names
// are cut and a null src gives an empty string.
void copy_name(char* dest, const char* src, u32 max) {
  u32 n = 0;
  if (src)
    for (; n < max && src[n]; ++n) dest[n] = src[n];
  dest[n] = 0;
}

std::vector<char> name_bytes(const char* src) {
  std::vector<char> v(CityMapNode::kNameMax + 1, 0);
  copy_name(v.data(), src, CityMapNode::kNameMax);
  return v;
}

void upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = char(*s - 'a' + 'A');
}

// The entry of an archive as a text; a missing entry is fatal.
struct ArchiveText {
  ResLx res;
  char path[300];
  char entry[48];
  FileTxt* txt = nullptr;

  // The archive is opened on the first call only, so a later call on the same object seeks in that
  // same archive. When an optional entry is missing, the text read before stays in place.
  bool open_entry(const char* archive, const char* entry_name, bool required) {
    std::snprintf(path, sizeof path, "%s", archive);
    std::snprintf(entry, sizeof entry, "%s", entry_name);
    upper(entry);
    if (!res.opened()) res.open(path, 0, 0);
    u32 size = 0;
    File* f = res.seek_name(entry, &size);
    if (!f) {
      if (required) err.fatal("%s: entry %s is missing", path, entry);
      return false;
    }
    delete txt;
    txt = new FileTxt(*f, size);
    return true;
  }
  ~ArchiveText() { delete txt; }
};

}  // namespace

// ---- the map ----

void CityMap::init(u32 map_id, const char* name, const char* display, const float* box) {
  release();
  cell_size = -1;
  id = map_id;
  copy_name(map_name, name, kNameMax);
  copy_name(display_name, display, kNameMax);
  char archive[300];
  std::snprintf(archive, sizeof archive, "MAP\\%s\\%s_11.res", map_name, map_name);
  {
    // The inner block closes scene 11's archive before the world's own archive is opened further
    // down.
    ArchiveText text;
    text.open_entry(archive, "11.STG", true);
    cell_size = read_cell_size(*text.txt);
  }
  if (cell_size < 1) err.fatal("%s: entry 11.STG gives cell size %d", archive, cell_size);
  // With a given box the world file is not read, so the map starts without nodes and the caller
  // adds them.
  if (box) {
    std::memcpy(world_box, box, sizeof world_box);
    initialised = 1;
    return;
  }
  char entry[48];
  std::snprintf(archive, sizeof archive, "MAP\\%s\\%s_%s.res", map_name, map_name, map_name);
  std::snprintf(entry, sizeof entry, "%s.WOR", map_name);
  ArchiveText text;
  text.open_entry(archive, entry, true);
  read_world(*text.txt, text.path, text.entry);
  initialised = 1;
}

// The text is read by position: three tokens, a line with the first size, a token, a line with the
// second size and one more token. Skipping one token too many or too few shifts everything that
// follows.
void CityMap::read_world(FileTxt& txt, const char* archive, const char* entry) {
  char line[300];
  for (int i = 0; i < 3; ++i) txt.get_token();
  txt.read_line(line, 256);
  const double a = std::atof(line);
  txt.get_token();
  txt.read_line(line, 256);
  const double b = std::atof(line);
  txt.get_token();
  // Sizes count in steps of 32 cells. With cell size 128, a size of 4 gives 128 * 4 * 32 = 16384
  // world units, which is 64 tiles.
  const double x = double(cell_size) * a * 32, y = double(cell_size) * b * 32;
  const double tiles_x = x / 256, tiles_y = y / 256;
  // The negated comparisons also turn away a NaN, which would pass a plain x <= 0 test. The tile
  // limit keeps the sizes well within i32 for the casts below.
  if (!(x > 0) || !(y > 0) || tiles_x > kMaxTiles || tiles_y > kMaxTiles)
    err.fatal("%s: entry %s gives world size %g x %g", archive, entry, x, y);
  const float bounds[6] = {0, 0, -5000, float(i32(x)), float(i32(y)), 5000};
  std::memcpy(world_box, bounds, sizeof world_box);
  while (const char* word = txt.get_token())
    if (equal_nocase(word, "CreateNode")) read_node(txt, archive, entry);
}

// Reads one node by position, like the world's head, and adds it with the upright box that
// encloses its rotated rectangle.
void CityMap::read_node(FileTxt& txt, const char* archive, const char* entry) {
  char line[300];
  // Takes a label and then its value; a value missing at the end of the text counts as 0. Calls
  // that discard the result still matter, since they step over a field.
  auto real = [&txt] {
    txt.get_token();
    const char* v = txt.get_token();
    return v ? std::atof(v) : 0.0;
  };
  txt.get_token();
  txt.get_token();
  txt.read_line(line, 64);
  txt.get_token();
  const int len = txt.read_line(line, 64);
  // Drops the last character that read_line counted, so it is not part of the node's name.
  if (len > 0) line[len - 1] = 0;
  char node_name[CityMapNode::kNameMax + 1];
  copy_name(node_name, line, CityMapNode::kNameMax);
  txt.read_line(line, 256);
  txt.read_line(line, 256);
  const double px = real() * 32, py = real() * 32;
  real();
  const char* unit = txt.get_token();
  const bool degrees = unit && equal_nocase(unit, "HD");
  const char* hv = txt.get_token();
  double h = hv ? std::atof(hv) : 0.0;
  // Only the unit HD, in any case, marks degrees; any other unit leaves the heading as radians.
  if (degrees) h = h * M_PI / 180.0;
  const double sx = real() * 32, sy = real() * 32;
  real();
  txt.read_line(line, 256);
  const double c = std::fabs(std::cos(h)), s = std::fabs(std::sin(h));
  // Half the extent of the rotated rectangle along each world axis. A 512 by 256 node turned by 90
  // degrees has c = 0 and s = 1, so ex = 128 and ey = 256: the sides swap.
  const double ex = c * sx / 2 + s * sy / 2, ey = c * sy / 2 + s * sx / 2;
  // A node lies in the largest world; its origin is the box's corner.
  for (double v : {px - ex, py - ey, px + ex, py + ey})
    if (!(std::fabs(v) <= kMaxWorld))
      err.fatal("%s: entry %s places node %s outside the world", archive, entry, node_name);
  const float box[6] = {float(px - ex), float(py - ey), -5000, float(px + ex), float(py + ey), 10000};
  const i32 n = add_nodes(1);
  // The origin is the low corner cut to whole units, so it can differ from the box by a fraction.
  // add_nodes has already set the node's map, which init needs for the archive path.
  get_node(n)->init(node_name, box, i32(box[0]), i32(box[1]));
}

// Needs world_box, so init must have run. A second call does nothing while the scene exists.
void CityMap::create_scene() {
  if (scene_created) return;
  scene = new Scene;
  scene->init();
  scene->clear(world_box);
  scene->set_render_option(1);
  world_reread = 1;
  scene_created = 1;
}

void CityMap::release_scene() {
  if (!scene_created) return;
  // Nodes let go of their sectors through map->scene, so this has to finish before the scene is
  // deleted.
  for (i32 i = node_count(); i >= 1; --i) nodes[size_t(i - 1)]->release_contents();
  delete scene;
  scene = nullptr;
  scene_created = 0;
}

void CityMap::release() {
  // The city's own use of the scene goes first.
  City* city = city_no ? city_array[city_no] : nullptr;
  if (city && city->get_city_map() == this) {
    city->release_scene();
    city->spare_block_2 = {};
  }
  release_scene();
  while (node_count() > 0) remove_node(node_count());
  drop_node_tree();
  nodes.clear();
  nodes.shrink_to_fit();
  query_buffer.clear();
  query_buffer.shrink_to_fit();
  initialised = 0;
  world_reread = 0;
}

// Returns the number of the first new node. The new nodes have a map but no name or box until
// their init runs.
i32 CityMap::add_nodes(i32 n) {
  drop_node_tree();
  const size_t need = nodes.size() + size_t(n);
  if (need > nodes.capacity()) {
    // The spare room saves a reallocation per node: adding one node to an empty map reserves 17
    // places. The query buffer grows along with it, which can move it and invalidate an earlier
    // query's result.
    nodes.reserve(need + kNodeGrowth);
    query_buffer.resize(need + kNodeGrowth);
  }
  const i32 first = node_count() + 1;
  for (i32 i = 0; i < n; ++i) {
    auto* node = new CityMapNode;
    node->map = this;
    nodes.push_back(node);
  }
  return first;
}

// Deleting the node releases its contents too. Higher nodes move down by one, so after removing
// node 2 of 3 the old node 3 is node 2; numbers held elsewhere must be looked up again.
void CityMap::remove_node(i32 i) {
  if (i < 1 || i > node_count()) return;
  drop_node_tree();
  delete nodes[size_t(i - 1)];
  nodes.erase(nodes.begin() + (i - 1));
}

CityMapNode* CityMap::get_node(i32 i) const { return i >= 1 && i <= node_count() ? nodes[size_t(i - 1)] : nullptr; }

// Drops a vertical segment through each nearby terrain mesh and keeps the highest hit. z is left
// untouched when nothing is hit.
bool CityMap::drawn_ground_height(float x, float y, float& z) const {
  constexpr float kTop = 100000.0f, kBottom = -100000.0f;
  bool found = false;
  for (const CityMapNode* n : nodes)
    for (i32 s = 1; n && s <= n->sector_count(); ++s) {
      const SceneSector* sector = n->get_sector(s);
      const Plane* mesh = sector ? sector->main_plane : nullptr;
      if (!mesh) continue;
      // The mesh's bounding sphere passes over the sectors far away.
      const float* b = sector->sphere;
      const float dx = x - b[0], dy = y - b[1];
      // Only the horizontal distance counts, since the ray is vertical; the extra unit allows for
      // rounding at the rim. A sector whose radius is not positive is not skipped, so its mesh is
      // still tested.
      if (b[3] > 0 && dx * dx + dy * dy > (b[3] + 1) * (b[3] + 1)) continue;
      const float segment[6] = {x, y, kTop, x, y, kBottom};
      float t = 0;
      if (!mesh->intersect_ray(&t, segment, true)) continue;
      // t is the fraction of the way down the segment: t = 0.5 is height 0 and t = 0.499 is height
      // 200.
      const float h = kTop + (kBottom - kTop) * t;
      if (!found || h > z) z = h;
      found = true;
    }
  return found;
}

// ---- the node box tree and picking ----

void CityMap::build_node_tree() {
  if (node_tree || nodes.empty()) return;
  node_tree = NodeBoxTree::build(nodes);
}

void CityMap::drop_node_tree() {
  delete[] node_tree;
  node_tree = nullptr;
}

CityMapNode** CityMap::query_nodes(const float* query_box, i32& count) {
  count = 0;
  build_node_tree();
  if (!node_tree) return nullptr;
  // The buffer has a place for each node, enough for a query box that meets them all.
  if (query_buffer.size() < nodes.size()) query_buffer.resize(nodes.size());
  node_tree->query(query_box, query_buffer.data(), count);
  return query_buffer.data();
}

namespace {
bool box_holds(const float* b, float x, float y, float z) {
  return x >= b[0] && y >= b[1] && z >= b[2] && x <= b[3] && y <= b[4] && z <= b[5];
}
}  // namespace

// Queries with a box of no size and then tests each node's own box. Edges count as inside, so on a
// shared edge the first node in the query's order wins.
CityMapNode* CityMap::find_object_at(float x, float y, float z) {
  const float point[6] = {x, y, z, x, y, z};
  i32 count = 0;
  CityMapNode** found = query_nodes(point, count);
  for (i32 i = 0; i < count; ++i)
    if (box_holds(found[i]->box, x, y, z)) return found[i];
  return nullptr;
}

// Tries the cheapest answer first: the caller's own sector, then the other sectors of the caller's
// node, then the nodes the tree finds. On 0 the sector argument keeps its old value, so callers
// must check the result before using it.
i32 CityMap::pick_object(CityMapNode*& node, SceneSector*& sector, const float* p) {
  if (node && sector && sector->area_contains(p[0], p[1], p[2])) return 1;
  const float point[6] = {p[0], p[1], p[2], p[0], p[1], p[2]};
  i32 count = 0;
  CityMapNode** found = query_nodes(point, count);
  const bool given_first = node && box_holds(node->box, p[0], p[1], p[2]);
  // The caller's node is preferred while its box holds the point, otherwise the first node found.
  // This is null when no node is there.
  CityMapNode* fallback = given_first ? node : (count > 0 ? found[0] : nullptr);
  auto try_node = [&](CityMapNode* candidate) {
    for (i32 s = 1; s <= candidate->sector_count(); ++s) {
      SceneSector* sec = candidate->get_sector(s);
      if (sec->area_contains(p[0], p[1], p[2])) {
        node = candidate;
        sector = sec;
        return true;
      }
    }
    return false;
  };
  if (given_first && try_node(node)) return 2;
  for (i32 i = 0; i < count; ++i)
    if (try_node(found[i])) return 2;
  node = fallback;
  return 0;
}

PathNode* CityMap::find_path_node(u32 kind, float x, float y, float z) {
  CityMapNode* node = nullptr;
  SceneSector* sector = nullptr;
  const float p[3] = {x, y, z};
  // The result is ignored on purpose of the search: a fallback node without a matching sector is
  // enough, as only its path graph is needed.
  pick_object(node, sector, p);
  if (!node || !node->path_nodes) return nullptr;
  // The search runs in the node's own frame, so x and y lose the origin while z stays a world
  // height.
  const D3DVECTOR local{x - float(node->origin_x), y - float(node->origin_y), z};
  float best_distance = 300.0f, best_clearance = 1e9f;
  PathNode* best = nullptr;
  node->path_nodes->find_nearest_spawn_node(kind, local, best_distance, best_clearance, best);
  return best;
}

// ---- nodes ----

void CityMapNode::archive_path(char* out, u32 size) const {
  std::snprintf(out, size, "MAP\\%s\\%s_%s.res", map ? map->map_name : "", map ? map->map_name : "", name);
}

void CityMapNode::missing_entry(const char* entry) const {
  char path[300];
  archive_path(path, sizeof path);
  err.fatal("%s: entry %s is missing", path, entry);
}

void CityMapNode::init(const char* node_name, const float* node_box, i32 ox, i32 oy) {
  copy_name(name, node_name, kNameMax);
  std::memcpy(box, node_box, sizeof box);
  origin_x = ox;
  origin_y = oy;
  char path[300];
  archive_path(path, sizeof path);
  ResLx res;
  res.open(path, 0, 0);
  res.close();
}

void CityMapNode::load_once(i32 flags) {
  if (loaded) return;
  // Set before loading starts, so a nested call returns at once. Calling load directly leaves the
  // flag at 0, which release_contents and release allow for.
  loaded = 1;
  load(flags);
}

// The script is read twice: sectors first, because the terrain is split among them, then the rest
// after a rewind. Lights, objects and water need kLoadSecondPass beside their own flag: flags 1 +
// 8 = 9 load the terrain but no objects.
i32 CityMapNode::load(i32 flags) {
  char path[300], entry[48];
  archive_path(path, sizeof path);
  std::snprintf(entry, sizeof entry, "%s.STG", name);
  ArchiveText text;
  text.open_entry(path, entry, true);
  read_sectors(*text.txt);
  if (flags & kLoadTerrain) load_ground(text.res, path);
  // The cell list is shared between nodes, so it is emptied once this node's terrain is done.
  grid_cells_clear();
  if (flags & kLoadSecondPass) {
    text.txt->rewind();
    run_script(*text.txt, flags);
  }
  if (!path_nodes) {
    path_nodes = new PathNodes;
    path_nodes->init();
  }
  return 1;
}

void CityMapNode::load_ground(ResLx& res, const char* archive) {
  char gr2[48], gri[48], cache[300];
  std::snprintf(gr2, sizeof gr2, "%s.GR2", name);
  std::snprintf(gri, sizeof gri, "%s.GRI", name);
  upper(gr2);
  upper(gri);
  // A GR2 entry wins over a GRI entry when the archive has both.
  const int kind = res.find(gr2) ? 2 : (res.find(gri) ? 1 : 0);
  const char* entry = kind == 2 ? gr2 : gri;
  std::vector<u8> bytes;
  if (kind) {
    const u32 size = res.size_by_name(entry);
    const u8* data = res.read_by_name(entry);
    if (data) bytes.assign(data, data + size);
  }
  std::snprintf(cache, sizeof cache, "MAP\\%s\\%s.pln", map->map_name, name);
  // The cache counts only while its file time compares as later than the archive's, and a refused
  // cache falls through to a full build. The scans are still needed on a hit, since the texture
  // repeat and texture table come from the grid entry.
  if (Misc::file_exists(cache) && Misc::compare_file_time(cache, archive) > 0 && load_terrain_cache(cache)) {
    if (kind == 2) scan_grid_gr2(bytes.data(), u32(bytes.size()));
    if (kind == 1) scan_grid_gri(bytes.data(), u32(bytes.size()));
    return;
  }
  // read_grid_* makes the height fields once the entry holds the grid.
  Plasma heights, alphas;
  if (kind == 2) {
    GridColumns<GridPointGr2> grid;
    if (read_grid_gr2(bytes.data(), u32(bytes.size()), heights, alphas, grid))
      build_terrain_gr2(heights, alphas, grid, cache);
  } else if (kind == 1) {
    GridColumns<GridPointGri> grid;
    if (read_grid_gri(bytes.data(), u32(bytes.size()), heights, alphas, grid))
      build_terrain_gri(heights, alphas, grid, cache);
  }
}

void CityMapNode::remove_own_water() {
  for (i32 r = water_sys.size(); r >= 1; --r) {
    if (water_sys.is_deleted(r)) continue;
    WaterSurface* w = water_sys[r];
    if (w && w->owner == this) water_sys.remove(r);
  }
}

void CityMapNode::release_world() {
  remove_own_water();
  for (i32 i = sector_count(); i >= 1; --i) remove_sector(i);
  delete path_nodes;
  path_nodes = nullptr;
}

void CityMapNode::release_contents() {
  // A load outside load_once attaches items without marking the node
  // loaded; they must not outlive the node that chains them.
  while (MapItem* item = items.newest) {
    // The number is read first, because the item may be gone once it is removed. Detaching moves
    // items.newest on, which is what ends the loop.
    const u32 record = item->record_number;
    detach_item(*item);
    map_item_array.remove(record);
  }
  if (!loaded) return;
  release_world();
  loaded = 0;
}

void CityMapNode::release() {
  release_contents();
  // release_contents returns early when the node is not marked loaded, so sectors and path nodes
  // from a direct load are released here. Running it twice is harmless, as the lists are then
  // empty and path_nodes is null.
  release_world();
  sectors.clear();
  sectors.shrink_to_fit();
  sector_names.clear();
  sector_names.shrink_to_fit();
  texture_table.clear();
  texture_table.shrink_to_fit();
  remove_own_water();
}

// Needs the map's scene to exist. sectors and sector_names run in parallel, so whatever adds or
// erases in one must do so in the other.
i32 CityMapNode::add_sector() {
  if (sectors.size() == sectors.capacity()) {
    sectors.reserve(sectors.capacity() + kSectorGrowth);
    sector_names.reserve(sectors.capacity());
  }
  sectors.push_back(map->scene->add_sector());
  sector_names.push_back(name_bytes(""));
  return sector_count();
}

void CityMapNode::remove_sector(i32 i) {
  if (i < 1 || i > sector_count()) return;
  // The scene may already be gone during CityMap::release; then only the node's own lists are
  // shortened.
  if (map && map->scene) map->scene->remove_sector(sectors[size_t(i - 1)]);
  sectors.erase(sectors.begin() + (i - 1));
  sector_names.erase(sector_names.begin() + (i - 1));
}

SceneSector* CityMapNode::get_sector(i32 i) const {
  return i >= 1 && i <= sector_count() ? sectors[size_t(i - 1)] : nullptr;
}

const char* CityMapNode::sector_name(i32 i) const {
  return i >= 1 && i <= sector_count() ? sector_names[size_t(i - 1)].data() : nullptr;
}

void CityMapNode::set_sector_name(i32 i, const char* text) {
  if (i < 1 || i > sector_count() || !text) return;
  // Replaces the whole buffer, so a pointer from an earlier sector_name call is no longer valid.
  sector_names[size_t(i - 1)] = name_bytes(text);
}

// Ignores case; among equal names the lowest-numbered sector wins.
SceneSector* CityMapNode::find_sector(const char* text) const {
  for (i32 i = 1; i <= sector_count(); ++i)
    if (equal_nocase(sector_names[size_t(i - 1)].data(), text)) return sectors[size_t(i - 1)];
  return nullptr;
}

void CityMapNode::attach_item(MapItem& item) {
  if (item.node == this) return;
  if (item.chain) item.chain->detach(item);
  items.attach(item, this);
}

void CityMapNode::detach_item(MapItem& item) {
  if (item.chain) item.chain->detach(item);
}

// The chain keeps only its newest end, so the oldest item is found by walking all the way back.
MapItem* CityMapNode::first_item() const {
  MapItem* item = items.newest;
  while (item && item->older) item = item->older;
  return item;
}

// A record sits in one node's list at a time, so it leaves its old owner first and then joins at
// the newest end.
void CityMapNode::attach_record(CityMapRecord& record) {
  if (record.owner == this) return;
  if (record.owner) record.owner->detach_record(record);
  record.owner = this;
  record.older = records_last;
  record.newer = nullptr;
  if (records_last) records_last->newer = &record;
  records_last = &record;
  if (!records_first) records_first = &record;
}

void CityMapNode::detach_record(CityMapRecord& record) {
  if (record.owner != this) return;
  // A missing neighbour means the record is at that end of the list, so the list's end pointer
  // moves instead of a link.
  if (record.newer)
    record.newer->older = record.older;
  else
    records_last = record.older;
  if (record.older)
    record.older->newer = record.newer;
  else
    records_first = record.newer;
  record.owner = nullptr;
  record.newer = record.older = nullptr;
}
