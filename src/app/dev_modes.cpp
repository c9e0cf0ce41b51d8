/*
 * Runs the one tool picked by the first command-line word, or reports that the game should start
 * instead. The four script modes share script_folders as their first step; without the source
 * folder they end with no message, and run_dev_tool still returns 0. Compiling and loading go
 * through the seams, while the logs and closing messages of the script modes are made here.
 */
#include "app/dev_modes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/seams/dev_tools_seam.h"
#include "app/seams/staff_seam.h"
#include "core/err.h"
#include "core/file.h"
#include "core/file_finder.h"
#include "core/misc.h"
#include "platform/file_io.h"
#include "platform/path.h"

namespace {

constexpr const char* kSourceFolder = "SCRIPT\\RPG\\";
constexpr const char* kSourcePattern = "SCRIPT\\RPG\\*.txt";
constexpr const char* kExtractedFolder = "SCRIPT\\EXTRACTED\\";

// The script modes need the source folder; all but the compile test make
// the extraction folder.
bool script_folders(bool make_extracted) {
  if (!plat::dir_exists(kSourceFolder)) return false;
  if (make_extracted && !plat::dir_exists(kExtractedFolder)) plat::create_directory(kExtractedFolder);
  return true;
}

// A fresh log in the working folder.
void create_log(File& log, const char* name) {
  // The old log goes first, so the entries come from this run alone.
  File::remove(name);
  log.create(name);
}

void log_text(File& log, const std::string& text) { log.write(text.data(), u32(text.size())); }

// Turns a null text into an empty one, so the script compiler is handed a string either way.
const char* script_text_of(const char* file_name) {
  const char* text = dev_tools_seam().script_text(file_name);
  return text ? text : "";
}

// The test mode passes null for both texts and log and reports failures by message instead.
bool compile(const char* text, void* texts, File* log) { return dev_tools_seam().compile_script(text, texts, log); }

void script_mode() {
  if (!script_folders(true)) return;
  FileFinder files;
  files.find_files(kSourcePattern, 0);
  File log;
  create_log(log, "Extracted Script.log");
  log_text(log, std::string(misc.format_int(files.size(), 1)) + " txt file(s) in the directory.\r\n");
  std::string temp = std::string(kExtractedFolder) + "temp.res";
  File::remove(temp.c_str());
  File out;
  out.create(temp.c_str());
  out.close();
  dev_tools_seam().init_script_res();
  dev_tools_seam().release_script_res();
  log.close();
  err.message("Extraction Completed~!");
}

void script_diff_mode() {
  if (!script_folders(true)) return;
  auto load = [](const char* name) -> void* {
    std::string path = std::string(kExtractedFolder) + name;
    return dev_tools_seam().load_dialog_texts(path.c_str());
  };
  void* first = load("extracted_script_1.res");
  void* second = load("extracted_script_2.res");
  bool both = first && second;
  // Releases whichever table did load, even if the other did not; the closing message needs both.
  for (void* texts : {first, second})
    if (texts) dev_tools_seam().unload_dialog_texts(texts);
  if (both) err.message("Extraction Completed~!");
}

void check_localize_mode() {
  if (!script_folders(true)) return;
  FileFinder files;
  files.find_files(kSourcePattern, 0);
  File log;
  create_log(log, "localized script.log");
  std::string table = std::string(kExtractedFolder) + "extracted_script.res";
  void* texts = dev_tools_seam().load_dialog_texts(table.c_str());
  // FileFinder entries are numbered from 1, so this counts from size() down to 1 and does nothing
  // for an empty list.
  for (i32 i = files.size(); i >= 1; --i) {
    const char* name = files[i]->name;
    // A script that fails is logged by name and the loop goes on to the next file.
    if (!compile(script_text_of(name), texts, &log))
      log_text(log, std::string(name) + "\t\t: Complie Script Error\r\n");
  }
  if (texts) dev_tools_seam().unload_dialog_texts(texts);
  log.close();
  err.message("Checking Completed~!");
}

void test_script_mode() {
  if (!script_folders(false)) return;
  FileFinder files;
  files.find_files(kSourcePattern, 0);
  for (i32 i = files.size(); i >= 1; --i) {
    const char* name = files[i]->name;
    if (!compile(script_text_of(name), nullptr, nullptr)) err.message("File Name:\t%s\n", name);
  }
}

}  // namespace

int run_dev_tool(int argc, char** argv) {
  if (argc < 2 || !argv[1]) return 1;
  const char* word = argv[1];
  if (plat::names_equal_nocase(word, "INTRO")) {
    // Drops the program name and the mode word: with INTRO a b, argc is 4 and the tool gets 2
    // words, a and b. The opinion compiler below gets the full command line instead.
    dev_tools_seam().convert_intro(argc - 2, argv + 2);
  } else if (plat::names_equal_nocase(word, "OPINION")) {
    staff_seam().compile_opinions(argc, argv);
  } else if (plat::names_equal_nocase(word, "SCRIPT")) {
    script_mode();
  } else if (plat::names_equal_nocase(word, "SCRIPT_DIFF")) {
    script_diff_mode();
  } else if (plat::names_equal_nocase(word, "CHECKLOCALIZE")) {
    check_localize_mode();
  } else if (plat::names_equal_nocase(word, "TESTSCRIPT")) {
    test_script_mode();
  } else {
    return 1;
  }
  return 0;
}
