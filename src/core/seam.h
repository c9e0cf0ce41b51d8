#pragma once
// Where a lower folder calls a higher one, the lower folder owns a seam: an
// abstract class named for what it asks, in its own seams/ folder, with an
// accessor and an installer. Each seam has one slot holding the installed
// implementation. While the called subsystem does not exist the slot starts
// with the caller's Null… implementation, which gives every default answer;
// once it exists the slot starts empty, src/wiring.cpp installs the real
// one, and a slot left empty is a fatal error naming it.
//
// A folder defines its slots in one source file, a slot with a default
// naming the folder under src/ it calls:
//
//   KV_SEAM(SaveSeam, save_seam, install_save_seam, NullSaveSeam, "play/save")
//   KV_REQUIRED_SEAM(AudioSeam, audio_seam, install_audio_seam)
//
// A default for a folder later than the caller's can only be a stand-in
// (the caller cannot see the real one): scripts/check-layers.sh fails once
// that folder holds sources. A default for the caller's own folder or one
// below it is the real implementation and may stay.

class SeamSlotBase {
 public:
  SeamSlotBase(const char* name, void* initial);
  ~SeamSlotBase();
  SeamSlotBase(const SeamSlotBase&) = delete;
  SeamSlotBase& operator=(const SeamSlotBase&) = delete;

  const char* name() const { return name_; }
  bool installed() const { return target_ != nullptr; }
  // A fatal report naming the first slot of the program that is empty.
  static void verify_all();

 protected:
  [[noreturn]] void missing() const;

  void* target_;

 private:
  const char* name_;
  SeamSlotBase* next_;
};

template <class Seam>
class SeamSlot : public SeamSlotBase {
 public:
  SeamSlot(const char* name, Seam* initial) : SeamSlotBase(name, initial) {}
  Seam& get() const {
    if (!target_) missing();
    return *static_cast<Seam*>(target_);
  }
  void install(Seam& seam) { target_ = &seam; }
};

#define KV_SEAM(Seam, accessor, installer, Default, callee)            \
  static_assert(sizeof(callee) > 1, "the folder " #accessor " calls"); \
  namespace {                                                          \
  Default accessor##_default;                                          \
  SeamSlot<Seam> accessor##_slot(#accessor, &accessor##_default);      \
  }                                                                    \
  Seam& accessor() { return accessor##_slot.get(); }                   \
  void installer(Seam& seam) { accessor##_slot.install(seam); }

#define KV_REQUIRED_SEAM(Seam, accessor, installer)   \
  namespace {                                         \
  SeamSlot<Seam> accessor##_slot(#accessor, nullptr); \
  }                                                   \
  Seam& accessor() { return accessor##_slot.get(); }  \
  void installer(Seam& seam) { accessor##_slot.install(seam); }
