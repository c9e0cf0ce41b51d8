#pragma once
// Error reports and simple message boxes. Fatal reports end the process with
// exit code -2 after their box; tests install a handler that throws
// FatalError instead, so error paths can be exercised in-process.
#include <cstdarg>
#include <stdexcept>
#include <string>

#include "platform/types.h"

namespace plat {
struct Window;
}

class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Err {
 public:
  using Hook = void (*)();
  // Ends the process after a fatal report; must not return (a handler that
  // returns is followed by the normal exit).
  using FatalHandler = void (*)(const char* text);

  static constexpr const char* kTitle = "Kelvora 2";
  static constexpr int kFatalExitCode = -2;

  constexpr Err() = default;

  void message(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  [[noreturn]] void fatal(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  [[noreturn]] void assert_failed(const char* text, const char* path, int line);
  [[noreturn]] void out_of_memory();

  void set_before_report_hook(Hook hook) { before_report_ = hook; }
  void set_box_hooks(Hook before_box, Hook after_box) {
    before_box_ = before_box;
    after_box_ = after_box;
  }
  // Runs once after the report, before the process ends: the program stops
  // what it started while every engine object is still there, rather than
  // from destructors at exit, whose order no one controls. With a hook the
  // process then ends without running those destructors.
  void set_exit_hook(Hook hook) { exit_hook_ = hook; }
  bool report_in_progress() const { return in_progress_ != 0; }

  // While a capture is held, message() shows no box: the first text goes
  // into the innermost capture (a saved game being read reports a refused
  // record as the reason of the refused load, not as a box of its own).
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

   private:
    friend class Err;
    std::string text_;
    Capture* outer_;
  };

  static FatalHandler set_fatal_handler(FatalHandler handler);
  // The handler tests install: throws FatalError with the report's text.
  static void throwing_fatal_handler(const char* text);

 private:
  [[noreturn]] void fatal_report(const char* fixed_text, const char* fmt, va_list* args);
  [[noreturn]] void end_process(const char* text);

  Hook before_report_ = nullptr;
  Hook before_box_ = nullptr;
  Hook after_box_ = nullptr;
  Hook exit_hook_ = nullptr;
  u8 in_progress_ = 0;
  Capture* capture_ = nullptr;
  u8 stopping_ = 0;  // the exit hook of a fatal report is running
};

// Information boxes and yes/no questions.
class MsgBox {
 public:
  using Hook = void (*)();
  constexpr MsgBox() = default;

  void show(const char* text, plat::Window* owner = nullptr, u32 style = 0);
  // 1 when the player chose OK or Yes, else 0. A box nobody can answer takes
  // `unseen_answer` (0: its way out; see plat::message_box).
  int ask(const char* text, plat::Window* owner = nullptr, u32 style = 0, int unseen_answer = 0);

  // The cursor guard held around every box: shows the system cursor and
  // readies the display on entry, undoes both on leave. The display layer
  // installs its own; until then the system cursor alone is shown.
  static void set_guard_hooks(Hook enter, Hook leave);

 private:
  int run(const char* text, plat::Window* owner, u32 style, u32 default_style, int unseen_answer = 0);
};

extern Err err;
extern MsgBox msg_box;

#define KV_ASSERT(cond)                                        \
  do {                                                         \
    if (!(cond)) err.assert_failed(#cond, __FILE__, __LINE__); \
  } while (0)
