// Dealing a hand: the deck of the next hand of the day, read from the month's hands file.
#pragma once

#include "game/cards.h"
#include "game/tournament.h"
#include "vrl_lib/door.h"

namespace game {

// Builds deck entries 1-52 of `hand` from hand HandsPlayed(PlayDay) of day PlayDay of the
// hands file (the deal has already counted the hand being dealt), showing "Shuffling", five
// dots and "Done!" for a second. A hand that is not a whole deck (a damaged or short file)
// is run-time error 255 (kBadData) through the error trap; the deck is then left unchanged.
void DealHand(vrl::Door& d, const Tournament& t, Hand& hand);

}  // namespace game
