// AnimDef: the set's files. The authored ".AM2" and compiled ".AMT" are
// read from memory images (archive records or whole loose files); the
// compiled form is written for tools.
#include <cstring>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "core/misc.h"
#include "core/res_lx.h"
#include "core/str.h"
#include "gfx/model_dir.h"
#include "mesh/anim_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_stream.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"

// Offsets are bytes in the file image, with the fields packed: the four rotation floats fill bytes
// 4 to 19, so translation starts at 20. read_compiled and write_compiled both go through this
// layout, so moving a field changes the files already written.
#define KV_BONE_KEY_LAYOUT(F, Z) \
  F(0, time)                     \
  F(4, rotation)                 \
  F(20, translation)
KV_RECORD_DEFINE(BoneKey, BoneKey::kSize, KV_BONE_KEY_LAYOUT)

#define KV_COLOR_KEY_LAYOUT(F, Z) \
  F(0, time)                      \
  F(4, red)                       \
  F(8, green)                     \
  F(12, blue)
KV_RECORD_DEFINE(ColorKey, ColorKey::kSize, KV_COLOR_KEY_LAYOUT)

#define KV_ALPHA_KEY_LAYOUT(F, Z) \
  F(0, time)                      \
  F(4, alpha)
KV_RECORD_DEFINE(AlphaKey, AlphaKey::kSize, KV_ALPHA_KEY_LAYOUT)

#define KV_ANIM_CLIP_LAYOUT(F, Z) \
  F(0, name)                      \
  F(50, user_value)               \
  F(54, start)                    \
  F(58, end)
KV_RECORD_DEFINE(AnimClipImage, AnimClipImage::kSize, KV_ANIM_CLIP_LAYOUT)

#define KV_ANIM_MATRIX_KEY_LAYOUT(F, Z) \
  F(0, time)                            \
  F(4, f)
KV_RECORD_DEFINE(AnimMatrixKeyImage, AnimMatrixKeyImage::kSize, KV_ANIM_MATRIX_KEY_LAYOUT)

#define KV_ANIM_EXTRA_LAYOUT(F, Z) \
  F(0, value)                      \
  F(4, bone)                       \
  F(8, name)                       \
  F(58, flag)
KV_RECORD_DEFINE(AnimExtraImage, AnimExtraImage::kSize, KV_ANIM_EXTRA_LAYOUT)

AnimMatrixKeyImage AnimMatrixKeyImage::from_matrix(float key_time, const Matrix4& m) {
  AnimMatrixKeyImage k{};
  k.time = key_time;
  // Stores three columns of four rows, one column after another: the element at row 3, column 1
  // goes to f[4 * 1 + 3], which is f[7]. The fourth column is not kept.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) k.f[4 * c + r] = m(r, c);
  return k;
}

Matrix4 AnimMatrixKeyImage::matrix() const {
  // Starting from the identity supplies the fourth column, which the image does not hold; the loop
  // overwrites the other twelve elements.
  Matrix4 m = identity_matrix;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) m(r, c) = f[4 * c + r];
  return m;
}

namespace {

constexpr const char* kDamaged = "Damaged animation file : %s";

template <typename T>
T* new_records(i32 n) {
  // A count of zero or less gives null, so empty tables have no memory behind them. The records
  // must come back cleared: take_material_keys resizes t.keys and adds to t.count without setting
  // either first.
  return n > 0 ? static_cast<T*>(MEM_ADD_CLEAR(u32(n) * u32(sizeof(T)))) : nullptr;
}

// Opens one of the set's files: the archive record when the directory
// entry holds that kind, else the whole loose file (missing: fatal in the
// file layer).
void open_set_file(FileMem& file, const ModelFileEntry* entry, int kind, const char* path) {
  // Kinds count from 1 and the entry's arrays from 0, hence kind - 1; a folder value of 0 means
  // that the entry lacks this kind. If the archive or its record cannot be had, control falls
  // through to the loose file.
  if (entry && entry->folder[kind - 1]) {
    ResLx* archive = model_dir.folder_archive(i32(entry->folder[kind - 1]));
    const i32 record = i32(entry->record[kind - 1]);
    const u8* bytes = archive ? archive->read(record) : nullptr;
    if (bytes) {
      file.open_mem(bytes, archive->rec_size(record), 1, 0);
      return;
    }
  }
  file.open(path, 1, 0);
}

Str set_path(const char* folder, const char* name, const char* ext) {
  Str path(folder);
  path += name;
  path += ext;
  return path;
}

}  // namespace

