/*
 * Plays a timed credits sequence described by a text script. The parser turns the script into
 * stage records at Init(), and open() builds one player per record, all timed from the same
 * moment. update() steps the players through their states and lets layout() work out positions and
 * fades, which the drawing methods then read. Draw() lays down the black ground, lower pictures
 * and scrollers, render_models() adds the figures, and draw_overlay() puts fades, frames and
 * captions on top, so they belong in that order. Players point into the stage list, which must not
 * change while they exist.
 */
#include "play/panels/menus/credits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/file_txt.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/anim_order_names.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_res.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/plane.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "scene/bmp_res.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/city_view.h"

Credits credits_screen;
BmpRes credits_screen_res;

namespace {

constexpr ColorRGBA kCaption{239, 239, 239, 255};
// Only the red, green and blue are used: draw_overlay() puts the player's cover_alpha in place of
// the 255.
constexpr ColorRGBA kCover{34, 34, 34, 255};
constexpr float kSceneBounds[6] = {-10, -10, -1000, 50000, 50000, 3000};
constexpr float kViewZoom = 8.0f;
constexpr float kViewFar = 2056.0f;
constexpr float kModelHeading = 1.68f;
constexpr float kModelDistance = 50.0f;
// The model area inside a stage's frame.
constexpr i16 kAreaX = 19, kAreaY = 18, kAreaW = 367, kAreaH = 303;

bool same_nocase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // The loop stops at the shorter string's end, so a prefix is no match: "top" against "top_image"
  // compares the terminator with '_' and gives false.
  return *a == *b;
}

// The token's leading sign and digits, saturated well past any field.
i64 leading_integer(const char* text) {
  const char* p = text;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  i64 v = 0;
  // Capping at every digit keeps v * 10 + 9 far inside 64 bits however long the number is. Reading
  // stops at the first other character, so "12ms" gives 12 and a text without digits gives 0.
  for (; *p >= '0' && *p <= '9'; ++p) v = std::min<i64>(v * 10 + (*p - '0'), i64(1) << 40);
  return negative ? -v : v;
}

// Saturates instead of wrapping: 70000 becomes 32767, where a plain cast would give 4464.
i16 to_i16(i64 v) { return i16(std::clamp<i64>(v, std::numeric_limits<i16>::min(), std::numeric_limits<i16>::max())); }
// A screen position of the script's sizes and offsets, kept in range.
i16 screen_pos(float v) { return to_i16(i64(std::clamp(std::trunc(v), -40000.0f, 40000.0f))); }

// A start before the screen opened would never come round: it counts as 0.
u32 to_time(i64 v) { return u32(std::clamp<i64>(v, 0, std::numeric_limits<i32>::max())); }

// A line added to a text: a break first when the text has some, then the
// line unless it is the empty-line marker.
void append_line(std::string& text, const char* line, const char* marker) {
  std::string add;
  if (!text.empty()) add = "\n";
  if (std::strcmp(line, marker) != 0) add += line;
  // The inner min keeps the unsigned subtraction from wrapping; a text already at kTextMax gets
  // nothing more. The break counts towards the limit too. "A", the marker and "B" in turn give
  // "A", an empty line, then "B", while a marker that comes first leaves the text empty.
  text += add.substr(0, size_t(StageInfo::kTextMax) - std::min(text.size(), size_t(StageInfo::kTextMax)));
}

// Decides how the value is read: the caption and scroller kinds take a whole line, so they can
// hold spaces, while token and number both take one token. Conversion to a number happens later,
// in set_value().
enum class Value { token, caption1, caption2, scroller, number };

struct Keyword {
  const char* name;
  Value kind;
};

// A new key needs an entry here and a branch in set_value(). The names must be spelled the same in
// both places, because set_value() compares exactly; the script's own spelling may differ in case.
constexpr Keyword kKeywords[] = {
    {"top_image", Value::token},
    {"bot_image", Value::token},
    {"image_text1", Value::caption1},
    {"image_text2", Value::caption2},
    {"image_offset", Value::number},
    {"model_name", Value::token},
    {"anim_code", Value::token},
    {"action_name", Value::token},
    {"camera_z", Value::number},
    {"scroller_image", Value::token},
    {"scroller_image_offset", Value::number},
    {"scroller_text", Value::scroller},
    {"scroller_text_width", Value::number},
    {"scroller_text_height", Value::number},
    {"scroller_text_offset", Value::number},
    {"start_time", Value::number},
    {"delay_time", Value::number},
};

