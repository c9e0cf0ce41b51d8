/*
 * Walks a place's contents kind by kind and appends one statement per object to a string, with an
 * empty line after each group. Small helpers format the sets, items and units, and `add` does the
 * printf-style work for them and for the main function. Models, items and sets are looked up in
 * the resource tables so that the text carries names instead of table numbers. A unit, light or
 * curve that has no script form ends the walk at once, and the caller must then discard the text.
 * Writing the file is left to the caller.
 */
#include "cityedit/scene_script.h"

#include <cstdarg>
#include <cstdio>

#include "core/angle.h"
#include "core/camera3d.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/model_res.h"
#include "scene/light3d.h"
#include "view/place.h"
#include "world/city/curve.h"
#include "world/city/decor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"

namespace cityedit {

namespace {

constexpr const char* kEnd = "\r\n";

// vsnprintf returns the length the full text would have had, not what fitted. The append is
// therefore capped at the 1,023 characters the buffer holds besides its terminator, and a negative
// result, an error, adds nothing.
void add(std::string& out, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n > 0) out.append(line, size_t(std::min(n, i32(sizeof line) - 1)));
}

// Directions count in eighths, and only the four quarter turns have a word. Any other value, such
// as 3, gives null, which the callers test before printing.
const char* direction_word(i32 dir) {
  switch (dir) {
    case 0:
      return "N";
    case 2:
      return "E";
    case 4:
      return "S";
    case 6:
      return "W";
    default:
      return nullptr;
  }
}

void set_line(std::string& out, const ItemSet& s) {
  const ItemSetInfo& info = item_set_res[s.set_id];
  out += "\t\tFUNC(\"add_set\", \"";
  out += info.code;
  out += "\", ";
  const i16 r[4] = {s.x1, s.y1, s.x2, s.y2};
  i16 a = 0, b = 0;
  const char* word = direction_word(s.direction);
  // The corner written as the set's position turns with its direction. For a set covering (2,3) to
  // (6,5), N gives 2, 3, E gives 6, 3, S gives 6, 5 and W gives 2, 5.
  switch (s.direction) {
    case 0:
      a = r[0], b = r[1];
      break;
    case 2:
      a = r[2], b = r[1];
      break;
    case 4:
      a = r[2], b = r[3];
      break;
    case 6:
      a = r[0], b = r[3];
      break;
    default:
      break;
  }
  if (word) add(out, "\"%s\", %d, %d", word, a, b);
  out += ")";
  out += kEnd;
}

void item_line(std::string& out, const Item& item) {
  out += "\t\tFUNC(\"add_item\", \"";
  out += item_res[item.item_id].name;
  out += "\", ";
  if (const char* word = direction_word(item.direction)) add(out, "\"%s\"", word);
  // Unlike a set, an item is written with its x1, y1 corner whatever its direction.
  add(out, ", %d, %d)", item.x1, item.y1);
  out += kEnd;
}

// False for a character neither of a unique model nor of a head and body.
bool unit_line(std::string& out, UnitPlayer& p) {
  const UnitLook& look = p.f.look;
  const ModelClassInfo* cls = model_res.get_model_class(look.model_class);
  out += "\t\tFUNC(\"add_unit\", \"";
  out += cls ? cls->name : "";
  out += "\", ";
  // A unique model takes precedence over head and body. Its second name is written as an empty
  // text so that the arguments after it keep their positions.
  if (look.unique_model) {
    const ModelUniqueInfo* u = model_res.get_unique(look.unique_model);
    add(out, "\"%s\", \"\", ", u ? u->name : "");
  } else if (look.model_set && look.model) {
    // In the look, model_set holds the head's number and model the body's; both must be non-zero
    // to get here.
    const ModelHeadInfo* h = model_res.get_head(look.model_set);
    const ModelBodyInfo* b = model_res.get_body(look.model);
    add(out, "\"%s\", \"%s\", ", h ? h->name : "", b ? b->name : "");
  } else {
    // The opening of the statement is already in `out` at this point, so the caller has to give up
    // the text and not just skip the unit.
    return false;
  }
  ByteAngle facing;
  facing.set(p.f.facing);
  // The position is divided by 16 and cut to a whole number, so 40.0 becomes 2 and the offset
  // within that step is not kept. The facing is reduced to one of eight directions.
  add(out, "%d, %d, %d, \"%s\", \"%s\")", i32(p.f.pos_x / 16.0f), i32(p.f.pos_y / 16.0f), facing.dir8(),
      p.p.script_name, p.p.name);
  out += kEnd;
  return true;
}

const char* light_word(u32 type) {
  switch (type) {
    case Light3D::kAmbient:
      return "AMBIENT";
    case Light3D::kDirectional:
      return "DIRECTIONAL";
    case Light3D::kSpot:
      return "SPOT";
    case Light3D::kPoint:
      return "POINT";
    default:
      return nullptr;
  }
}

}  // namespace

