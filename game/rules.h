// The solitaire's rules: placing cards on their walls, clearing a full board by removing
// number cards worth ten, winning, being blocked, scoring, and the end of a hand.
#pragma once

#include "game/play.h"
#include "records/currency.h"
#include "vrl_lib/door.h"

namespace game {

// Points added to the day's and the month's score.
inline constexpr Currency kNumberCardPoints = Currency::FromRaw(100 * Currency::kScale);
inline constexpr Currency kCourtCardPoints = Currency::FromRaw(500 * Currency::kScale);
inline constexpr Currency kWinBonus = Currency::FromRaw(1000 * Currency::kScale);

// The sum removed cards must make.
inline constexpr int kRemovalSum = 10;

// Adds points to the caller's score of the day being played and to the month's score.
void AddPoints(Play& p, Currency points);
// Whether the day being played has hands left to deal.
bool HandsLeft(const Tournament& t);

// Puts the current card into the cell under the cursor when the walls allow it, scores it,
// and moves on to the next card. True when the hand is over (won or blocked); a placement
// that fills the board starts the removal phase instead of showing the next card.
bool PlaceCard(vrl::Door& d, Play& p);
// Sets HandWon when every wall cell holds a card of its wall's value.
void CheckWalls(Play& p);
// Starts the removal phase of a full board: the current card is hidden until it ends.
void EnterRemovalMode(vrl::Door& d, Play& p);
// Marks or unmarks the number card under the cursor; marks worth exactly ten are removed.
void MarkCard(vrl::Door& d, Play& p);
// Ends the removal phase. True when the hand is over: nothing was removed, or the next card
// is a court card with no free wall.
bool EndRemoval(vrl::Door& d, Play& p);
// Shows the current card and tests it: true (HandBlocked set) when it is a court card whose
// four walls are all taken.
bool ShowNextCard(vrl::Door& d, Play& p);
// The end of a hand: the win or the block is told and scored, the record is saved when the
// caller chooses, and the choice is returned. "C" is taken only for a hand left with "Q".
AfterHand HandOver(vrl::Door& d, Play& p);

}  // namespace game