void set_value(StageInfo& s, const std::string& key, const char* value, const StageInfo* previous) {
  if (key == "top_image") s.top_image = value;
  if (key == "bot_image") s.bot_image = value;
  if (key == "image_text1") append_line(s.caption1, value, "empty_line");
  if (key == "image_text2") append_line(s.caption2, value, "empty_line");
  if (key == "scroller_text") append_line(s.scroller_text, value, "<empty_line>");
  if (key == "model_name") s.model_name = value;
  if (key == "anim_code") s.anim_code = value;
  if (key == "scroller_image") s.scroller_image = value;
  if (key == "action_name") {
    // A name that is not in the table leaves the action as it was.
    for (i32 i = 0; i < anim_order_names::kPersonCount; ++i)
      if (same_nocase(anim_order_names::kPerson[i], value)) {
        s.action = i16(i);
        break;
      }
  }
  // Worked out for text keys as well, where no branch below uses it.
  const i64 n = leading_integer(value);
  if (key == "image_offset") s.offset = to_i16(n);
  if (key == "camera_z") s.camera_z = float(n);
  if (key == "scroller_image_offset") s.scroller_image_offset = to_i16(n);
  if (key == "scroller_text_width") s.scroller_text_width = to_i16(n);
  if (key == "scroller_text_height") s.scroller_text_height = to_i16(n);
  if (key == "scroller_text_offset") s.scroller_text_offset = to_i16(n);
  if (key == "start_time") s.start_time = to_time(n);
  // Counts from the previous stage's start, so delays chain: after a stage starting at 5000, a
  // delay of 3000 gives 8000. The first stage has no predecessor and adds to its own start_time,
  // so there the order of the two keys matters. The sum is made in 64 bits and then clamped, so a
  // negative delay cannot wrap.
  if (key == "delay_time") s.start_time = to_time((previous ? i64(previous->start_time) : i64(s.start_time)) + n);
}

// One block: a skipped opening token, then keywords and their values up to
// "}" or the end of the text. Without a stage the block is only read.
void read_block(FileTxt& txt, StageInfo* stage, const StageInfo* previous) {
  if (!txt.get_token()) return;
  while (const char* word = txt.get_token()) {
    if (std::strcmp(word, "}") == 0) return;
    const Keyword* key = nullptr;
    for (const Keyword& k : kKeywords)
      if (same_nocase(k.name, word)) key = &k;
    if (!key) continue;  // not a keyword: skipped as one token
    const bool whole_line =
        key->kind == Value::caption1 || key->kind == Value::caption2 || key->kind == Value::scroller;
    const char* value = whole_line ? txt.get_line_token() : txt.get_token();
    // The text ended between a keyword and its value; the stage keeps what was set so far.
    if (!value) return;
    if (stage) set_value(*stage, key->name, value, previous);
  }
}

}  // namespace

// Returns false as soon as one stage too many begins, with the earlier ones left in the list. A
// block under any other word is read into the latest stage, or read and dropped when there is none
// yet.
bool read_credits_script(const void* data, u32 size, std::vector<StageInfo>& stages) {
  stages.clear();
  FileTxt txt(data, size);
  while (const char* word = txt.get_token()) {
    if (same_nocase(word, "StageInfo")) {
      if (stages.size() >= size_t(Credits::kMaxStages)) return false;
      stages.emplace_back();
      stages.back().number = i16(stages.size());
    }
    // Both pointers are taken anew for each block, after emplace_back, since a growing vector
    // moves its elements.
    StageInfo* stage = stages.empty() ? nullptr : &stages.back();
    const StageInfo* previous = stages.size() >= 2 ? &stages[stages.size() - 2] : nullptr;
    read_block(txt, stage, previous);
  }
  return true;
}

