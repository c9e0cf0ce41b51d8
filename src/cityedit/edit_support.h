#pragma once
// What the editor's commands share: the target a button's tag chooses, the
// prompts of the target's panel, the file dialogs and the paths they give.
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

class BaseView;
class City;
class CityEditMenu;
class Decor;
class DecorInfo;
class Light3D;
class Place;
struct EditorDecor;

namespace cityedit {

// Tag 0 the city view and its city, any other the place view and its place.
struct Target {
  bool is_place = false;
  City* city = nullptr;
  Place* place = nullptr;
  CityEditMenu* menu = nullptr;
  EditorDecor* decor = nullptr;
  BaseView* view = nullptr;

  // The target's decor, last first.
  std::vector<Decor*> decor_last_first() const;
  // Those whose selection (tint) flag is set, last first.
  std::vector<Decor*> selected_last_first() const;
  // Releases the decor's actor; the view makes it anew.
  void release(Decor& d) const;
  // Takes the decor off its view and deletes it.
  void erase(Decor& d) const;
};

// False when the chosen view shows nothing.
bool target_of(u32 tag, Target& t);

// The panel's prompt: false for no answer.
bool ask(CityEditMenu& menu, const char* prompt, const char* shown, std::string& answer);
bool ask_float(CityEditMenu& menu, const char* prompt, double shown, float& answer);
bool ask_int(CityEditMenu& menu, const char* prompt, i64 shown, i64& answer);
// "%s" of the arguments into the panel's messages.
void say(CityEditMenu& menu, const char* format, ...);

// A file dialog of a command: the working folder kept, the command's
// starting folder taken and, after a pick, set to the picked file's folder.
struct Dialog {
  const char* title = "";
  std::vector<std::pair<std::string, std::string>> filters;
  const char* default_extension = nullptr;  // save dialogs
  bool save = false;
  i32* chosen_filter = nullptr;  // the filter left chosen, 1-based
};
// The picked path relative to the working folder, with backslashes. A pick
// outside the working folder is refused with a message to the panel.
bool pick_file(CityEditMenu& menu, const Dialog& d, std::string& start_folder, std::string& picked);
// A path as the game names it inside the working folder: backslashes, no
// leading working folder; false for one outside it or stepping up.
bool working_relative(std::string path, std::string& out);

// The model of a picked SMO path: name without extension, folder without
// the file; the record found or resolved, with sub-folders. Null, with a
// message, when no model is found.
DecorInfo* model_of_path(CityEditMenu& menu, const std::string& picked);

// One value of a light asked and set (1..7: position x, y, z, heading,
// tilt, radius, brightness), or its colour picked; then it is switched on.
void edit_light_value(CityEditMenu& menu, Light3D* light, u32 which);
void edit_light_colour(CityEditMenu& menu, Light3D* light);

// The whole file written at once (no half-written file is left); a
// failure is reported and said to the panel.
bool write_whole(CityEditMenu& menu, const std::string& path, const void* data, size_t n);

// Creates the folder (one level) when missing.
void make_folder(const char* folder);

}  // namespace cityedit
