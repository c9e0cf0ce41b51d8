#pragma once
// The files of a model (meshes, their levels and companions, bone trees,
// sprite texts) are read whole into memory: from the archive record the
// model directory names, else from the loose file. A file that neither has
// is missing, which the callers treat as their own case (a skipped level, an
// empty model), never as a fatal report.
#include <vector>

#include "platform/types.h"

class AsyncFile;

// The whole file, or false (out empty) when neither an archive record nor a
// loose file holds it.
bool read_model_file(const char* path, std::vector<u8>& out);
bool model_file_exists(const char* path);
// A background read of the whole file, started; null when the file is
// missing. The caller closes and deletes it.
AsyncFile* start_model_file_read(const char* path);
