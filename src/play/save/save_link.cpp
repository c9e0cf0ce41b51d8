/*
 * Passes save requests on to the global save list and keeps no state of its own. Entries travel as
 * record numbers: find or add gives one, and the other calls look it up afresh. A number with no
 * entry makes them answer false or do nothing. Numbers must be fetched again after a scan or a
 * removal.
 */
#include "play/save/save_link.h"

#include <vector>

#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "platform/file_io.h"
#include "view/city_view.h"
#include "view/place_view.h"

void SaveLink::load(ResStep step) {
  if (step == ResStep::game_file_array) game_file_array.init();
}

void SaveLink::release(ResStep step) {
  if (step == ResStep::game_file_array) game_file_array.clear();
}

i32 SaveLink::find(const char* file_name) { return game_file_array.search_recno(file_name); }

i32 SaveLink::add(const char* file_name) { return game_file_array.add(file_name); }

bool SaveLink::save_game(i32 entry, const char* description) {
  GameFile* file = game_file_array[entry];
  return file && file->save(description);
}

bool SaveLink::save_picture(i32 entry, int view_mode) {
  GameFile* file = game_file_array[entry];
  return file && file->save_picture(view_mode == 3 ? city_view.view3d : place_view.view3d);
}

void SaveLink::remove(i32 entry) {
  // The files go first, because dropping the entry destroys the object that holds their names.
  if (GameFile* file = game_file_array[entry]) file->remove();
  game_file_array.remove(entry);
}

const char* SaveLink::error_text() {
  const char* text = game_file_array.error_text();
  return text[0] ? text : nullptr;
}

void SaveLink::scan() { game_file_array.scan(".\\", true); }

// The image is read, checked and thrown away; the running game is not touched.
bool SaveLink::check_quick_load(i32 entry) {
  GameFile* file = game_file_array[entry];
  std::vector<u8> image;
  return file && file->read_image(image);
}

// True means the file is there but does not read; a null, listed, missing or readable one gives
// false.
bool SaveLink::check_unlisted(const char* file_name) {
  if (!file_name || game_file_array.search_recno(file_name) != 0) return false;
  if (!plat::file_exists(save_path_of(file_name).c_str())) return false;
  GameFile file;
  file.set_name(file_name);
  std::vector<u8> image;
  // read_image expands a packed save, but read_info looks at the file as stored, so a packed one
  // is reported here too.
  if (file.read_image(image) && file.read_info()) return false;
  // The reader's own words, or the damaged load's.
  if (!error_text()) game_file_array.record_error(save_error_text(9));
  return true;
}

bool SaveLink::load_game(i32 entry) { return game_file_array.load_game(entry, 0); }
