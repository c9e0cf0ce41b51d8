#include "platform/file_dialog.h"

#include <filesystem>
#include <system_error>

namespace plat {

namespace {

FileDialogResponder& file_dialog_responder() {
  static FileDialogResponder responder;
  return responder;
}
void (*file_dialog_enter)() = nullptr;
void (*file_dialog_leave)() = nullptr;

}  // namespace

FileDialogResponder set_file_dialog_responder(FileDialogResponder responder) {
  FileDialogResponder previous = std::move(file_dialog_responder());
  file_dialog_responder() = std::move(responder);
  return previous;
}

void set_file_dialog_hooks(void (*enter)(), void (*leave)()) {
  file_dialog_enter = enter;
  file_dialog_leave = leave;
}

bool get_open_file_name(const OpenFileRequest& request, std::string& picked) {
  picked.clear();
  std::error_code ec;
  const std::filesystem::path working = std::filesystem::current_path(ec);
  if (file_dialog_enter) file_dialog_enter();
  // No dialog window of its own: without a responder the player cancels.
  bool chosen = false;
  if (const FileDialogResponder& respond = file_dialog_responder()) chosen = respond(request, picked);
  if (file_dialog_leave) file_dialog_leave();
  if (!ec) std::filesystem::current_path(working, ec);
  if (!chosen) picked.clear();
  return chosen;
}

}  // namespace plat