// ---- the players ----------------------------------------------------------------

StagePlayer::StagePlayer() = default;

StagePlayer::~StagePlayer() {
  // The scene lets go of the actors before their list is reset, so it is not left pointing at
  // them. The scene object itself outlives this body, as the view still refers to it when it is
  // shut down.
  if (scene) {
    scene->remove_all_actors();
    scene->deinit();
  }
  actors.reset();
  if (view) view->deinit();
}

// ---- the art slot ----------------------------------------------------------------

void CreditsArt::init(i32 slot, BmpRes* set) {
  // Gives back a texture held from an earlier init before the slot is renamed.
  release();
  index = slot;
  bitmap_set = set;
  // The eighth character of both names is the slot's digit, so a slot must lie between 0 and 9.
  texture_name[7] = char('0' + slot);
  set_name[7] = char('0' + slot);
  last_use = 0;
}

void CreditsArt::take(u32 now) {
  menus::take_texture(texture, texture_name);
  // Stamped by both drawing passes; update() releases the texture once this is more than kIdleMs
  // old.
  last_use = now;
}

void CreditsArt::release() { menus::give_back_texture(texture); }

// ---- the screen ------------------------------------------------------------------

Credits::Credits() = default;
Credits::~Credits() = default;

bool Credits::Init() {
  art.init(0, &credits_screen_res);
  FileTxt file(kScriptFile);
  load_script(file.text(), file.text_size(), file.name());
  saved_camera = std::make_unique<Camera3D>();
  return true;
}

void Credits::load_script(const void* data, u32 size, const char* name) {
  if (!read_credits_script(data, size, stages))
    err.fatal("%s holds more than %d stages.", name ? name : kScriptFile, kMaxStages);
}

bool Credits::Release() {
  art.release();
  // Players hold pointers to their stages, so they go first.
  players.clear();
  stages.clear();
  saved_camera.reset();
  return true;
}

// Called with true from open() and with false from close(). Both calls must see the same stages,
// or a clip would stay registered.
void Credits::register_clips(bool on) {
  for (auto s = stages.rbegin(); s != stages.rend(); ++s) {
    if (s->anim_code.empty()) continue;
    i32 record = 0, clip = -1;
    AnimDef* def = animation_res.find_anim(s->anim_code.c_str(), record, clip, on);
    // Stages whose code finds no definition, or a clip index outside it, are passed over.
    if (!def || clip < 0 || clip >= def->clip_count) continue;
    if (on)
      game.register_anim_clip(1, &def->clips[clip]);
    else
      game.unregister_anim_clip(1, &def->clips[clip]);
  }
}

void Credits::open() {
  show();
  panels_api().set_menu_bars_visible(false);
  menus::park_city_camera(saved_camera.get());
  register_clips(true);
  players.clear();
  // One clock reading serves all players, so their start times keep the script's spacing however
  // long the models take to set up.
  const u32 now = Misc::get_time();
  std::vector<std::unique_ptr<StagePlayer>> made;
  // Last stage first: the drawing loops follow this order, so where stages overlap the earlier one
  // is painted later and ends up on top.
  for (auto s = stages.rbegin(); s != stages.rend(); ++s) made.push_back(make_player(*s, now));
  players = std::move(made);
  mouse.hide_cursor();
}

