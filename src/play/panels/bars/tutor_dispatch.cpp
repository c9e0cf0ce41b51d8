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

constexpr TutorIn::Handlers kTutorial2{
    [](TutorIn& t) { return t.tut2_input(); },
    [](TutorIn& t, u8 layer) { return t.tut2_guide(layer); },
    [](TutorIn& t, u8 layer) { return t.tut2_overlay(layer); },
    [](TutorIn& t) { t.tut2_update(); },
};

constexpr TutorIn::Handlers kTutorial3{
    [](TutorIn& t) { return t.tut3_input(); },
    [](TutorIn& t, u8 layer) { return t.tut3_guide(layer); },
    [](TutorIn& t, u8 layer) { return t.tut3_overlay(layer); },
    [](TutorIn& t) { t.tut3_update(); },
};

constexpr TutorIn::Handlers kTutorial4{
    [](TutorIn& t) { return t.tut4_input(); },
    [](TutorIn& t, u8 layer) { return t.tut4_guide(layer); },
    [](TutorIn& t, u8 layer) { return t.tut4_overlay(layer); },
    [](TutorIn& t) { t.tut4_update(); },
};

const TutorIn::Handlers kTutorRows[Tutorial::kTutorials] = {
    kTutorial1,  kTutorial2,  kTutorial3,  kTutorial4,  kNoHandlers, kNoHandlers,
    kNoHandlers, kNoHandlers, kNoHandlers, kNoHandlers, kNoHandlers, kNoHandlers,
};

}  // namespace

const TutorIn::Handlers* TutorIn::handlers(i32 tutorial) {
  if (tutorial < 1 || tutorial > Tutorial::kTutorials) return nullptr;
  const Handlers& row = kTutorRows[tutorial - 1];
  return row.input || row.guide || row.overlay || row.update ? &row : nullptr;
}
