#include "core/err.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>

#include "platform/debug_output.h"
#include "platform/message_box.h"
#include "platform/window.h"

constinit Err err;
constinit MsgBox msg_box;

namespace {

Err::FatalHandler g_fatal_handler = nullptr;

void default_guard_enter() { plat::show_cursor(true); }
void default_guard_leave() { plat::show_cursor(false); }
MsgBox::Hook g_guard_enter = default_guard_enter;
MsgBox::Hook g_guard_leave = default_guard_leave;

void new_handler() { err.out_of_memory(); }

// Every failing operator new ends in the out-of-memory report.
struct NewHandlerInstaller {
  NewHandlerInstaller() { std::set_new_handler(new_handler); }
} g_new_handler_installer;

constexpr size_t kTextSize = 256;

}  // namespace

Err::FatalHandler Err::set_fatal_handler(FatalHandler handler) {
  FatalHandler old = g_fatal_handler;
  g_fatal_handler = handler;
  return old;
}

namespace {

// A text naming a path of this system ("/home/...") writes the game's own
// part of it with the same separator: one separator throughout.
void one_separator(char* text) {
  if (!std::strchr(text, '/')) return;
  for (char* c = text; *c; ++c)
    if (*c == '\\') *c = '/';
}

}  // namespace

void Err::throwing_fatal_handler(const char* text) { throw FatalError(text); }

void Err::end_process(const char* text) {
  in_progress_ = 0;
  if (g_fatal_handler) g_fatal_handler(text);
  // Taken first: a fatal report inside the hook ends without it, and
  // without the destructors at exit, which would stop the half-stopped
  // program a second time.
  if (Hook hook = exit_hook_) {
    exit_hook_ = nullptr;
    stopping_ = 1;
    hook();
  }
  if (stopping_) {
    // The program has stopped what it started; the destructors of the
    // globals at exit would release again into managers already gone.
    std::fflush(nullptr);
    std::_Exit(kFatalExitCode);
  }
  std::exit(kFatalExitCode);
}

void Err::fatal_report(const char* fixed_text, const char* fmt, va_list* args) {
  char text[kTextSize];
  if (in_progress_) {
    // A fatal report while another box is open cannot show a box of its own,
    // but it must still end the program.
    if (fixed_text)
      std::snprintf(text, sizeof text, "%s", fixed_text);
    else
      std::vsnprintf(text, sizeof text, fmt, *args);
    one_separator(text);
    plat::output_debug_string(text);
    plat::output_debug_string("\n");
    end_process(text);
  }
  in_progress_ = 1;
  if (before_report_) before_report_();
  if (fixed_text)
    std::snprintf(text, sizeof text, "%s", fixed_text);
  else
    std::vsnprintf(text, sizeof text, fmt, *args);
  one_separator(text);
  if (before_box_) before_box_();
  plat::output_debug_string(text);
  plat::output_debug_string("\n");
  plat::show_cursor(true);
  plat::message_box(plat::main_window(), text, kTitle, plat::MB_OK | plat::MB_ICONHAND);
  plat::show_cursor(false);
  if (after_box_) after_box_();
  end_process(text);
}

void Err::fatal(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  fatal_report(nullptr, fmt, &args);
}

void Err::assert_failed(const char* text, const char* path, int line) {
  if (text)
    fatal("Error : %s\nFile : %s\nLine : %d\n", text, path, line);
  else
    fatal("Error on File : %s\nLine : %d\n", path, line);
}

void Err::out_of_memory() { fatal_report("Insufficient Memory, execution interrupt.", nullptr, nullptr); }

Err::Capture::Capture() : outer_(err.capture_) { err.capture_ = this; }

Err::Capture::~Capture() { err.capture_ = outer_; }

void Err::message(const char* fmt, ...) {
  if (in_progress_) return;
  char text[kTextSize];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  one_separator(text);
  if (capture_) {
    if (capture_->text_.empty()) capture_->text_ = text;
    return;
  }
  in_progress_ = 1;
  if (before_box_) before_box_();
  plat::output_debug_string(text);
  plat::output_debug_string("\n");
  plat::show_cursor(true);
  plat::message_box(plat::main_window(), text, kTitle, plat::MB_OK | plat::MB_ICONHAND);
  plat::show_cursor(false);
  if (after_box_) after_box_();
  in_progress_ = 0;
}

void MsgBox::set_guard_hooks(Hook enter, Hook leave) {
  g_guard_enter = enter;
  g_guard_leave = leave;
}

int MsgBox::run(const char* text, plat::Window* owner, u32 style, u32 default_style, int unseen_answer) {
  if (!owner) owner = plat::main_window();
  if (style == 0) {
    style = default_style;
    if (!owner) style |= plat::MB_TASKMODAL;
  }
  if (g_guard_enter) g_guard_enter();
  int answer = plat::message_box(owner, text, Err::kTitle, style, unseen_answer);
  if (g_guard_leave) g_guard_leave();
  return answer;
}

void MsgBox::show(const char* text, plat::Window* owner, u32 style) {
  run(text, owner, style, plat::MB_OK | plat::MB_ICONQUESTION);
}

int MsgBox::ask(const char* text, plat::Window* owner, u32 style, int unseen_answer) {
  int answer = run(text, owner, style, plat::MB_YESNO | plat::MB_ICONEXCLAMATION, unseen_answer);
  return (answer == plat::IDOK || answer == plat::IDYES) ? 1 : 0;
}
