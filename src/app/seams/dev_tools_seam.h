#pragma once
// What the developer modes of the command line ask of the subsystems whose
// tools they run: the intro converter (6) and the script tools (17). The
// opinion compiler belongs to the staff (StaffSeam).
class File;

class DevToolsSeam {
 public:
  virtual ~DevToolsSeam() = default;
  virtual void convert_intro(int count, char** words) = 0;
  virtual void init_script_res() = 0;
  virtual void release_script_res() = 0;
  // The script archive's text of a file; null when it has none.
  virtual const char* script_text(const char* file_name) = 0;
  // Compiles a script in a compiler of its own; with `texts` and `log` it
  // then runs the localisation check. True when it compiled.
  virtual bool compile_script(const char* text, void* texts, File* log) = 0;
  // A table of dialogue texts; null when not loaded.
  virtual void* load_dialog_texts(const char* path) = 0;
  virtual void unload_dialog_texts(void* texts) = 0;
};

DevToolsSeam& dev_tools_seam();
void install_dev_tools_seam(DevToolsSeam& seam);
