/*
 * Maps routine names to cues and turns each call into a stop or play on the performance. Cue and
 * file share an index, which is how a found cue leads to its MIDI file. Variables are a separate
 * name and value list that the routines do not read.
 */
#include "audio/music_script.h"

#include "platform/music/music_performance.h"
#include "platform/path.h"

MusicScript::MusicScript(std::vector<plat::MusicCue> cues, std::vector<MusicFile> files, MusicLoader* loader,
                         plat::MusicPerformance* performance)
    : cues_(std::move(cues)), files_(std::move(files)), loader_(loader), performance_(performance) {
  // Cues beyond the given files get a null file, so the index in call_routine() stays in range.
  files_.resize(cues_.size());
}

MusicScript::~MusicScript() {
  if (loader_)
    for (const MusicFile& f : files_)
      if (f) loader_->release(f);
  performance_ = nullptr;
}

HRESULT MusicScript::call_routine(const char* name) {
  if (!name) return E_POINTER;
  const plat::MusicCue* cue = plat::find_music_cue(cues_, name);
  if (!cue) return kNotFound;
  if (!performance_) return E_UNEXPECTED;
  if (cue->kind == plat::MusicCue::Kind::stop) {
    performance_->stop(cue->fade_ms);
    return S_OK;
  }
  // The cue points into cues_, so its distance from the start is its index.
  const MusicFile& file = files_[size_t(cue - cues_.data())];
  if (!file) return E_FAIL;
  bool jingle = cue->kind == plat::MusicCue::Kind::jingle;
  // -1 repeats without end, 1 plays once.
  i32 loops = cue->loop ? -1 : 1;
  return performance_->play(*file, loops, cue->volume, jingle, this) ? S_OK : E_FAIL;
}

HRESULT MusicScript::set_variable_number(const char* name, i32 value) {
  if (!name) return E_POINTER;
  for (Variable& v : variables_)
    if (plat::names_equal_nocase(v.name, name)) {
      v.value = value;
      return S_OK;
    }
  // The first set of an unknown name creates the variable.
  variables_.push_back({name, value});
  return S_OK;
}

HRESULT MusicScript::get_variable_number(const char* name, i32* value) {
  if (!name || !value) return E_POINTER;
  for (const Variable& v : variables_)
    if (plat::names_equal_nocase(v.name, name)) {
      *value = v.value;
      return S_OK;
    }
  return kNotFound;
}