// Returns a player in every case. With no model name, or one that does not resolve, it has no
// scene, view or actor; render_models() skips it, and its pictures and timing run as usual.
std::unique_ptr<StagePlayer> Credits::make_player(const StageInfo& stage, u32 now) {
  auto p = std::make_unique<StagePlayer>();
  p->stage = &stage;
  p->state = StagePlayer::kWaiting;
  p->start_moment = now + stage.start_time;
  p->state_start = p->start_moment;
  if (stage.model_name.empty()) return p;
  const i16 unique = model_res.search_unique(stage.model_name.c_str(), 0);
  ModelUniqueInfo* info = unique ? model_res.get_unique(unique) : nullptr;
  ActorDef* def = info ? info->get_model() : nullptr;
  if (!def) return p;  // nothing to show: the stage plays its timing

  p->scene = std::make_unique<Scene>();
  p->scene->init();
  p->scene->clear(kSceneBounds);
  p->view = std::make_unique<View3D>();
  p->view->init();
  p->view->set_clear(0, 1, 0);
  p->view->zoom = kViewZoom;
  p->view->set_projection(0, kViewFar, kViewFar);
  p->view->set_scene(p->scene.get());
  p->actors = std::make_unique<PanelActorList>();
  p->actors->init();

  if (Light3D* light = p->scene->add_light()) {
    light->set_type(1);
    light->set_enabled(1);
    light->intensity = 1.0f;
    // A black light would leave the figure a dark shape.
    light->color = ColorRGBA{255, 255, 255, 255};
    light->switch_on();
  }

  Actor* a = (*p->actors)[p->actors->add(def)];
  if (a) {
    a->set_position_xyz(0, 0, 0);
    a->set_heading(0);
    a->set_scale(1.0f);
    a->set_draw_callback(BaseView::preview_item_callback);
    // The address stays good when the player is moved into the list, because the player lives on
    // the heap and only its unique_ptr moves.
    a->owner = &p->model;
    // The stage's one light is ambient: the model's own ambient colour (none
    // in a model that gives only its diffuse one) would leave it dark.
    for (i32 m = 0; a->plane && m < a->plane->material_count; ++m)
      a->plane->materials[m].ambient = ColorRGBA(255, 255, 255, 255);
    // An actor without an animation definition of its own borrows the set of its model class, if
    // that has one.
    if (!a->anim_def)
      if (const ModelClassInfo* cls = model_res.get_model_class(info->model_class); cls && cls->anim_set > 0)
        a->anim_def = animation_res(cls->anim_set);
    if (a->anim_def)
      if (const char* clip = animation_res.get_order_anim_name(stage.action, info->unit_kind, nullptr, a->anim_def);
          clip && *clip)
        a->play_animation(a->anim_def, clip, now, 1, 0, 0);
    p->scene->add_actor(a);
    p->actor = a;
  }

  Camera3D camera;
  camera.z = stage.camera_z;
  camera.h_dir = kModelHeading;
  camera.v_dir = 0;
  camera.dist = kModelDistance;
  p->view->set_camera(&camera);
  // The viewport stands where the stage holds; it is not moved afterwards.
  p->state = StagePlayer::kHolding;
  // The holding state makes layout() give the resting place, with no slide applied. The viewport
  // then runs from x + 19 to x + 386 and from y + 18 to y + 321.
  layout(*p, now, i16(screen_layout.width), i16(screen_layout.height));
  p->state = StagePlayer::kWaiting;
  p->view->set_viewport(&back_buffer, &depth_buffer, p->x + kAreaX, p->y + kAreaY, p->x + kAreaX + kAreaW,
                        p->y + kAreaY + kAreaH);
  return p;
}