bool write_scene_script(Place& place, const std::vector<Light3D*>& lights, std::string& out, std::string& stop) {
  out.clear();
  stop.clear();
  out += "\"Script\"\r\n{\r\n\tinit\r\n\t{\r\n";

  for (i32 i = 1; i <= place.extra_list_count(); ++i)
    if (const ItemSet* s = item_set_array[place.get_item_set(i)]) set_line(out, *s);
  out += kEnd;

  // Two passes over the same items: those whose type has a placement other than 'O' first, the 'O'
  // ones second, so that what an item rests on is already there when the script adds it.
  for (const bool on_others : {false, true})
    for (i32 i = 1; i <= place.item_count(); ++i) {
      const Item* item = place.get_item2(i);
      // Items that belong to a set are left out, because the add_set statement above already
      // stands for them.
      if (!item || item->item_set) continue;
      if ((item_res.get_item_type(item->item_type).placement == 'O') == on_others) item_line(out, *item);
    }
  out += kEnd;

  for (i32 i = 1; i <= place.unit_count(); ++i) {
    Unit* u = unit_array[place.get_unit(i)];
    UnitPlayer* p = u ? u->as_player() : nullptr;
    // A unit that is no scripted character, or one standing in for a chef,
    // is not the scene's to make.
    if (!p || p->get_partner()) continue;
    if (!unit_line(out, *p)) {
      stop = "unit " + std::to_string(place.get_unit(i)) + " is of no character kind";
      return false;
    }
  }
  out += kEnd;

  // The test comes before the decrement, so three lights are visited as 2, 1, 0 and the unsigned
  // index is not used after it wraps. The number in the message below is this position, counted
  // from 0.
  for (size_t i = lights.size(); i-- > 0;) {
    const Light3D& l = *lights[i];
    const char* word = light_word(l.type);
    if (!word) {
      stop = "light " + std::to_string(i) + " is of type " + std::to_string(l.type);
      return false;
    }
    add(out, "\t\tFUNC(\"add_light\", \"%s\", XYZ(%.2f, %.2f, %.2f), %.2f, %.2f, %.2f, %.4f, XYZ(%d, %d, %d))\r\n",
        word, double(l.position.x), double(l.position.y), double(l.position.z), double(l.yaw), double(l.pitch),
        double(l.range), double(l.intensity), l.color.r, l.color.g, l.color.b);
  }
  out += kEnd;

  for (i32 i = place.decor_count(); i >= 1; --i) {
    const Decor* d = place.get_decor(i);
    if (!d || !d->info) continue;
    // Of the decor's rotation only angle_x is written.
    add(out, "\t\tFUNC(\"add_decor\", \"%s\", \"%s\", XYZ(%.2f, %.2f, %.2f), %.2f)\r\n", d->info->folder, d->info->name,
        double(d->x), double(d->y), double(d->z), double(d->angle_x));
  }
  out += kEnd;

  for (i32 i = place.curve_count(); i >= 1; --i) {
    const Curve* c = place.get_curve(i);
    if (!c) continue;
    if (c->kind == Curve::kStraight) {
      add(out, "\t\tFUNC(\"add_curve_straight\", XYZ(%.2f, %.2f, %.2f), XYZ(%.2f, %.2f, %.2f))\r\n", double(c->start.x),
          double(c->start.y), double(c->start.z), double(c->end.x), double(c->end.y), double(c->end.z));
    } else if (c->kind == Curve::kBezier) {
      // The cast relies on the kind just tested; control points exist only on the Bezier type.
      const auto& z = static_cast<const CurveBezier&>(*c);
      add(out,
          "\t\tFUNC(\"add_curve_bezier\", XYZ(%.2f, %.2f, %.2f), XYZ(%.2f, %.2f, %.2f), XYZ(%.2f, %.2f, %.2f), "
          "XYZ(%.2f, %.2f, %.2f))\r\n",
          double(z.start.x), double(z.start.y), double(z.start.z), double(z.control1.x), double(z.control1.y),
          double(z.control1.z), double(z.control2.x), double(z.control2.y), double(z.control2.z), double(z.end.x),
          double(z.end.y), double(z.end.z));
    } else {
      stop = "curve " + std::to_string(c->number) + " is of kind " + std::to_string(c->kind);
      return false;
    }
  }
  out += kEnd;

  // Areas are numbered from 1, and one area may consist of several rectangles. Each gets its own
  // statement carrying the same area number.
  for (i32 a = 1; a <= Place::max_area; ++a) {
    const RectList* list = place.get_area(a);
    if (!list) continue;
    for (i32 r = list->count(); r >= 1; --r) {
      const Rect& k = (*list)[r];
      add(out, "\t\tFUNC(\"add_area\", %d, %d, %d, %d, %d)\r\n", a, k.x1, k.y1, k.x2, k.y2);
    }
  }
  out += kEnd;

  // Closes the two braces opened at the top. Text from a refused scene never reaches this and
  // stays unclosed.
  out += "\t}\r\n}\r\n";
  return true;
}

std::string camera_script_line(const Camera3D& c) {
  std::string out;
  add(out, "CAMERA(\"cam_goto\", \"PLACE_VIEW\", XYZ(%.2f, %.2f, %.2f), %.2f, %.2f, %.2f, 2000, 0.0, 0.2)\r\n",
      double(c.x), double(c.y), double(c.z), double(c.h_dir), double(c.v_dir), double(c.dist));
  return out;
}

}  // namespace cityedit
