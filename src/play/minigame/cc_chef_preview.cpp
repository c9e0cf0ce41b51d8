// The registration's chef carousel with its close-up, the chef's skill
// table, the team strip and the skill list.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "app/mouse.h"
#include "app/sys.h"
#include "game/help.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "mesh/anim_def.h"
#include "mesh/plane.h"
#include "mesh/actor.h"
#include "play/minigame/cc_reg_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "app/interface_texts.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/cam_man.h"
#include "world/unit/unit_chef.h"

namespace {

constexpr ColorRGBA kPreviewWhite{255, 255, 255, 255};
constexpr ColorRGBA kPreviewBlack{0, 0, 0, 255};
constexpr float kPreviewPi = 3.14159265f;
constexpr float kPreviewBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
constexpr i32 kPreviewMoveMs = 1500;
constexpr i32 kChefObjectType = 23;

// Bitmap names indexed by recipe type minus one, so the array must keep the type order of
// RecipeRes and hold at least type_count() names. The skill list appends "Bar" to the same names
// for its headings.
constexpr const char* kTypeColumns[15] = {"bre",  "app",   "soup",  "main",  "des",   "cHot", "cIced", "cTea",
                                          "cOth", "cFood", "dCake", "dPast", "dSorb", "dOth", "dBev"};
// Indexed by class number minus one, in the class order of RecipeRes.
constexpr const char* kClassRows[6] = {"usa", "french", "italian", "german", "coffee", "dessert"};

// Brings an angle into the range above -pi up to and including pi by whole turns: 3*pi/2 becomes
// -pi/2. The angle must be finite, since an infinite one would never leave the loop.
float preview_wrap(float a) {
  while (a > kPreviewPi) a -= 2 * kPreviewPi;
  while (a <= -kPreviewPi) a += 2 * kPreviewPi;
  return a;
}

Camera3D preview_start_camera() {
  Camera3D c{};
  c.x = -2, c.y = 0, c.z = 50;
  c.h_dir = 1.29294f, c.v_dir = 0, c.dist = 150, c.field = 1.0f;
  return c;
}

void preview_put(i16 x, i16 y, const char* name, const BmpRes* set, i16 x2 = -1, i16 y2 = -1) {
  view_2d.put_bitmap(x, y, name, set, kPreviewWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
}

// Null for a missing chef, so callers can pass a lookup result straight in and test only the
// model.
ModelUniqueInfo* unique_of(const UnitChef* c) { return c ? model_res.get_unique(c->f.look.unique_model) : nullptr; }

// The chef's pose: the unique model's preview order, looping.
void start_pose(const UnitChef* c, Actor* a) {
  const ModelUniqueInfo* info = unique_of(c);
  if (!a || !info) return;
  // An actor without an animation set borrows the one of its model class; this has to come first
  // because the clip name and number below are looked up in that set.
  if (!a->anim_def)
    if (const ModelClassInfo* cls = model_res.get_model_class(info->model_class); cls && cls->anim_set > 0)
      a->anim_def = animation_res(cls->anim_set);
  if (!a->anim_def) return;
  const char* clip = animation_res.get_order_anim_name(info->preview_idle, info->unit_kind, nullptr, a->anim_def);
  u16 number = 0, sub = 0;
  a->anim_def->find_animation(number, sub, clip, u8(a->owner_type()), a);
  // A clip the model's set does not hold would leave the figure without a
  // pose once its clock moves on.
  if (!number || !a->anim_def->get_animation(number, sub)) return;
  a->play_animation(a->anim_def, clip, a->clock_now(), 1, 0, 0);
}

}  // namespace

// Chefs are numbered from 1 and spread evenly over a full turn, in radians: with four chefs,
// number 1 stands at 90 degrees and number 4 at 360. The count must not be zero, as the step is
// divided by it.
float CCRegIn::carousel_angle(i32 n, i32 count) {
  const float step = 360.0f / float(count);
  return step * float(n) * 0.017453292f;
}

void CCRegIn::reset_preview_scene() {
  preview_scene.clear(kPreviewBounds);
  if (Light3D* l = preview_scene.add_light()) {
    l->set_type(1);
    l->intensity = 1.0f;
    l->color = kPreviewWhite;
    l->switch_on();
  }
  if (preview_view) {
    const Camera3D c = preview_start_camera();
    preview_view->set_camera(&c);
  }
}

// Takes each figure out of the scene before the actor list drops it, while the pointer is still
// good. Walking the slots downwards keeps a removal from disturbing those still to be visited.
void CCRegIn::clear_preview_actors() {
  if (preview_actors)
    for (i32 s = preview_actors->size(); s >= 1; --s)
      if (Actor* a = (*preview_actors)[s]) {
        preview_scene.remove_actor(a);
        preview_actors->remove(s);
      }
  // Slot 0 means no figure; select_chef tests for it before it indexes the actor list.
  for (CCRegInChef& e : chefs) e.actor = 0;
  preview_scene.clear(nullptr);
}

// Replaces the figures but does not clear the scene, so the light set up by reset_preview_scene
// stays in use. Each chef entry remembers the list slot of its figure.
void CCRegIn::build_preview_carousel() {
  if (preview_actors)
    for (i32 s = preview_actors->size(); s >= 1; --s)
      if (Actor* a = (*preview_actors)[s]) {
        preview_scene.remove_actor(a);
        preview_actors->remove(s);
      }
  const i32 n_chefs = chef_count();
  for (i32 n = n_chefs; n >= 1; --n) {
    CCRegInChef& e = chefs[size_t(n - 1)];
    // Cleared first, so an entry whose model cannot be found ends up without a figure instead of
    // keeping an old slot number.
    e.actor = 0;
    ModelUniqueInfo* info = unique_of(get_chef(n));
    ActorDef* model = info ? info->get_model() : nullptr;
    if (!model || !preview_actors) continue;
    const float angle = carousel_angle(n, n_chefs);
    const i32 slot = preview_actors->add(model);
    Actor* a = (*preview_actors)[slot];
    if (!a) continue;
    a->set_draw_callback(&BaseView::preview_item_callback);
    a->owner = info;
    info->type_word = kChefObjectType;
    // The figures stand on a circle of radius 60 about the origin; the first of four is at about
    // (0, 60).
    a->set_position_xyz(60.0f * std::cos(angle), 60.0f * std::sin(angle), 0);
    a->set_heading(angle + kPreviewPi / 2);
    for (i32 m = 0; a->plane && m < a->plane->material_count; ++m) {
      a->plane->materials[m].diffuse = kPreviewWhite;
      // The carousel's one light is ambient: a black ambient colour would
      // draw the chefs as black silhouettes.
      a->plane->materials[m].ambient = kPreviewWhite;
      a->plane->materials[m].specular = ColorRGBA(0, 0, 0, 0);
    }
    start_pose(get_chef(n), a);
    preview_scene.add_actor(a);
    a->set_highlight(1);
    e.actor = i16(slot);
  }
  // On a rebuild the camera jumps straight to the selected chef, while select_chef moves it there
  // over time.
  if (n_chefs > 0 && preview_view) {
    Camera3D c;
    preview_view->get_camera(&c);
    // The camera direction is half a turn from the chef's place on the circle. For chef 1 of 4
    // that is 90 + 180 = 270 degrees, wrapped to -90.
    c.h_dir = preview_wrap(carousel_angle(selected, n_chefs) + kPreviewPi);
    preview_view->set_camera(&c);
  }
}

// The position is stored even when it has no entry; the skill rows and the camera then stay as
// they were.
void CCRegIn::select_chef(i16 position) {
  selected = position;
  const CCRegInChef* e = chef_entry(position);
  if (!e) return;
  // The rows hold entry numbers of this one chef, and draw_skill_table looks them up in the
  // selected chef, so they have to be rebuilt whenever the selection changes.
  build_skill_rows(e->unit);
  if (preview_actors && e->actor) start_pose(get_chef(position), (*preview_actors)[e->actor]);
  if (!preview_view || !preview_camera) return;
  Camera3D from;
  preview_view->get_camera(&from);
  Camera3D to = from;
  to.h_dir = preview_wrap(carousel_angle(selected, chef_count()) + kPreviewPi);
  preview_camera->start_move(from, to);
  preview_camera->duration = kPreviewMoveMs;
}

// The flag flips even without a camera, because draw_skill_table also depends on it.
void CCRegIn::toggle_close_up() {
  close_up = close_up ? 0 : 1;
  if (!preview_view || !preview_camera) return;
  Camera3D from;
  preview_view->get_camera(&from);
  Camera3D to = from;
  // The distance changes relative to the current camera, from 150 to 125 and back for the starting
  // one, whereas the tilt is set to a fixed value.
  to.dist += close_up ? -25.0f : 25.0f;
  to.v_dir = close_up ? 0.1775f : 0.0f;
  preview_camera->start_move(from, to);
  preview_camera->duration = kPreviewMoveMs;
}

void CCRegIn::render_preview() {
  if (!is_visible() || step != 2 || !stage_waits() || !preview_view || !preview_view->is_ready()) return;
  preview_view->render(1);
}

// Lists the chef's skills grouped by recipe type. A row of kind 0 is a heading whose index is the
// type; a row of kind 1 holds a skill entry number, counted from 1. With entries 1 and 3 of type 2
// and entry 2 of type 5, the rows are heading 2, entries 1 and 3, heading 5, entry 2. Without a
// chef the list stays empty.
void CCRegIn::build_skill_rows(u16 unit_record) {
  skill_rows.clear();
  const UnitChef* c = CookCont::chef_of(unit_record);
  for (i32 t = 1; c && t <= RecipeRes::type_count(); ++t) {
    const size_t heading = skill_rows.size();
    skill_rows.push_back({0, i16(t)});
    for (i32 k = 1; k <= c->skill_entry_count(); ++k) {
      const ChefSpecialty* s = c->get_skill_entry(k);
      if (s && recipe_res.has_id(s->recipe_id) && recipe_res[s->recipe_id].default_type() == t)
        skill_rows.push_back({1, i16(k)});
    }
    // Only the heading was added, so the type has no skills and its heading goes again.
    if (skill_rows.size() == heading + 1) skill_rows.pop_back();
  }
  // The upper end is kept at 1 or more, so an empty list still gives a valid range.
  skill_scroll.set_range(1, std::max<i32>(1, i32(skill_rows.size())), 1);
}

bool CCRegIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return bar && draw_vscroll_bar(VScrollForm::contest_reg, &cook_cont_step1_res, *bar, layer);
}

