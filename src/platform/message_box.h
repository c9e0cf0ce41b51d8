#pragma once
// Message boxes with the original platform's style bits and answers. With a
// display they are real dialogs; without one the text goes to standard error
// and the declining answer is taken (see default_answer); tests install a
// responder.
#include <functional>
#include <string>

#include "platform/types.h"

namespace plat {

struct Window;  // the game window (see window.h); null before it exists

// Button sets.
constexpr u32 MB_OK = 0x0;
constexpr u32 MB_OKCANCEL = 0x1;
constexpr u32 MB_ABORTRETRYIGNORE = 0x2;
constexpr u32 MB_YESNOCANCEL = 0x3;
constexpr u32 MB_YESNO = 0x4;
constexpr u32 MB_RETRYCANCEL = 0x5;
constexpr u32 MB_TYPEMASK = 0xF;
// Icons.
constexpr u32 MB_ICONHAND = 0x10;
constexpr u32 MB_ICONQUESTION = 0x20;
constexpr u32 MB_ICONEXCLAMATION = 0x30;
constexpr u32 MB_ICONASTERISK = 0x40;
constexpr u32 MB_ICONMASK = 0xF0;
// Default button and modality.
constexpr u32 MB_DEFBUTTON2 = 0x100;
constexpr u32 MB_DEFBUTTON3 = 0x200;
constexpr u32 MB_DEFMASK = 0xF00;
constexpr u32 MB_TASKMODAL = 0x2000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxCall {
  Window* owner;
  std::string text;
  std::string title;
  u32 style;
  int unseen_answer = 0;  // the answer taken when nobody can answer (0: default_answer)
};

using MessageBoxResponder = std::function<int(const MessageBoxCall&)>;

// Shows the box and returns the answer. Where it cannot be shown (no
// display, or the display refuses it) the question and the answer taken go
// to standard error: `unseen_answer`, or default_answer when 0 — a question
// whose declining answer would end the game names the one that goes on. A
// termination request or a closed game window while the box is up takes the
// box away and answers its way out; the request stays for the game's loop.
int message_box(Window* owner, const char* text, const char* title, u32 style, int unseen_answer = 0);

// The answer a box gives when nobody can answer it: OK for a one-button box,
// otherwise the box's way out (Cancel, No or Abort), so a headless run can
// neither loop on a retry question nor agree to anything unseen.
int default_answer(u32 style);

// Installs a responder that answers every box (tests); empty restores the
// normal behaviour. Returns the previous responder.
MessageBoxResponder set_message_box_responder(MessageBoxResponder responder);

// True when a display is there to show dialogs and windows on.
bool display_available();

}  // namespace plat