// Reads one set file from its memory image into the set. Single values past
// the end read as 0, as the game's memory files give them; counts are
// checked against the bytes left before anything is made for them.
class AnimFileReader {
 public:
  AnimFileReader(AnimDef& set, FileMem& file, const char* path) : set_(set), path_(path), stream_(file) {}

  void read_headers() {
    // The two declarators are evaluated left to right, so the track count is taken from the file
    // before the clip count.
    const i32 tracks = get_i32(), clips = get_i32();
    take_header_words();
    take_clip_table(tracks, clips);
  }

  void read_authored() {
    const i32 tracks = get_i32(), clips = get_i32();
    take_header_words();
    if (!take_clip_table(tracks, clips)) return;
    for (i32 i = 0; i < set_.track_count; ++i) {
      const i32 n = get_i32();
      // Checked before append_keys, so that a count larger than the data left ends in the fatal
      // error and not in a huge allocation.
      check(n, AnimMatrixKeyImage::kSize);
      BoneTrack& track = set_.tracks[i];
      // append_keys gives the index of the first new key; the keys read here go in behind those
      // the track already has.
      const i32 first = AnimDef::append_keys(track, n);
      for (i32 k = 0; k < n; ++k) {
        AnimMatrixKeyImage key;
        key.read(in_);
        // Authored keys are matrices. They are turned into rotation and translation here, so later
        // code sees the same BoneKey form whichever file was read.
        track.keys[first + k].from_matrix(key.time, key.matrix());
      }
    }
    read_blocks();
  }

  void read_compiled() {
    const i32 tracks = get_i32();
    // write_compiled puts a 0 in this word; its value is dropped, but it has to be read to keep
    // the position right.
    get_i32();
    const i32 relative = get_i32();
    // The clip count is 16 bits here but 32 bits in the authored file, so the two headers cannot
    // share one reading routine.
    const i16 clips = get_i16();
    // No clips: the rest is not read.
    if (clips == 0) {
      if (set_.state == AnimDef::kEmpty) set_.track_count = set_.clip_count = 0;
      return;
    }
    take_header_words();
    if (!take_clip_table(tracks, clips)) return;
    // Steps over the six bytes, a 16-bit and a 32-bit zero, that write_compiled puts between the
    // clip table and the tracks.
    get_i16();
    get_i32();
    set_.keys_relative = relative != 0 ? 1 : 0;
    for (i32 i = 0; i < set_.track_count; ++i) {
      const i32 n = get_i32();
      check(n, BoneKey::kSize);
      BoneTrack& track = set_.tracks[i];
      const i32 first = AnimDef::append_keys(track, n);
      for (i32 k = 0; k < n; ++k) track.keys[first + k].read(in_);
    }
    read_blocks();
  }

 private:
  i32 get_i32() { return stream_.get_i32(); }
  i16 get_i16() { return stream_.get_i16(); }

  // n records of `size` bytes must be there.
  void check(i64 n, u32 size) {
    // Counts pass through here before they size an allocation, a skip or a loop. The 64-bit
    // parameter takes any 32-bit count unchanged.
    if (!stream_.fits(n, size)) err.fatal(kDamaged, path_);
  }

  void take_header_words() {
    in_.take_bytes(set_.header_a, 4);
    in_.take_bytes(set_.header_b, 4);
  }

  // The clip records and the (empty) track array. A set that holds its
  // clip table keeps it: the file must have the same counts, else the rest
  // is not read (false).
  bool take_clip_table(i32 tracks, i32 clips) {
    check(clips, AnimClipImage::kSize);
    if (set_.state == AnimDef::kHeaders) {
      if (tracks != set_.track_count || clips != set_.clip_count) return false;
      // The records already held are kept, but the position must still move past the table, or the
      // track data after it would be read from the wrong place.
      in_.skip(size_t(clips) * AnimClipImage::kSize);
      return true;
    }
    set_.clip_count = clips;
    set_.clips = new_records<AnimClip>(clips);
    for (i32 c = 0; c < clips; ++c) {
      AnimClipImage rec;
      rec.read(in_);
      AnimClip& clip = set_.clips[c];
      std::memcpy(clip.name, rec.name, sizeof rec.name);
      // The name field in the file may be filled to its full width with no terminator, so the byte
      // behind it is set to zero.
      clip.name[AnimClip::kNameSize] = 0;
      clip.user_flag = 0;
      clip.user_value = rec.user_value;
      clip.start = rec.start;
      clip.end = rec.end;
    }
    // Each track takes at least its own 4-byte key count, so a file with 40 bytes left cannot hold
    // more than 10 tracks.
    check(tracks, 4);
    set_.track_count = tracks;
    set_.tracks = new_records<BoneTrack>(tracks);
    return true;
  }