// Layer is a bit mask: bit 1 draws bitmaps and bit 4 draws text, so the parts can be painted in
// separate passes. The team strip and buttons come first; the skill table and list follow only in
// a settled close-up.
void CCRegIn::draw_skill_table(u8 layer) {
  if (!is_visible() || step != 2 || !stage_waits()) return;
  const i16 X = origin_x(), Y = origin_y();
  const BmpRes* set = step_set;
  if (chef_count() > 1) {
    if (layer & 1) {
      preview_put(i16(X + 136), i16(Y + 296), "switcbox", set);
      const i32 team = def ? def->max_team_size : 0;
      for (i32 i = 0; i < team; ++i) {
        const i16 x = i16(X + 232 + 40 * i), y = i16(Y + 304);
        const UnitChef* entered = i < cook_cont->chef_count() ? cook_cont->get_chef(i + 1) : nullptr;
        const ModelUniqueInfo* info = unique_of(entered);
        // Eight characters and the terminator: a longer model name is cut to eight before the face
        // bitmap is looked up.
        char face[9] = {};
        if (info) std::snprintf(face, sizeof face, "%s", info->name);
        if (info && faces_set && faces_set->find(face))
          preview_put(x, y, face, faces_set);
        else
          preview_put(x, y, "picbox", set);
      }
    }
    if (layer & 4)
      font_verdana_10_bold.put_centre(i16(X + 138), i16(Y + 296), i16(X + 222), i16(Y + 314),
                                      txt_ckcont.get_text("CCSTEP1", 24), kPreviewWhite);
  }
  // Visibility is settled before painting: arrows need more than one chef to choose from, and the
  // enter button at least one chef in the team.
  for (Button2D* b : {&left_arrow, &right_arrow}) chef_count() > 1 ? b->show() : b->hide();
  left_arrow.paint(layer);
  right_arrow.paint(layer);
  if (cook_cont && cook_cont->chef_count() >= 1)
    enter_button.show();
  else
    enter_button.hide();
  enter_button.paint(layer);
  drop_button.paint(layer);

  const UnitChef* chef = get_chef(selected);
  // While the camera is still moving in, the table and list are held back.
  if (!chef || !close_up || (preview_camera && preview_camera->is_moving())) return;
  UnitChef* mchef = const_cast<UnitChef*>(chef);
  if (layer & 1) {
    i16 y = i16(Y + 98);
    for (i32 g = 1; g <= RecipeRes::class_group_count(); ++g) {
      preview_put(i16(X + 140), y, "cskRowT", set);
      i16 x = i16(X + 160);
      // The heading and the class rows below step through the same types of the group in the same
      // order, 24 pixels apart, which keeps each bar under its column.
      for (i32 t = 1; t <= RecipeRes::type_count(); ++t)
        if (RecipeRes::type_group(t) == g) {
          preview_put(x, y, kTypeColumns[t - 1], set);
          x = i16(x + 24);
        }
      y = i16(y + 16);
      for (i32 k = 1; k <= RecipeRes::class_count(); ++k) {
        if (RecipeRes::class_group(k) != g) continue;
        preview_put(i16(X + 140), y, k % 2 == 0 ? "cskRowD" : "cskRowL", set);
        preview_put(i16(X + 140), y, kClassRows[k - 1], set);
        x = i16(X + 160);
        for (i32 t = 1; t <= RecipeRes::type_count(); ++t) {
          if (RecipeRes::type_group(t) != g) continue;
          // Starts at zero, so a skill the call leaves unset draws an empty bar.
          float skill = 0;
          mchef->get_type_skill(k, t, skill);
          // Full skill is 17 pixels wide; 50 gives 8.5, cut to 8. The same width limits both the
          // source and the target rectangle, so the bar is cropped, not squeezed.
          const i16 w = i16(17.0f * skill / 100.0f);
          view_2d.put_bitmap(i16(x + 4), i16(y + 5), "CSKBARFU", set, kPreviewWhite, 0, 0, 0, 0, 0, w, 6, 0,
                             i16(x + 4 + w), i16(y + 11));
          x = i16(x + 24);
        }
        y = i16(y + 16);
      }
    }
  }
  const i32 p = skill_scroll.pos;
  // Rows count from 1. With an empty list the last row is 0, below the first, and nothing is
  // drawn.
  const i32 last = std::min<i32>(p + kSkillRowsShown - 1, i32(skill_rows.size()));
  for (i32 r = p; r <= last; ++r) {
    const CCRegInSkillRow& row = skill_rows[size_t(r - 1)];
    const i16 y = i16(Y + 96 + 16 * (r - p)), x = i16(X + 456);
    if (row.kind == 0) {
      if (layer & 1) {
        preview_put(x, y, "rskBar", set);
        preview_put(x, y, std::string(kTypeColumns[row.index - 1]).append("Bar").c_str(), set);
      }
      if (layer & 4)
        font_verdana_10_bold.put_centre(i16(X + 471), i16(y + 2), i16(X + 581), i16(y + 13),
                                        recipe_res.get_type(row.index).name, kPreviewWhite);
      continue;
    }
    const ChefSpecialty* s = chef->get_skill_entry(row.index);
    if (!s) continue;
    if (layer & 1) {
      // Striping follows the row's place in the whole list, so a row keeps its shade while
      // scrolling.
      preview_put(x, y, r % 2 == 0 ? "rsk1" : "rsk2", set);
      // The bar empties from the top: at skill 50 its upper 5 pixels are skipped and the rest is
      // drawn 5 pixels lower, leaving the bottom edge in place.
      const i16 d = i16(10.0f * (1.0f - s->skill / 100.0f));
      view_2d.put_bitmap(i16(X + 459), i16(y + 3 + d), "sbar_p", set, kPreviewWhite, 0, 0, 0, -1, d, -1, -1);
    }
    if (layer & 4 && recipe_res.has_id(s->recipe_id)) {
      const char* name = recipe_res[s->recipe_id].display_name;
      // One row: a long name ends in dots rather than losing its second line.
      font_verdana_10.put(i16(X + 471), i16(y + 2), name, kPreviewWhite, i16(X + 581));
      // The help area covers the same rectangle as the name and carries it in full, for names that
      // were shortened.
      help.set_help_text(i16(X + 471), i16(y + 2), i16(X + 581), i16(y + 13), txt_help2.get_text("CCSTEP1", 1), name);
    }
  }
  if (layer & 4) {
    font_verdana_10_bold.put_paragraph_vcentre(i16(X + 140), i16(Y + 85), i16(X + 275), i16(Y + 95),
                                               txt_ckcont.get_text("CCSTEP1", 43), kPreviewBlack);
    font_verdana_10_bold.put_paragraph_vcentre(i16(X + 456), i16(Y + 86), i16(X + 584), i16(Y + 96),
                                               txt_ckcont.get_text("CCSTEP1", 42), kPreviewBlack);
  }
  if (i32(skill_rows.size()) > kSkillPage)
    skill_scroll.show();
  else
    skill_scroll.hide();
  skill_scroll.paint(layer);
}
