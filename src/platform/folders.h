#pragma once
#include <string>

namespace plat {

// The user's documents folder (XDG_DOCUMENTS_DIR from the XDG user-dirs file,
// else $HOME/Documents), created when missing when `create` is set. No
// trailing separator. Empty when no home folder is known.
std::string documents_folder(bool create);

}  // namespace plat