  // Tagged blocks up to tag 0 (or the end of the data); tag 1 is a material
  // block, other tags are skipped.
  void read_blocks() {
    for (;;) {
      // Data that stops without an end tag still ends the loop, because reads past the end give 0.
      // An unknown tag is passed over as a single word, so the four bytes after it are taken as
      // the next tag.
      const i32 tag = get_i32();
      if (tag == AnimDef::kEndTag) return;
      if (tag == AnimDef::kMaterialTag) read_material_block();
    }
  }

  template <typename Track, typename Key>
  void take_material_keys(Track*& tracks, i32& track_count, i32 materials, i32 m, i32 n) {
    // The array is made at the first material that has keys. With 3 materials and keys only for
    // the last, all 3 tracks are made and the first two stay at count 0; with no keys at all, the
    // pointer stays null.
    if (n > 0 && !tracks) {
      tracks = new_records<Track>(materials);
      track_count = materials;
    }
    // This also covers a material without keys while no array exists: track_count is then 0,
    // nothing is skipped, and the null array is not indexed.
    if (m >= track_count) {  // beyond the arrays of an earlier block: dropped
      in_.skip(size_t(n) * Key::kSize);
      return;
    }
    Track& t = tracks[m];
    // Keys from a later block are added to those of an earlier one: 5 held and 3 new resize the
    // array to 8 and fill slots 5 to 7. The count is raised only after the loop, since the loop
    // index builds on the old value.
    t.keys = static_cast<Key*>(MEM_RESIZE(t.keys, u32(t.count + n) * u32(sizeof(Key))));
    for (i32 k = 0; k < n; ++k) t.keys[t.count + k].read(in_);
    t.count += n;
  }

  void read_material_block() {
    const i32 materials = get_i32();
    // Each material takes at least two 4-byte counts, one for colour keys and one for alpha keys,
    // hence 8 bytes.
    check(materials, 8);
    set_.material_count = materials;
    for (i32 m = 0; m < materials; ++m) {
      const i32 colours = get_i32();
      check(colours, ColorKey::kSize);
      take_material_keys<ColorTrack, ColorKey>(set_.color_tracks, set_.color_track_count, materials, m, colours);
      const i32 alphas = get_i32();
      check(alphas, AlphaKey::kSize);
      take_material_keys<AlphaTrack, AlphaKey>(set_.alpha_tracks, set_.alpha_track_count, materials, m, alphas);
    }
    const i32 extras = get_i32();
    check(extras, AnimExtraImage::kSize);
    // A block without extras leaves the list of an earlier block in place. One with extras
    // replaces that list, unlike the key tracks, which grow.
    if (extras < 1) return;
    set_.free_extra_records();
    set_.extra_records = new_records<AnimExtraList>(1);
    set_.extra_records->count = extras;
    set_.extra_records->records = new_records<AnimExtraRecord>(extras);
    for (i32 e = 0; e < extras; ++e) {
      AnimExtraImage rec;
      rec.read(in_);
      AnimExtraRecord& out = set_.extra_records->records[e];
      out.value = rec.value;
      // The file marks a missing bone with -1 and memory with kNoBone; write_material_block turns
      // it back.
      out.bone = rec.bone == -1 ? kNoBone : rec.bone;
      std::memcpy(out.name, rec.name, sizeof rec.name);
      out.name[AnimExtraRecord::kNameSize] = 0;
      out.flag = rec.flag;
    }
  }

