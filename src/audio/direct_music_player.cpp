/*
 * Builds the music system in stages that depend on each other. init() opens the performance on the
 * sound device, the settings file then yields the synthesisers and the default audio path, and
 * create_script() turns the cue file into routines with their MIDI data. These files are read
 * through one loader, so the search folder has to be set before their names can resolve against
 * it. start_music_player() runs the stages in that order.
 */
#include "audio/direct_music_player.h"

#include <string>

#include "audio/music_script.h"
#include "audio/music_segment.h"
#include "audio/sound_3d.h"
#include "core/misc.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"
#include "platform/music/music_performance.h"
#include "platform/path.h"

DirectMusicPlayer direct_music;
MusicScript* music_script = nullptr;

namespace {

// The list is built on first use and handed out by reference, which is how
// set_sound_font_fallbacks() replaces it. Its order is the order in which fonts are tried.
std::vector<std::string>& fallback_fonts() {
  static std::vector<std::string> fonts = {"/usr/share/sounds/sf2/default-GM.sf2",
                                           "/usr/share/sounds/sf2/TimGM6mb.sf2"};
  return fonts;
}

void music_log(const std::string& text) { plat::log_line(("music: " + text).c_str()); }

// A music file as the log names it: the host's path, one separator throughout.
std::string shown(const std::string& game_path) { return plat::host_path(game_path); }

}  // namespace

HRESULT MusicAudioPath::set_volume(i32 volume, u32 duration) {
  // The target is recorded at once, so volume() answers the final value even while the change is
  // still under way over `duration`.
  volume_ = volume;
  performance_->set_volume(volume, duration);
  return S_OK;
}

DirectMusicPlayer::~DirectMusicPlayer() { release(); }

void DirectMusicPlayer::release() {
  // The audio path holds a raw pointer to the performance, so it goes first and never outlives it.
  default_path_.reset();
  performance_.reset();
  loader_.clear();
  loader_.set_search_directory("");
  initialised_ = 0;
}

void DirectMusicPlayer::close_stream() {
  if (performance_) performance_->close_stream();
}

void DirectMusicPlayer::pump() {
  if (performance_) performance_->pump();
}

void DirectMusicPlayer::set_sound_font_fallbacks(std::vector<std::string> paths) {
  fallback_fonts() = std::move(paths);
}

const std::vector<std::string>& DirectMusicPlayer::sound_font_fallbacks() { return fallback_fonts(); }

HRESULT DirectMusicPlayer::init(plat::Window*, i32 channels, i32) {
  // A repeated call succeeds without looking at its arguments, so a different `channels` takes
  // effect only after release().
  if (initialised_) return S_OK;
  if (!sound_3d.is_open()) {
    music_log("off, no sound device");
    return E_FAIL;
  }
  auto performance = std::make_unique<plat::MusicPerformance>();
  std::string error;
  // The pump thread choice is passed on here, so set_pump_thread() has to be called before init()
  // to count.
  if (!performance->open(sound_3d.device(), sound_3d.context_attributes(), channels, pump_thread_, error)) {
    music_log("off, " + error);
    return E_FAIL;
  }
  // The member is set only after a successful open; a failed init() leaves the player as it was
  // and can be tried again.
  performance_ = std::move(performance);
  initialised_ = 1;
  return S_OK;
}

HRESULT DirectMusicPlayer::set_search_directory(const char* folder) {
  if (!initialised_) return E_UNEXPECTED;
  loader_.set_search_directory(folder);
  return S_OK;
}

HRESULT DirectMusicPlayer::collect_garbage() {
  if (initialised_) loader_.collect_garbage();
  return S_OK;
}

MusicAudioPath* DirectMusicPlayer::get_default_audio_path() {
  // Null until set_default_audio_path_from_file() has succeeded once, even if init() has;
  // set_volume() relies on this for its E_UNEXPECTED.
  return performance_ && initialised_ ? default_path_.get() : nullptr;
}

// Tries the settings file's font first, resolved against the search folder, then the fallbacks in
// order, and returns the first that exists and is not a directory. Each rejected candidate is
// appended to `looked`, giving text such as "a.sf2, b.sf2" for the log. An empty result means none
// was found.
std::string DirectMusicPlayer::find_sound_font(const plat::MusicSettings& settings, std::string& looked) const {
  std::vector<std::string> candidates;
  if (!settings.sound_font.empty()) candidates.push_back(plat::host_path(loader_.path_of(settings.sound_font.c_str())));
  for (const std::string& f : fallback_fonts()) candidates.push_back(f);
  for (const std::string& c : candidates) {
    plat::FileInfo info;
    if (plat::get_file_info(c.c_str(), info) && !info.is_dir()) return plat::host_path(c);
    looked += (looked.empty() ? "" : ", ") + c;
  }
  return {};
}

