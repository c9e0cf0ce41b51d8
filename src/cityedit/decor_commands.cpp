// The editor's commands that choose, replace and re-texture decor models.
#include <string>
#include <vector>

#include "app/mouse.h"
#include "cityedit/city_edit_commands.h"
#include "cityedit/edit_support.h"
#include "game/tables/shadow_res.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/view_2d.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/city.h"
#include "world/city/city_edit_button.h"
#include "world/city/city_edit_menu.h"
#include "world/city/decor.h"

using cityedit::say;
using cityedit::Target;

namespace {

// Used only while a command's remembered folder is empty; after a pick the dialog opens where the
// last file was.
constexpr const char* kDecorFolder = "MODEL\\EXTERIOR\\DECOR\\";
// The owner type of the decor preview, as the city view's mode 11 makes it.
constexpr i32 kDecorPreviewOwner = 41;

// The model picked in the SMO dialog of a command with its own folder.
DecorInfo* pick_model(CityEditMenu& menu, std::string& folder) {
  // The folder belongs to the calling command and pick_file moves it on success. A file picked in
  // the working folder itself leaves it empty, so the next call starts at the decor folder again.
  if (folder.empty()) folder = kDecorFolder;
  cityedit::Dialog d;
  d.title = "(^_^) Load SMO / BDM (^_^)";
  d.filters = {{"SMO (*.SMO)", "*.SMO"}};
  std::string picked;
  if (!cityedit::pick_file(menu, d, folder, picked)) return nullptr;
  return cityedit::model_of_path(menu, picked);
}

// Gives the actor only while the view's list still holds that same pointer in the remembered slot.
// A preview released elsewhere, or a slot taken by another actor, gives null without the old
// pointer being followed. Slot 0 counts as none.
Actor* live(const EditorActorRef& ref) {
  return ref.actor && ref.slot > 0 && view_actor_list[ref.slot] == ref.actor ? ref.actor : nullptr;
}

}  // namespace

void edit_choose_decor_model(CityEditButton* b) {
  static std::string folder;
  Target t;
  // A null button counts as tag 0, the city.
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  DecorInfo* info = pick_model(*t.menu, folder);
  // Picking the model already chosen changes neither the use counts nor the preview.
  if (!info || info == t.decor->model) return;
  // The new model's use is taken before the old can go with its last.
  decor_info_array.add_use(info);
  if (t.decor->model) decor_info_array.release_use(t.decor->model);
  t.decor->model = info;
  Actor* old = live(t.decor->preview);
  // With no preview standing, the choice alone is changed. Otherwise its position, heading and
  // scale are read before the release, as the old actor must not be touched after it.
  if (!old) return;
  Vector3 at;
  old->get_position(at);
  const float heading = old->get_heading(), scale = old->scale;
  t.view->release_actor(old);
  // Cleared before the model is fetched, so a model that fails to load leaves an empty reference,
  // not one to the released actor.
  t.decor->preview = {};
  ActorDef* model = info->get_model();
  if (!model) return;
  if (Actor* a = t.view->create_object_actor(model, kDecorPreviewOwner, info)) {
    a->set_position_xyz(at.x, at.y, at.z);
    a->set_heading(heading);
    a->set_scale(scale);
    t.decor->preview = {a->list_slot, a};
  }
}

void edit_replace_decor_model(CityEditButton* b) {
  static std::string folder;
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  DecorInfo* info = pick_model(*t.menu, folder);
  if (!info) return;
  // The selection is a copied list, so adding and erasing decor inside the loop does not change
  // which ones are walked.
  for (Decor* old : t.selected_last_first()) {
    // A place's decor carry city 0 and the floor's record number; a city's decor carry the city
    // number and 0 for the floor.
    const u32 n = t.is_place ? decor_array.add_decor(0, t.place->floor_recno, info)
                             : decor_array.add_decor(t.city->city_no, 0, info);
    if (Decor* d = decor_array[n]) {
      d->set_position(old->x, old->y, old->z);
      d->set_angle_x(old->angle_x);
      d->scale = old->scale;
    }
    t.erase(*old);
  }
  // Counted afresh from the tints, because the loop has erased the decor that were selected
  // before.
  t.decor->selected = i32(t.selected_last_first().size());
}