  AnimDef& set_;
  const char* path_;
  ModelStream stream_;
  // Integer reads through stream_ and record reads through in_ alternate in file order, so both
  // have to share one position. Members are initialised in the order of declaration, so this must
  // stay below stream_.
  ByteReader& in_ = stream_.in;
};

void AnimDef::remember_source(const char* from_folder, const char* base_name) {
  // A name or folder already set is kept, and one that is too long is left out, not cut short.
  // evaluate_pose later passes both to load when a set has only its headers.
  if (!name[0] && std::strlen(base_name) < size_t(kNameSize)) copy_text(name, sizeof name, base_name);
  if (!folder[0] && std::strlen(from_folder) < size_t(kFolderSize)) copy_text(folder, sizeof folder, from_folder);
}

void AnimDef::load(const char* from_folder, const char* base_name, bool headers_only) {
  // A set in kHeaders goes on only when the full data is asked for; a loaded set is never read
  // again here.
  if (state == kLoaded || (state == kHeaders && headers_only)) return;
  const Str am2 = set_path(from_folder, base_name, ".AM2");
  const Str amt = set_path(from_folder, base_name, ".AMT");
  const Str am3 = set_path(from_folder, base_name, ".AM3");
  const ModelFileEntry* entry = model_dir.find_file(am2);
  // The ".AM2" must exist, loose or in the directory, even when the compiled file is the one that
  // gets read.
  if (!Misc::file_exists(am2) && !entry) err.fatal("Error loading Animation : %1s", am2.c_str());
  remember_source(from_folder, base_name);

  const u8 was = state;
  FileMem file;
  if (headers_only) {
    // The clip table comes from wherever the set's ".AM2" is.
    open_set_file(file, entry, ModelDir::kAm2, am2);
    AnimFileReader(*this, file, am2).read_headers();
    make_clip_order();
    state = kHeaders;
    return;
  }
  // An archived ".AMT" is taken with no look at file times. A loose one must pass the time
  // comparison against ".AM2" and, if that file exists, against ".AM3".
  const bool archived_amt = entry && entry->folder[ModelDir::kAmt - 1];
  const bool compiled = archived_amt || (Misc::file_exists(amt) && Misc::compare_file_time(amt, am2) >= 1 &&
                                         (!Misc::file_exists(am3) || Misc::compare_file_time(amt, am3) >= 1));
  if (compiled) {
    open_set_file(file, entry, ModelDir::kAmt, amt);
    AnimFileReader(*this, file, amt).read_compiled();
  } else {
    open_set_file(file, entry, ModelDir::kAm2, am2);
    AnimFileReader(*this, file, am2).read_authored();
  }
  file.close();
  // A set that was in kHeaders already has its clip order, built from the same clip table that the
  // reader has just kept.
  if (was == kEmpty) make_clip_order();
  state = kLoaded;
  // The tree is loaded for both kinds of file, but only authored keys are converted. A compiled
  // file brings its own keys_relative value, and converting its keys again would spoil them.
  if (load_bone_tree(from_folder, base_name) == 1 && !compiled) make_keys_relative();
}

void AnimDef::load_from_streams(FileMem& am2, FileMem* am3, const char* from_folder, const char* base_name,
                                bool headers_only) {
  if (state == kLoaded || (state == kHeaders && headers_only)) return;
  remember_source(from_folder, base_name);
  // This path only names the file in the damaged-file message; the data comes from the stream that
  // was passed in.
  const Str am2_path = am2.name()[0] ? Str(am2.name()) : set_path(from_folder, base_name, ".AM2");
  const u8 was = state;
  if (headers_only) {
    AnimFileReader(*this, am2, am2_path).read_headers();
    make_clip_order();
    state = kHeaders;
    return;
  }
  const Str amt = set_path(from_folder, base_name, ".AMT");
  const bool compiled = Misc::file_exists(amt) && Misc::compare_file_time(amt, am2.name()) >= 1 &&
                        (!am3 || !Misc::file_exists(am3->name()) || Misc::compare_file_time(amt, am3->name()) >= 1);
  if (compiled) {
    FileMem file;
    file.open(amt, 1, 0);
    AnimFileReader(*this, file, amt).read_compiled();
  } else {
    AnimFileReader(*this, am2, am2_path).read_authored();
  }
  if (was == kEmpty) make_clip_order();
  state = kLoaded;
  // Without a third stream, a tree the set already holds stays as it is, and authored keys are not
  // converted.
  if (!am3) return;
  delete bone_tree;
  bone_tree = new BoneTree;
  if (!bone_tree->load(*am3)) {
    delete bone_tree;
    bone_tree = nullptr;
  } else if (!compiled) {
    make_keys_relative();
  }
}

