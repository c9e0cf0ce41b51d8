// A face morph key file: loaded into a unit's key list, played and applied
// to a face, each line parsed and written back, and the file merged with
// itself by the INTRO converter.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/file.h"
#include "fuzz_target.h"
#include "mesh/morph_def.h"
#include "platform/message_box.h"
#include "world/unit/unit.h"

namespace {

void morph_keys_run(const u8* data, size_t size) {
  plat::MessageBoxResponder previous = plat::set_message_box_responder([](const plat::MessageBoxCall&) { return 0; });
  std::filesystem::create_directories("SCRIPT/UNIT");
  kvfuzz::write_input("SCRIPT/UNIT/FUZZ.txt", data, size);
  Unit unit;
  if (unit.load_face_morphs("FUZZ")) {
    MorphTarget targets[2] = {};
    std::strcpy(targets[0].name, "Smile");
    std::strcpy(targets[1].name, "EXJaw");
    MorphDef face;
    face.targets = targets;
    face.target_count = 2;
    unit.start_face_morphs(true, 1);
    // Playing starts at time 1, so the times cover the start itself, two later moments and one
    // just 15 below the largest u32.
    for (u32 now : {1u, 700u, 5000u, 0xFFFFFFF0u}) {
      unit.update_face_morphs(now);
      unit.apply_face_morph(face, now);
    }
    // The targets are a local array, so face gives them up before its destructor runs.
    face.targets = nullptr;
    face.target_count = 0;
    {
      File out;
      out.create("FUZZOUT.TXT");
      for (const UnitMorphKey& e : unit.morph_keys) e.key.write(out);
    }
    kvfuzz::write_input("FUZZA.TXT", data, size);
    char name[] = "FUZZA.TXT";
    // Both words name the same file, which makes the converter merge it with itself.
    char* words[] = {name, name};
    convert_intro(2, words);
    kvfuzz::reached();
  }
  unit.clear_face_morphs();
  plat::set_message_box_responder(previous);
}

// Key files written line by line with MorphKey::write.
kvfuzz::Bytes morph_keys_file(std::initializer_list<const char*> lines) {
  {
    File out;
    out.create("SEED.TXT");
    MorphKey key;
    // A line that does not parse is left out of the file.
    for (const char* line : lines)
      if (key.parse(line)) key.write(out);
  }
  // The writing File has gone out of scope by now, so its output is complete before this reads it.
  std::ifstream in("SEED.TXT", std::ios::binary);
  return kvfuzz::Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void morph_keys_seeds(kvfuzz::Seeds& out) {
  out.push_back({"face.txt", morph_keys_file({"0s,Smile[20]|EXJaw[40]", "0.5s,Smile", "1.25s,EXJaw[75]|Blink[5]"})});
  std::string many = "2s,";
  // Builds one key of 25 targets, from Target0[1] to Target24[25], with a trailing bar.
  for (i32 i = 0; i < 25; ++i) many += "Target" + std::to_string(i) + "[" + std::to_string(i + 1) + "]|";
  out.push_back({"full_key.txt", morph_keys_file({many.c_str(), "1500s,Late[3]"})});
  kvfuzz::Bytes mixed = morph_keys_file({"3s,A[1]"});
  // Added as raw bytes, since MorphKey would not keep the note, the blank line or the broken
  // brackets. The times also run out of order: 3, 1, 4.
  const std::string extra = "// note\r\n\r\n1s,Zero[0]|B\r\n4s,B[bad]|C[\r\n";
  mixed.insert(mixed.end(), extra.begin(), extra.end());
  out.push_back({"mixed.txt", mixed});
}

const int morph_keys_registered = kvfuzz::add_target({"morph_keys", morph_keys_run, morph_keys_seeds, nullptr});

}  // namespace
