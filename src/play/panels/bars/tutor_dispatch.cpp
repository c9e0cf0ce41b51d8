// The tutorials' handler rows, by tutorial number. A row not filled yet, like
// a number outside 1..12, calls nothing: input passes and nothing points.
#include "play/panels/bars/tutor_in.h"
#include "play/script/tutorial.h"

namespace {

constexpr TutorIn::Handlers kNoHandlers{nullptr, nullptr, nullptr, nullptr};

constexpr TutorIn::Handlers kTutorial1{
    [](TutorIn& t) { return t.tut1_input(); },
    [](TutorIn& t, u8 layer) { return t.tut1_guide(layer); },
    [](TutorIn& t, u8 layer) { return t.tut1_overlay(layer); },
    [](TutorIn& t) { t.tut1_update(); },
};

constexpr TutorIn::Handlers kTutorial5{
    [](TutorIn& t) { return t.tut5_input(); },
    [](TutorIn& t, u8 layer) { return t.tut5_guide(layer); },
    [](TutorIn& t, u8 layer) { return t.tut5_overlay(layer); },
    [](TutorIn& t) { t.tut5_update(); },
};

constexpr TutorIn::Handlers kTutorial6{
    [](TutorIn& t) { return t.tut6_input(); },
    [](TutorIn& t, u8 layer) { return t.tut6_guide(layer); },
    [](TutorIn& t, u8 layer) { return t.tut6_overlay(layer); },
    [](TutorIn& t) { t.tut6_update(); },
};

const TutorIn::Handlers kTutorRows[Tutorial::kTutorials] = {
    kTutorial1,  kNoHandlers, kNoHandlers, kNoHandlers, kTutorial5,  kTutorial6,
    kNoHandlers, kNoHandlers, kNoHandlers, kNoHandlers, kNoHandlers, kNoHandlers,
};

}  // namespace

const TutorIn::Handlers* TutorIn::handlers(i32 tutorial) {
  if (tutorial < 1 || tutorial > Tutorial::kTutorials) return nullptr;
  const Handlers& row = kTutorRows[tutorial - 1];
  return row.input || row.guide || row.overlay || row.update ? &row : nullptr;
}
