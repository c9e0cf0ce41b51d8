#pragma once
// Where a lower folder calls a higher one, the lower folder owns a seam: an
// abstract class named for what it asks, in its own seams/ folder, with an
// accessor and an installer. Each seam has one slot holding the installed
// implementation. While the called subsystem does not exist the slot starts
// with the caller's Null… implementation, which gives every default answer;
// once it exists the slot starts empty, src/wiring.cpp installs the real
// one, and a slot left empty is a fatal error naming it.
//
// A folder defines its slots in one source file:
//
//   KV_SEAM(AudioSeam, audio_seam, install_audio_seam, NullAudioSeam)
//   KV_REQUIRED_SEAM(AudioSeam, audio_seam, install_audio_seam)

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

#define KV_SEAM(Seam, accessor, installer, Null)               \
  namespace {                                                  \
  Null accessor##_null;                                        \
  SeamSlot<Seam> accessor##_slot(#accessor, &accessor##_null); \
  }                                                            \
  Seam& accessor() { return accessor##_slot.get(); }           \
  void installer(Seam& seam) { accessor##_slot.install(seam); }

#define KV_REQUIRED_SEAM(Seam, accessor, installer)   \
  namespace {                                         \
  SeamSlot<Seam> accessor##_slot(#accessor, nullptr); \
  }                                                   \
  Seam& accessor() { return accessor##_slot.get(); }  \
  void installer(Seam& seam) { accessor##_slot.install(seam); }