// Writes positions and alphas into the player from its state and the clock; it never changes the
// state. The frame follows state_start, while the scroller follows start_moment and runs
// independently of the states.
void Credits::layout(StagePlayer& p, u32 now, i16 sw, i16 sh) const {
  const StageInfo& s = *p.stage;
  if (!s.top_image.empty()) {
    // Waiting and done have no duration to look up; 1 keeps the division valid.
    const u32 duration = p.state >= 1 && p.state <= 5 ? StagePlayer::kDurations[p.state] : 1;
    // The signed cast turns a start still ahead into a negative number, which clamps to 0, instead
    // of a huge unsigned one.
    const float t = std::clamp(float(i32(now - p.state_start)) / float(duration), 0.0f, 1.0f);
    p.x = to_i16((sw - kFrameW) / 2 + s.offset);
    p.y = i16((sh - kFrameH) / 2);
    p.cover_alpha = p.black_alpha = 0;
    switch (p.state) {
      case StagePlayer::kSlidingIn:
        // Moves from the last screen row up to the resting place: with 600 rows and a rest at 100,
        // half way gives 349.5, cut to 349.
        p.y = screen_pos(float(sh - 1) + float(p.y - (sh - 1)) * t);
        p.cover_alpha = 255;
        break;
      case StagePlayer::kRevealing:
        // The cover thins as the figure appears: at a quarter of the time, 191.25 is cut to 191.
        p.cover_alpha = u8(std::trunc((1.0f - t) * 255.0f));
        break;
      case StagePlayer::kDarkening:
        p.black_alpha = u8(std::trunc(255.0f * t));
        break;
      case StagePlayer::kSlidingOut:
        p.y = screen_pos(float(p.y) + float(-kFrameH - p.y) * t);
        p.black_alpha = 255;
        break;
      default:
        break;
    }
  }
  // Before its start the scroller has already left.
  const i32 since = i32(now - p.start_moment);
  // At 1 the scroller stands just above the screen, at 0 just below it. With 600 rows and a text
  // 400 high it travels from 600 to -400 and is at 100 half way.
  const float scroll = since < 0 ? 1.0f : std::clamp(float(since) / float(kScrollMs), 0.0f, 1.0f);
  if (!s.scroller_text.empty()) {
    p.text_x = to_i16((sw - s.scroller_text_width) / 2 + s.scroller_text_offset);
    p.text_y = screen_pos(float(sh) + float(-sh - s.scroller_text_height) * scroll);
  }
  if (!s.scroller_image.empty()) {
    const BmpImage* img = art.bitmap_set ? art.bitmap_set->find(s.scroller_image.c_str()) : nullptr;
    i16 iw = img ? img->width : 0, ih = img ? img->height : 0;
    // A rotated image is stored with its sides exchanged, so they are swapped back for centring.
    // An image that is not found counts as 0 by 0.
    if (img && img->rotation) std::swap(iw, ih);
    p.image_x = to_i16((sw - iw) / 2 + s.scroller_image_offset);
    p.image_y = screen_pos(float(sh) + float(-sh - ih) * scroll);
  }
}

void Credits::update() {
  if (!visible && !art.texture) return;  // nothing waits on the clock
  const u32 now = Misc::get_time();
  if (art.texture && now - art.last_use > CreditsArt::kIdleMs) art.release();
  if (!visible) return;
  bool all_done = true;
  for (auto& p : players) {
    if (p->state != StagePlayer::kDone) {
      // The signed difference keeps a start in the future from looking long past. Done is excluded
      // above, so the duration table is not read for it.
      const bool due = p->state == StagePlayer::kWaiting ? i32(now - p->start_moment) > 0
                                                         : now - p->state_start > StagePlayer::kDurations[p->state];
      if (due) {
        p->state = u8(std::min<int>(p->state + 1, StagePlayer::kDone));
        // Timed from now, not from when the state was due, and one step per call: after a long
        // stall each state still plays for its full duration.
        p->state_start = now;
      }
    }
    layout(*p, now, i16(screen_layout.width), i16(screen_layout.height));
    all_done = all_done && p->state == StagePlayer::kDone;
  }
  // Must wait until the loop is over, because close() clears the players. With no players at all
  // the screen closes on its first update.
  if (all_done) close();
}

bool Credits::HandleInput(u8 already_handled) {
  if (already_handled || !visible) return false;
  // Other keys are left unhandled for the caller.
  if (mouse.key_char != menus::kEscape) return false;
  close();
  return true;
}

bool Credits::Draw(u8 layer) {
  if (!visible || !(layer & 1)) return false;
  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  art.take(Misc::get_time());
  const BmpRes* set = art.bitmap_set;
  view_2d.put_quad(0, 0, i16(sw - 1), i16(sh - 1), menus::kBlack);
  for (auto& p : players) {
    const StageInfo& s = *p->stage;
    if (p->state >= StagePlayer::kSlidingIn && p->state <= StagePlayer::kSlidingOut && !s.bot_image.empty())
      view_2d.put_bitmap(i16(p->x + kAreaX), i16(p->y + kAreaY), s.bot_image.c_str(), set, menus::kWhite);
    // Scrollers are drawn in any state, since layout() keeps them above the screen until their
    // start.
    if (!s.scroller_image.empty())
      view_2d.put_bitmap(p->image_x, p->image_y, s.scroller_image.c_str(), set, menus::kWhite);
    if (!s.scroller_text.empty())
      font_cc_large.put_paragraph_vcentre(p->text_x, p->text_y, i16(p->text_x + s.scroller_text_width),
                                          i16(p->text_y + s.scroller_text_height), s.scroller_text.c_str(),
                                          menus::kWhite);
  }
  return true;
}

