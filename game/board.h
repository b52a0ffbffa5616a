// The board screen the caller plays on and the key loop of a hand.
#pragma once

#include <string>

#include "game/play.h"
#include "hand/model.h"
#include "records/currency.h"
#include "vrl_lib/door.h"

namespace game {

// Screen-library entries of the board and the end of a hand.
namespace slb {
inline constexpr int kBoardFrame = 27;     // first layer of the board screen
inline constexpr int kHandReady = 28;      // a hand is ready to be played or goes on
inline constexpr int kPlacing = 29;        // the placing phase
inline constexpr int kDayLayer = 33;       // second layer while a day is being played
inline constexpr int kLeftHandsLeft = 39;  // hand left with "Q", hands left: P, Q, C
inline constexpr int kOverHandsLeft = 40;  // hand won or blocked, hands left: P, Q
inline constexpr int kLeftNoHands = 42;    // hand left with "Q", no hands left: Q, C
inline constexpr int kPlacingAgain = 45;   // placing again after removals; a new board
inline constexpr int kBoardFull = 47;      // the removal phase
inline constexpr int kHandWon = 48;
inline constexpr int kHandBlocked = 49;
inline constexpr int kOverNoHands = 51;  // hand won or blocked, no hands left: Q
}  // namespace slb

// Plays on the board from `from` until the caller leaves it: deals hands, serves the keys
// and the ends of hands, and repaints the screen, all in one loop. With RedrawOnly set the
// hand in progress resumes; with StartOffer above 0 the board is drawn and left at once
// for another day.
HandOutcome PlayBoard(vrl::Door& d, Play& p, BoardEntry from);

// Draws what one event of a move changed on the board and in the scores.
void DrawEvent(vrl::Door& d, const Play& p, const hand::Event& e);
// Deals the next hand of the day onto an empty board and shows its first card.
void NewHand(vrl::Door& d, Play& p);
// Draws the cards of the hand in progress again. During the removal phase the marks are
// drawn too and the current card stays hidden.
void RedrawBoard(vrl::Door& d, Play& p);
// Blanks every cell and the current card for a new hand.
void ClearBoard(vrl::Door& d);
// Blanks the message area (rows 14-17, columns 4-32).
void ClearMessageArea(vrl::Door& d);
// Shows the hands dealt and allowed on the day being played.
void ShowHandCount(vrl::Door& d, const Play& p);
// Shows the day's score and the month's score with the bonus so far.
void ShowScores(vrl::Door& d, const Play& p);
// Shows the current card face up, or blanks its place when the deck is through.
void ShowCurrentCard(vrl::Door& d, const Play& p);
// Blanks the current card's place.
void HideCurrentCard(vrl::Door& d);

// The money format of the board: thousands separated by commas, right-aligned in 15.
std::string MoneyField(vrl::Door& d, Currency amount);

}  // namespace game
