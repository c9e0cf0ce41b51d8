// A restaurant's links to records of other subsystems: the opinions its
// customers formed and the statistics script of a rival restaurant.
#include <cstdio>
#include <string>

#include "api/panels_api.h"
#include "api/script_api.h"
#include "world/firm/ai_rest_script.h"
#include "world/firm/firm.h"

void Firm::del_message(i32 i) {
  const i32 number = messages.number(i);
  if (number == 0) return;
  // Events of the first kind are keyed by a message record.
  if (const i32 event = script_api().find_event(1, number)) script_api().del_event(event);
  messages.remove(i);
  panels_api().refresh_message_panel();
}

void Firm::add_opinion(u32 opinion) {
  const u16 entry = u16(opinion);
  opinion_list.add(&entry);
}

void Firm::del_opinion(i32 i) {
  if (i >= 1 && i <= opinion_list.size()) opinion_list.remove(i);
}

u32 Firm::get_opinion_recno(i32 i) const { return list_at(opinion_list, i); }

void Firm::free_ai_script() {
  script_.reset();
  ai_script = 0;
  ai_script_name[0] = 0;
}

void Firm::set_ai_script(const char* name, bool apply) {
  // An event script may give a rival a new script during the game.
  const std::string file = std::string(name) + ".TXT";
  auto script = std::make_unique<AiRestScript>();
  script->load(file.c_str());
  free_ai_script();
  script_ = std::move(script);
  ai_script = 1;
  std::snprintf(ai_script_name, sizeof ai_script_name, "%s", script_->name);
  if (apply) apply_ai_script();
}

void Firm::apply_ai_script() {
  if (script_) script_->apply(*this);
}