void Credits::render_models() {
  if (!visible) return;
  // The viewport is fixed at the resting place, so the figure is drawn only in the states where
  // the frame stands still there, not during the slides.
  for (auto& p : players)
    if (p->view && p->actor && p->state >= StagePlayer::kRevealing && p->state <= StagePlayer::kDarkening)
      p->view->render(0);
}

void Credits::draw_overlay(u8 layer) {
  if (!visible || !(layer & 1)) return;
  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  art.take(Misc::get_time());
  const BmpRes* set = art.bitmap_set;
  for (auto& p : players) {
    if (p->state < StagePlayer::kSlidingIn || p->state > StagePlayer::kSlidingOut) continue;
    const StageInfo& s = *p->stage;
    const i16 x = p->x, y = p->y;
    if (!s.bot_image.empty()) {
      if (p->cover_alpha > 0)
        view_2d.put_quad(i16(x + kAreaX), i16(y + kAreaY), i16(x + kAreaX + kAreaW), i16(y + kAreaY + kAreaH),
                         ColorRGBA{kCover.r, kCover.g, kCover.b, p->cover_alpha});
      // The lower picture is drawn again, tinted black, over the figure; its alpha grows until the
      // area is dark and stays full while the frame slides out.
      if (p->black_alpha > 0)
        view_2d.put_bitmap(i16(x + kAreaX), i16(y + kAreaY), s.bot_image.c_str(), set,
                           ColorRGBA{0, 0, 0, p->black_alpha});
    }
    if (!s.top_image.empty())
      view_2d.put_frame(x, y, i16(x + kFrameW - 1), i16(y + kFrameH - 1), s.top_image.c_str(), set, menus::kWhite);
    // The captions as wide as the picture between them: a line as wide as
    // the whole frame would run onto its sides.
    if (!s.caption1.empty())
      // A few rows down, so that the tall caption clears the frame's edge.
      font_cc_large.put_paragraph_vcentre(i16(x + kAreaX), i16(y + 4), i16(x + kAreaX + kAreaW), i16(y + 31),
                                          s.caption1.c_str(), kCaption);
    if (!s.caption2.empty())
      font_cc_large.put_paragraph_vcentre(i16(x + kAreaX), i16(y + 324), i16(x + kAreaX + kAreaW), i16(y + 401),
                                          s.caption2.c_str(), kCaption);
  }
  // The faders below end at sw - 2 and sh - 2, so these two strips fill the remaining last column
  // and row: 799 and 599 on an 800 by 600 screen.
  view_2d.put_quad(i16(sw - 1), 0, i16(sw - 1), i16(sh - 1), menus::kBlack);
  view_2d.put_quad(0, i16(sh - 1), i16(sw - 1), i16(sh - 1), menus::kBlack);
  view_2d.put_bitmap(0, 0, "FaderTop", set, menus::kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(sw - 2), 99);
  view_2d.put_bitmap(0, i16(sh - 101), "FaderBot", set, menus::kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(sw - 2),
                     i16(sh - 2));
}

// Reached from Escape and from the end of the last stage. It undoes open(): camera, clips, menu
// bars and cursor. The stages and the saved camera object are kept, so the screen can be opened
// again.
void Credits::close() {
  hide();
  main_menu.load_bitmaps();
  main_menu.show();
  panels_api().set_menu_bars_visible(true);
  sys.resume_game();
  menus::restore_city_camera(saved_camera.get());
  register_clips(false);
  players.clear();
  mouse.show_cursor();
}
