// The tutorials' handler rows, by tutorial number. A row not filled yet, like
// a number outside 1..12, calls nothing: input passes and nothing points.
#include "play/panels/bars/tutor_in.h"

#include <utility>

#include "play/script/tutorial.h"

namespace {

constexpr TutorIn::Handlers kNoHandlers{nullptr, nullptr, nullptr, nullptr};

constexpr TutorIn::Handlers kTutorial1{
    [](TutorIn& t) { return t.tut1_input(); },
    [](TutorIn& t, u8 layer) { return t.tut1_guide(layer); },
    [](TutorIn& t, u8 layer) { return t.tut1_overlay(layer); },
    [](TutorIn& t) { t.tut1_update(); },
};

#define KV_TUTOR_ROW(n)                                                                                          \
  constexpr TutorIn::Handlers kTutorial##n {                                                                     \
    [](TutorIn& t) { return t.tut##n##_input(); }, [](TutorIn& t, u8 layer) { return t.tut##n##_guide(layer); }, \
        [](TutorIn& t, u8 layer) { return t.tut##n##_overlay(layer); }, [](TutorIn& t) { t.tut##n##_update(); }, \
  }
KV_TUTOR_ROW(2);
KV_TUTOR_ROW(3);
KV_TUTOR_ROW(4);
KV_TUTOR_ROW(5);
KV_TUTOR_ROW(6);
KV_TUTOR_ROW(7);
KV_TUTOR_ROW(8);
KV_TUTOR_ROW(9);
KV_TUTOR_ROW(10);
KV_TUTOR_ROW(11);
KV_TUTOR_ROW(12);
#undef KV_TUTOR_ROW

const TutorIn::Handlers kTutorRows[Tutorial::kTutorials] = {
    kTutorial1, kTutorial2, kTutorial3, kTutorial4,  kTutorial5,  kTutorial6,
    kTutorial7, kTutorial8, kTutorial9, kTutorial10, kTutorial11, kTutorial12,
};

// The steps whose handlers point at NEXT (or COMPLETE), as tutorial and
// step; a handler that comes to point there needs its row here.
constexpr std::pair<i32, i32> kStepsPointingAtNext[] = {{1, 0}, {3, 3}, {3, 15}, {3, 16}, {4, 2}, {4, 15}, {5, 0}};

}  // namespace

bool TutorIn::step_points_at_next(i32 tutorial, i32 step) {
  for (const auto& [t, s] : kStepsPointingAtNext)
    if (t == tutorial && s == step) return true;
  return false;
}

const TutorIn::Handlers* TutorIn::handlers(i32 tutorial) {
  if (tutorial < 1 || tutorial > Tutorial::kTutorials) return nullptr;
  const Handlers& row = kTutorRows[tutorial - 1];
  return row.input || row.guide || row.overlay || row.update ? &row : nullptr;
}
