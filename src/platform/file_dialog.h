#pragma once
// The system's open-file dialog in the calling shape the game expects: a
// title, filters, a starting folder and file, option flags, and the picked
// path back. Without a display nothing is shown and the answer is a
// cancel; tests install a responder that plays the player. The working
// folder is the same after the dialog as before it.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace plat {

constexpr u32 OFN_HIDEREADONLY = 0x4;
constexpr u32 OFN_PATHMUSTEXIST = 0x800;
constexpr u32 OFN_FILEMUSTEXIST = 0x1000;

struct OpenFileRequest {
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // label, pattern
  std::string initial_folder;
  std::string initial_file;
  u32 flags = 0;
};

// Answers true with the picked path, false for a cancel.
using FileDialogResponder = std::function<bool(const OpenFileRequest&, std::string& picked)>;
// Installs a responder (empty: none); returns the previous one.
FileDialogResponder set_file_dialog_responder(FileDialogResponder responder);
// What surrounds a dialog: leaving the full-screen picture and coming back.
void set_file_dialog_hooks(void (*enter)(), void (*leave)());

// True with the picked path (as the responder or the player gave it).
bool get_open_file_name(const OpenFileRequest& request, std::string& picked);

}  // namespace plat
