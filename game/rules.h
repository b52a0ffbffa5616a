// The solitaire's rules: placing cards on their walls, clearing a full board by removing
// number cards worth ten, winning, being blocked, scoring, and the end of a hand.
#pragma once

#include "game/play.h"
#include "hand/model.h"
#include "records/currency.h"
#include "vrl_lib/door.h"

namespace game {

// The win bonus in the caller's currency.
inline const Currency kWinBonus = Currency::Points(hand::kWinBonus);

// Adds points to the caller's score of the day being played and to the month's score.
void AddPoints(Play& p, Currency points);
// Whether the day being played has hands left to deal.
bool HandsLeft(const Tournament& t);

// Plays a move on the hand and draws what it changed. True when the hand is over: won,
// blocked, or left with "Q" (HandWon and HandBlocked tell which). A move the rules refuse
// changes nothing.
bool PlayMove(vrl::Door& d, Play& p, const hand::Move& move);
// The end of a hand: the win or the block is told and scored, the record is saved when the
// caller chooses, and the choice is returned. "C" is taken only for a hand left with "Q".
AfterHand HandOver(vrl::Door& d, Play& p);

}  // namespace game
