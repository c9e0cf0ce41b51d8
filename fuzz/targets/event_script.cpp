// Event scripts: each input compiled as an owner compiles a script of the
// archive (boxes answered silently); one that compiles runs five frames as
// the game's script and five as a place's, against the real keyword tables,
// so every statement and command a script can reach is run.
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_target.h"
#include "game/game.h"
#include "play/script/es_state.h"
#include "play/script/script_link.h"
#include "view/place.h"

namespace {

// The include the seeds name, in the process's working folder.
void event_script_include() {
  static bool written = false;
  if (written) return;
  written = true;
  std::filesystem::create_directories("SCRIPT/RPG");
  std::ofstream("SCRIPT/RPG/COMMON.INC") << "\"common\" { WAIT { FUNC ( \"wait_hour\" , 1 ) } }\r\n";
}

void event_script_run(const u8* data, size_t size) {
  event_script_include();
  const std::string text(reinterpret_cast<const char*>(data), size);
  ScriptLink link;
  char error[512];
  ScriptStatementCompile* root = link.compile_script(text.c_str(), error, sizeof error);
  if (!root) return;
  kvfuzz::reached();
  for (int frame = 0; frame < 5; ++frame) link.execute_script(root, kScriptGame, game);
  link.release_script(root);
  Place place;
  root = link.compile_script(text.c_str(), error, sizeof error);
  for (int frame = 0; frame < 5; ++frame) link.execute_place_script(root, kScriptPlace, place);
  link.release_script(root);
}

void event_script_add(kvfuzz::Seeds& out, const char* name, const std::string& text, bool refused = false) {
  out.push_back({name, kvfuzz::Bytes(text.begin(), text.end()), refused});
}

void event_script_seeds(kvfuzz::Seeds& out) {
  kvfuzz::add_folder_seeds(out, "content/RESOURCE/SSCRIPT.RES.scripts", true);
  kvfuzz::add_folder_seeds(out, "content/SCRIPT/RPG", true);
  for (size_t i = out.size(); i-- > 0;)
    if (out[i].name.find(".floormap") != std::string::npos) out.erase(out.begin() + long(i));
  // Every statement, value and operator, with the run's turns.
  event_script_add(out, "statements.txt",
                   "\"all\" { INT n FLOAT f STRING s VECTOR v SPEAKER : \"X\" UNIT : \"Y\" OBJECT : \"Z\"\n"
                   "INIT { n = 1 f = 2.5 s = \"a\" v = XYZ ( 1 , 2 , 3 ) } RESET { n = ( n + 1 ) }\n"
                   "ID 1 { WAIT { FUNC ( \"x\" , n ) f = CAMERA ( \"y\" , v , s ) } CHOICE { \"a\" , \"b\" }\n"
                   "IF ( n < 3 && f >= 2.0 || s == \"a\" ) { n = ( n ^ 2 - 1 * 3 / 2 ) GOTO : ( 1 + 1 ) }\n"
                   "IF ( v != XYZ ( 0 , 0 , 0 ) ) { EXIT } }\n"
                   "ID 2 { DIALOG ( \"add_dialog\" , 0 , s ) ACTION ( \"a\" ) PARA ( \"p\" , -1 ) GOTO : 1 } }");
  event_script_add(out, "cycle.txt", "\"c\" { ID 1 { GOTO : 1 } }");
  event_script_add(out, "include.txt", "\"i\" { INT r r = SCRIPT ( \"COMMON.INC\" ) }");
  // One text for each message the compiler raises.
  const char* failing[] = {
      "",
      "\"s\"",
      "s { }",
      "\"s\" ID",
      "\"s\" { 5 }",
      "\"s\" { ID x }",
      "\"s\" { ID 1 EXIT }",
      "\"s\" { INIT EXIT }",
      "\"s\" { RESET EXIT }",
      "\"s\" { SPEAKER x }",
      "\"s\" { UNIT x }",
      "\"s\" { OBJECT x }",
      "\"s\" { UNIT : x }",
      "\"s\" { WAIT x }",
      "\"s\" { WAIT { EXIT } }",
      "\"s\" { GOTO x }",
      "\"s\" { CHOICE x }",
      "\"s\" { CHOICE { 5 } }",
      "\"s\" { IF ( 1 ) x }",
      "\"s\" { IF 1 { } }",
      "\"s\" { FUNC x }",
      "\"s\" { FUNC ( x ) }",
      "\"s\" { FUNC ( \"f\" x }",
      "\"s\" { SCRIPT x }",
      "\"s\" { SCRIPT ( x ) }",
      "\"s\" { SCRIPT ( \"../x\" ) }",
      "\"s\" { SCRIPT ( \"COMMON.INC\" x }",
      "\"s\" { x 1 }",
      "\"s\" { x = { }",
      "\"s\" { IF ( 1 { } }",
      "\"s\" { IF ( 1 + ) { } }",
      "\"s\" { x = XYZ 1 }",
      "\"s\" { x = XYZ ( 1 2 ) }",
      "\"s\" { x = XYZ ( 1 , 2 , 3 4 ) }",
      "\"s\" { x = XYZ ( a , 2 , 3 ) }",
      "\"s\" { ID 1 { EXIT",
      "\"s\" { IF ( 1 ) { IF ( 1 ) { IF ( 1 ) { IF ( 1 ) {",
  };
  int n = 0;
  for (const char* text : failing) event_script_add(out, ("error" + std::to_string(n++) + ".txt").c_str(), text, true);
  event_script_add(out, "too_long.txt", "\"s\" { " + std::string(351, 'a') + " }", true);
  std::string deep = "\"s\" {";
  for (int i = 0; i < 300; ++i) deep += " IF ( 1 ) {";
  event_script_add(out, "too_deep.txt", deep, true);
}

const int event_script_registered = kvfuzz::add_target({"event_script", event_script_run, event_script_seeds, nullptr});

}  // namespace