HRESULT DirectMusicPlayer::set_default_audio_path_from_file(const char* file) {
  if (!performance_ || !initialised_) return E_UNEXPECTED;
  std::string path = shown(loader_.path_of(file));
  MusicFile bytes = loader_.load(file);
  if (!bytes) {
    music_log("off, no settings file " + path);
    return E_FAIL;
  }
  // This drops only the cache's reference. `bytes` keeps the data alive for the parsing below, and
  // a later call reads the file from disk again.
  loader_.release(bytes);
  plat::MusicSettings settings;
  std::string error;
  if (!plat::parse_music_settings(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                                  settings, error)) {
    music_log("off, settings file " + path + ": " + error);
    return E_FAIL;
  }
  std::string looked;
  std::string font = find_sound_font(settings, looked);
  if (font.empty()) {
    music_log("off, no sound font (looked for " + looked + ")");
    return E_FAIL;
  }
  if (!performance_->create_path(settings, font, error)) {
    music_log("off, " + error);
    return E_FAIL;
  }
  // Reached only once the synthesisers exist, so a failure above leaves an earlier default path in
  // place. The new path starts with a recorded volume of 0.
  default_path_ = std::make_unique<MusicAudioPath>(performance_.get(), settings);
  music_log("sound font " + font);
  return S_OK;
}

HRESULT DirectMusicPlayer::set_volume(i32 volume, u32 duration) {
  MusicAudioPath* path = get_default_audio_path();
  if (!path) return E_UNEXPECTED;
  return path->set_volume(volume, duration);
}

HRESULT DirectMusicPlayer::create_script(MusicScript** out, const char* file) {
  if (!initialised_) return E_UNEXPECTED;
  if (!out) return E_POINTER;
  std::string path = shown(loader_.path_of(file));
  MusicFile bytes = loader_.load(file);
  if (!bytes) {
    music_log("off, no cue file " + path);
    return E_FAIL;
  }
  loader_.release(bytes);
  std::vector<plat::MusicCue> cues;
  std::string error;
  if (!plat::parse_music_cues(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), cues,
                              error)) {
    music_log("off, cue file " + path + ": " + error);
    return E_FAIL;
  }
  // Runs parallel to `cues`: files[i] belongs to cues[i], and a stop cue keeps a null entry
  // because it plays no file.
  std::vector<MusicFile> files(cues.size());
  for (size_t i = 0; i < cues.size(); ++i) {
    if (cues[i].kind == plat::MusicCue::Kind::stop) continue;
    files[i] = loader_.load(cues[i].file.c_str());
    std::string why;
    // A missing or invalid file costs only its own routine. With three cues and one bad file the
    // script still gets three cues, one with a null file, and the call returns S_OK.
    if (!files[i])
      why = "missing";
    else if (!plat::midi_file_valid(files[i]->data(), files[i]->size(), &why))
      files[i] = nullptr;
    if (!files[i])
      music_log("routine " + cues[i].name + ": " + shown(loader_.path_of(cues[i].file.c_str())) + " " + why);
  }
  *out = new MusicScript(std::move(cues), std::move(files), &loader_, performance_.get());
  // The count is read from the new script because `cues` has been moved from.
  music_log("cue file " + path + " with " + std::to_string((*out)->cues().size()) + " routines");
  return S_OK;
}

HRESULT DirectMusicPlayer::create_segment_from_file(MusicSegment** out, const char* file, bool download_now, bool) {
  if (!initialised_) return E_UNEXPECTED;
  if (!out) return E_POINTER;
  MusicFile bytes = loader_.load(file);
  if (!bytes || !plat::midi_file_valid(bytes->data(), bytes->size())) {
    // A file that fails the MIDI check leaves the cache, so the next attempt reads it afresh; a
    // valid one stays cached for later segments.
    if (bytes) loader_.release(bytes);
    return E_FAIL;
  }
  auto* segment = new MusicSegment(performance_.get(), &loader_, bytes);
  if (download_now) segment->download(nullptr);
  *out = segment;
  return S_OK;
}

HRESULT DirectMusicPlayer::create_segment_from_resource(MusicSegment**, const char*, const char*, bool, bool) {
  return E_FAIL;
}

HRESULT DirectMusicPlayer::create_chord_map_from_file(void**, const char*) { return E_NOTIMPL; }

HRESULT DirectMusicPlayer::create_style_from_file(void**, const char*) { return E_NOTIMPL; }

HRESULT DirectMusicPlayer::get_motif_from_style(MusicSegment**, const char*, const char*) { return E_NOTIMPL; }

void start_music_player(plat::Window* window, const char* folder) {
  if (!folder || !Misc::dir_exists(folder)) {
    music_log(std::string("off, no music folder ") + (folder ? folder : ""));
    return;
  }
  // init() has to come first, since the later setup calls answer E_UNEXPECTED without it.
  if (FAILED(direct_music.init(window, 128, 1))) return;
  direct_music.collect_garbage();
  direct_music.set_search_directory(folder);
  // Stopping here keeps `music_script` unset when there is no usable font or settings file, so
  // music_script_loaded() reports false.
  if (FAILED(direct_music.set_default_audio_path_from_file(DirectMusicPlayer::kSettingsFile))) return;
  direct_music.create_script(&music_script, DirectMusicPlayer::kCueFile);
}

void destroy_music_script() {
  delete music_script;
  // Clearing the pointer keeps the null test for loaded music true to the facts and makes a second
  // call harmless.
  music_script = nullptr;
}
