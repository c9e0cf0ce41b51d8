#pragma once
// Shared helpers for the test programs.
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace kvtest {

// The temporary working folder of the current test program (also the
// process's working folder while tests run).
const std::string& work_dir();

// A fresh empty folder under the working folder, named after the test.
std::string fresh_dir(const std::string& name);

// The source checkout (content/, scripts/): KV_SOURCE_DIR, else the one the
// program was built from.
std::string source_dir();

// The folder of real sample files beside the checkout (KV_CORPUS_DIR, else
// the one beside the checkout the program was built from), or empty when it
// is not there (tests using it skip).
std::string corpus_dir();

// Writes bytes to a file (host path), creating folders.
void write_file(const std::string& path, const std::vector<unsigned char>& bytes);
void write_text(const std::string& path, const std::string& text);
std::vector<unsigned char> read_file(const std::string& path);

// Records every message box while alive and answers with `answer` (0: the
// box's default answer).
class BoxRecorder {
 public:
  explicit BoxRecorder(int answer = 0);
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;
  std::vector<plat::MessageBoxCall> calls;
  int answer;

 private:
  plat::MessageBoxResponder previous_;
};

}  // namespace kvtest

// Expects `statement` to end in a fatal report whose text contains `substr`.
#define EXPECT_FATAL(statement, substr)                                                 \
  do {                                                                                  \
    try {                                                                               \
      statement;                                                                        \
      ADD_FAILURE() << "expected a fatal report containing: " << (substr);              \
    } catch (const FatalError& e__) {                                                   \
      EXPECT_NE(std::string(e__.what()).find(substr), std::string::npos) << e__.what(); \
    }                                                                                   \
  } while (0)
