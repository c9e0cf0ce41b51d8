// A customer's personal event script: compiled from the visitor's script
// name when first needed, stepped every frame, restarted when the visitor's
// script changes, with the dialogue texts extracted from it.
#include <cstring>
#include <string>

#include "api/script_api.h"
#include "core/err.h"
#include "core/misc.h"
#include "game/script_res.h"
#include "platform/ascii_text.h"
#include "ui/dialog_text_res.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_customer.h"

std::string UnitCustomer::script_texts_path(const char* script_name) {
  const std::string name = script_name ? script_name : "";
  // A name is data: nothing may reach outside the extracted folder.
  if (name.find("..") != std::string::npos || name.find(':') != std::string::npos) return {};
  const size_t slash = name.find_last_of("\\/");
  std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  if (const size_t dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
  if (file.empty()) return {};
  return "SCRIPT\\EXTRACTED\\" + file + "_extracted.res";
}

u8 UnitCustomer::meal_state_by_name(const char* name) {
  static constexpr struct {
    const char* name;
    u8 value;
  } kStates[] = {
      {"STARTING", kStarting}, {"WAITING", kWaiting}, {"EATING", kEating}, {"EATEN", kEaten}, {"LEAVING", kLeaving}};
  for (const auto& s : kStates)
    if (name && equal_nocase(name, s.name)) return s.value;
  return 0;
}

void UnitCustomer::start_script() {
  const Visitor* v = get_visitor();
  if (!v || !v->has_script()) return;
  const char* text = script_res.get_script(v->f.script);
  char error[512] = {};
  ScriptStatementCompile* root = text ? script_api().compile_script(text, error, sizeof error) : nullptr;
  if (!root) {
    // Shown once; a failed script is never run (the archive reported a
    // missing one itself).
    if (text) err.message("%s", error);
    script_failed = true;
    return;
  }
  script = root;
  const std::string path = script_texts_path(v->f.script);
  if (!path.empty() && Misc::file_exists(path.c_str())) {
    script_texts = new DialogTextRes;
    script_texts->load(path.c_str());
  }
}

void UnitCustomer::end_script() {
  if (script) script_api().release_script(script);
  script = nullptr;
  delete script_texts;
  script_texts = nullptr;
  ScriptApi& scripts = script_api();
  if (const i32 event = scripts.find_event(kScriptContext, f.record_no)) scripts.del_event(event);
}

void UnitCustomer::process_script() {
  if (Visitor* v = get_visitor(); v && v->f.script_changed) {
    end_script();
    v->f.script_changed = 0;
    script_failed = false;
  }
  if (!script && !script_failed) start_script();
  if (script) script_api().execute_unit_script(script, kScriptContext, *this);
}
