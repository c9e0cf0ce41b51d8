#pragma once
// Harbourton Arena's cooking contest played as a player plays it, from a
// restaurant of campaign 1 with the bar's adventure button open: the
// adventure panel, the arena and the player's own chef, Go, the flight, the
// registration (and the contest's lesson the first time), the stage's
// tour, each round's dish cooked with the mini-game the round offers
// played, the score board, the result pages, and the prize in the
// company's books, back in the city.

namespace kvtest {

void plan_arena_contest();

// After the contest's steps ran: whether the player's chef took first place.
bool arena_contest_won();

}  // namespace kvtest
