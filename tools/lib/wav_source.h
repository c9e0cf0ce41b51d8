#pragma once
// Sample sources of the demo data: readable texts that describe a sound
// (see content/README.md, "Sounds"), rendered to a PCM WAV file, and folders
// of them packed into sample archives.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/content_build.h"
#include "lib/res_writer.h"

namespace kvtools {

// Throws std::runtime_error naming the line of a fault.
Bytes render_wav_source(const std::string& text);

// "NAME.WAV.wavgen" becomes the file "NAME.WAV".
Bytes build_wav_source(const std::filesystem::path& source);

// A sample archive (ResLx, records in name order): the named WAV images.
Bytes make_sample_archive(std::vector<ResRecord> records);
// A folder of them: every NAME.WAV.wavgen becomes the record NAME.WAV,
// other files are stored as they are.
Bytes pack_sample_archive(const std::filesystem::path& dir);

// The content rules for sample sources (*.wavgen) and sample archive
// folders (NAME.wavres/ becomes the archive NAME).
std::vector<ContentRule> sample_content_rules();

}  // namespace kvtools