void edit_decor_texture(CityEditButton* b) {
  static std::string folder;
  Target t;
  if (!cityedit::target_of(b ? b->tag : 0, t)) return;
  const std::vector<Decor*> selected = t.selected_last_first();
  if (selected.empty()) return;
  // The texture names offered below come from one model's materials, so a mixed selection is
  // refused.
  for (const Decor* d : selected)
    if (d->info != selected.front()->info) {
      say(*t.menu, "Not all selected decor use the same file, unable to change texture~!!");
      return;
    }
  const Actor* a = nullptr;
  // Any one actor will do for reading the materials, as the selected decor share a model. Actor
  // number 0 means the decor has none.
  for (const Decor* d : selected)
    if (d->actor && (a = view_actor_list[i32(d->actor)]) != nullptr) break;
  if (!a || !a->plane) return;
  cityedit::Dialog d;
  d.title = "(^_^) Set Texture for Object (^_^)";
  // The dialog's filter list doubles as the chooser of the texture to replace: each entry is named
  // after a material's first texture, last material first. With three textured materials, filter 1
  // is material 2. Materials without a first texture are skipped, so a filter's number is not a
  // material's index.
  for (i32 m = a->plane->material_count - 1; m >= 0; --m)
    if (const Texture* tex = a->plane->materials[m].textures[0]) d.filters.emplace_back(tex->name, "*.*");
  if (d.filters.empty()) return;
  i32 chosen = 1;
  d.chosen_filter = &chosen;
  if (folder.empty()) folder = "TEXTURE\\";
  std::string picked;
  if (!cityedit::pick_file(*t.menu, d, folder, picked)) return;
  // The dialog's filter numbers start at 1; one outside the list falls back to the first entry.
  if (chosen < 1 || chosen > i32(d.filters.size())) chosen = 1;
  const std::string& texture = d.filters[size_t(chosen - 1)].first;
  // Folder and extension are dropped: TEXTURE\WALL.BMP becomes WALL.
  std::string name = picked.substr(picked.find_last_of('\\') == std::string::npos ? 0 : picked.find_last_of('\\') + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  for (Decor* s : selected) {
    s->set_substitution(texture.c_str(), name.c_str());
    // The standing actor was made before the substitution, so it is released and the decor's actor
    // number set to 0.
    t.release(*s);
  }
}

namespace {

constexpr i16 kChooserOffset = 40;

// The chooser of SHADOW records over the shadow texture: every record's
// rectangle outlined; a left click on the texture gives the records under
// it (the last of them wins) to the models of the selected decor, and
// closes the chooser.
i32 shadow_pick(u32 tag, i32 pass) {
  Target t;
  if (!cityedit::target_of(tag, t)) return 0;
  const float scale = t.menu->chooser.scale;
  // Turns a record's coordinate into a screen one: at scale 0.5, a left edge of 100 lands at 100 *
  // 0.5 + 40 = 90.
  auto scaled = [&](i16 v) { return i16(float(v) * scale + float(kChooserOffset)); };
  // Outlines are drawn only on passes with bit 2 set, while the click below is looked for on each
  // pass.
  if (pass & 2)
    for (i32 id = 1; id <= shadow_res.count(); ++id) {
      const ShadowInfo& s = shadow_res[id];
      view_2d.put_outline(scaled(s.left), scaled(s.top), scaled(s.right), scaled(s.bottom), ColorRGBA(100, 100, 0, 255),
                          1);
    }
  // Fetched just for its size and released at once; a missing texture counts as 0 by 0.
  Texture* texture = texture_manager.get_texture(ShadowRes::kTexture, TextureManager::kKind2D, 0, 0);
  const i32 tw = texture ? i32(texture->width) : 0, th = texture ? i32(texture->height) : 0;
  if (texture) texture->release();
  // The corner is inclusive: a texture 256 wide covers x 40 to 295.
  const i16 x2 = i16(kChooserOffset - 1 + tw), y2 = i16(kChooserOffset - 1 + th);
  if (!mouse.click_count_in_area(kChooserOffset, kChooserOffset, x2, y2, 0)) return 1;
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  // Stays 0 when the click hits the texture but no rectangle; then no shadow changes, yet the
  // chooser still closes.
  i16 picked = 0;
  for (i32 id = 1; id <= shadow_res.count(); ++id) {
    const ShadowInfo& s = shadow_res[id];
    if (px >= scaled(s.left) && px <= scaled(s.right) && py >= scaled(s.top) && py <= scaled(s.bottom)) picked = s.id;
  }
  if (picked)
    for (Decor* d : t.selected_last_first())
      if (d->info) d->info->shadow = u16(picked);
  t.menu->close_chooser();
  return 1;
}

}  // namespace

void edit_shadow_chooser(CityEditButton* b) {
  if (!b || b->tag > 1) return;
  if (b->tag == 0)
    city_edit_menu.open_chooser("SHADOW", edit_shadow_pick_city, 0.5f);
  else
    place_edit_menu.open_chooser("SHADOW", edit_shadow_pick_place, 0.5f);
}

// The chooser's callback receives no tag, so each side has its own function to supply 0 for the
// city or 1 for the place.
i32 edit_shadow_pick_city(i32 pass, i32) { return shadow_pick(0, pass); }
i32 edit_shadow_pick_place(i32 pass, i32) { return shadow_pick(1, pass); }