int AnimDef::load_bone_tree(const char* from_folder, const char* base_name) {
  const Str am3 = set_path(from_folder, base_name, ".AM3");
  const ModelFileEntry* entry = model_dir.find_file(am3);
  // A missing file returns before the old tree is deleted, whereas a malformed one leaves the set
  // with no tree. Both give 0, so load skips the key conversion.
  if (!entry && !Misc::file_exists(am3)) return 0;
  FileMem file;
  open_set_file(file, entry, ModelDir::kAm3, am3);
  delete bone_tree;
  bone_tree = new BoneTree;
  if (bone_tree->load(file)) return 1;
  // A malformed tree: the set goes on without one.
  delete bone_tree;
  bone_tree = nullptr;
  return 0;
}

void AnimDef::write_material_block(ByteWriter& out) const {
  const i32 materials = material_count > 0 ? material_count : 0;
  out.put_i32(materials);
  for (i32 m = 0; m < materials; ++m) {
    // A material past the end of a track array, or with no array, is written with a count of 0.
    // The reader expects two counts for each material, so neither may be left out.
    const ColorTrack* colour = color_tracks && m < color_track_count ? &color_tracks[m] : nullptr;
    const AlphaTrack* alpha = alpha_tracks && m < alpha_track_count ? &alpha_tracks[m] : nullptr;
    out.put_i32(colour ? colour->count : 0);
    for (i32 k = 0; colour && k < colour->count; ++k) colour->keys[k].write(out);
    out.put_i32(alpha ? alpha->count : 0);
    for (i32 k = 0; alpha && k < alpha->count; ++k) alpha->keys[k].write(out);
  }
  const i32 extras = extra_records ? extra_records->count : 0;
  out.put_i32(extras);
  for (i32 e = 0; e < extras; ++e) {
    const AnimExtraRecord& r = extra_records->records[e];
    AnimExtraImage rec{};
    rec.value = r.value;
    rec.bone = r.bone == kNoBone ? -1 : r.bone;
    // Copies just the width of the file field; the terminator that follows it in memory is not
    // written.
    std::memcpy(rec.name, r.name, sizeof rec.name);
    rec.flag = r.flag;
    rec.write(out);
  }
}

// The fields go out in the order in which read_compiled takes them, so the two must be changed
// together. The refusal comes before the first write, so a false result leaves the output as it
// was.
bool AnimDef::write_compiled(ByteWriter& out) const {
  // The compiled file counts clips in 16 bits.
  if (state != kLoaded || clip_count > 0x7FFF) return false;
  out.put_i32(track_count);
  out.put_i32(0);
  out.put_i32(keys_relative);
  out.put_i16(i16(clip_count));
  if (clip_count != 0) {
    out.put_bytes(header_a, 4);
    out.put_bytes(header_b, 4);
    for (i32 c = 0; c < clip_count; ++c) {
      AnimClipImage rec{};
      std::memcpy(rec.name, clips[c].name, sizeof rec.name);
      rec.user_value = clips[c].user_value;
      rec.start = clips[c].start;
      rec.end = clips[c].end;
      rec.write(out);
    }
  }
  out.put_i16(0);
  out.put_i32(0);
  for (i32 i = 0; i < track_count; ++i) {
    out.put_i32(tracks[i].key_count);
    for (i32 k = 0; k < tracks[i].key_count; ++k) tracks[i].keys[k].write(out);
  }
  // Extras live inside the material block, so a set with extras but no materials still writes the
  // block, with a material count of 0.
  if (material_count < 1 && !extra_records) {
    out.put_i32(kEndTag);
    return true;
  }
  out.put_i32(kMaterialTag);
  write_material_block(out);
  out.put_i32(kEndTag);
  return true;
}

int AnimDef::write_compiled(File& file) const {
  ByteWriter out;
  // The whole image is built in memory first, so a refused set writes nothing to the file.
  if (!write_compiled(out)) return 0;
  return file.write(out.data(), u32(out.size())) ? 1 : 0;
}
