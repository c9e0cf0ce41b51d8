#pragma once
// Opinion catalogue sources and their compiled files, the seeds of the
// catalogue's targets.
#include <string>
#include <vector>

#include "fuzz_target.h"

namespace kvfuzz {

std::vector<std::string> opinion_sources();
// The compiler's output for a source.
Bytes compiled_opinions(const std::string& source);

}  // namespace kvfuzz
