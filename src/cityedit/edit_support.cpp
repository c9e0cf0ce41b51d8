/*
 * Common ground for the editor's commands: it finds what a button works on, asks the user for
 * values and files, and writes results. A command first calls target_of and goes on only if it
 * returns true, because the menu, view and decor state are filled in even when the city or place
 * is null. A picked path passes through working_relative before model_of_path splits it into
 * folder and name. When a question or pick is refused, the caller's answer, path and start folder
 * keep their old values.
 */
#include "cityedit/edit_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/err.h"
#include "platform/ascii_text.h"
#include "platform/file_dialog.h"
#include "platform/file_io.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/city/city.h"
#include "world/city/city_edit_menu.h"
#include "world/city/decor.h"

namespace cityedit {

namespace {
constexpr i32 kAnswerSize = 261;

void slashes_to_backslashes(std::string& s) {
  for (char& c : s)
    if (c == '/') c = '\\';
}
}  // namespace

std::vector<Decor*> Target::decor_last_first() const {
  std::vector<Decor*> out;
  if (place) {
    // A place numbers its decor from 1, while the city's list below starts at 0. Numbers that give
    // no decor are skipped in both.
    for (i32 i = place->decor_count(); i >= 1; --i)
      if (Decor* d = decor_array[place->decor_recno(i)]) out.push_back(d);
  } else if (city) {
    // The test comes before the step down, so three decor give 2, 1, 0 and an empty list ends at
    // once without the unsigned index wrapping.
    for (size_t i = city->decors.size(); i-- > 0;)
      if (Decor* d = decor_array[city->decors[i]]) out.push_back(d);
  }
  return out;
}

std::vector<Decor*> Target::selected_last_first() const {
  std::vector<Decor*> out;
  for (Decor* d : decor_last_first())
    if (d->tint) out.push_back(d);
  return out;
}

void Target::release(Decor& d) const {
  if (d.actor && view) view->release_actor(i32(d.actor));
  // Zeroed even when there was no view to release from, so a second call finds nothing to release.
  d.actor = 0;
}

void Target::erase(Decor& d) const {
  // The actor number is held in the decor's record, so the actor has to go before the record does.
  release(d);
  decor_array.del_decor(d.number);
}

bool target_of(u32 tag, Target& t) {
  // Clears what an earlier call left, so a target never holds both a city and a place.
  t = Target();
  if (tag == 0) {
    t.city = city_view.get_city();
    t.menu = &city_edit_menu;
    t.decor = &city_view.editor.decor;
    t.view = &city_view;
    return t.city != nullptr;
  }
  // Any tag other than 0 means the place; callers with other tag schemes must convert first, as
  // the merge does.
  t.is_place = true;
  t.place = place_view.get_place();
  t.menu = &place_edit_menu;
  t.decor = &place_view.decor_edit;
  t.view = &place_view;
  return t.place != nullptr;
}

bool ask(CityEditMenu& menu, const char* prompt, const char* shown, std::string& answer) {
  char buffer[kAnswerSize] = {};
  if (!menu.ask_text(shown, buffer, kAnswerSize, prompt)) return false;
  answer = buffer;
  return true;
}

bool ask_float(CityEditMenu& menu, const char* prompt, double shown, float& answer) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", shown);
  std::string a;
  if (!ask(menu, prompt, text, a)) return false;
  // Text without a leading number gives 0 and still counts as an answer.
  answer = float(std::atof(a.c_str()));
  return true;
}

bool ask_int(CityEditMenu& menu, const char* prompt, i64 shown, i64& answer) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(shown));
  std::string a;
  if (!ask(menu, prompt, text, a)) return false;
  answer = std::atoll(a.c_str());
  return true;
}

void say(CityEditMenu& menu, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  menu.message(text);
}

bool working_relative(std::string path, std::string& out) {
  slashes_to_backslashes(path);
  std::error_code ec;
  std::string working = std::filesystem::current_path(ec).string();
  slashes_to_backslashes(working);
  if (!working.empty() && working.back() != '\\') working += '\\';
  if (!path.empty() && path.front() == '\\') {
    // The comparison ignores case. A path no longer than the working folder is refused, as it
    // would leave no file name.
    if (ec || path.size() <= working.size() || !equal_nocase(path.substr(0, working.size()).c_str(), working.c_str()))
      return false;
    path.erase(0, working.size());
  }
  // No step out of the working folder.
  size_t start = 0;
  // Whole path parts are compared, so A\..\B is refused while A..B passes. Running up to and
  // including the length also checks the last part.
  while (start <= path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    if (path.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  // An empty path or one ending in a backslash names no file.
  if (path.empty() || path.back() == '\\') return false;
  out = path;
  return true;
}

bool pick_file(CityEditMenu& menu, const Dialog& d, std::string& start_folder, std::string& picked) {
  plat::OpenFileRequest request;
  request.title = d.title;
  request.filters = d.filters;
  request.initial_folder = start_folder;
  request.flags = plat::OFN_HIDEREADONLY;
  // Points at the caller's variable, through which the texture command learns which filter was
  // chosen.
  request.chosen_filter = d.chosen_filter;
  if (d.save) {
    request.flags |= plat::OFN_OVERWRITEPROMPT | plat::OFN_CREATEPROMPT | plat::OFN_PATHMUSTEXIST;
    if (d.default_extension) request.default_extension = d.default_extension;
  } else {
    request.flags |= plat::OFN_FILEMUSTEXIST | plat::OFN_PATHMUSTEXIST;
  }
  std::string answer;
  if (!(d.save ? plat::get_save_file_name(request, answer) : plat::get_open_file_name(request, answer))) return false;
  if (!working_relative(answer, picked)) {
    say(menu, "\"%s\" is outside the working folder.", answer.c_str());
    return false;
  }
  const size_t cut = picked.find_last_of('\\');
  // The closing backslash is kept, so MODEL\A.SMO gives MODEL\; a bare file name gives an empty
  // folder.
  start_folder = cut == std::string::npos ? std::string() : picked.substr(0, cut + 1);
  return true;
}

DecorInfo* model_of_path(CityEditMenu& menu, const std::string& picked) {
  const size_t cut = picked.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? std::string() : picked.substr(0, cut + 1);
  std::string name = picked.substr(cut == std::string::npos ? 0 : cut + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  // A record already in the table is preferred; resolving is tried only when the lookup fails, and
  // the user is told if both fail.
  DecorInfo* info = decor_info_array.find(name.c_str(), folder.c_str());
  if (!info) info = decor_info_array.resolve(name.c_str(), folder.c_str(), true);
  if (!info) say(menu, "No model \"%s\" in \"%s\".", name.c_str(), folder.c_str());
  return info;
}

bool write_whole(CityEditMenu& menu, const std::string& path, const void* data, size_t n) {
  // Callers rely on the result: the merge erases its source decor only after true. A failure is
  // both reported through err and shown in the menu.
  if (plat::write_file_atomic(path.c_str(), data, n)) return true;
  err.message("Error writing file: \"%s\"", path.c_str());
  say(menu, "Error writing file: \"%s\"", path.c_str());
  return false;
}

void make_folder(const char* folder) {
  if (!plat::dir_exists(folder)) plat::create_directory(folder);
}

}  // namespace cityedit
