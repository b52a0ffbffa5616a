// The game a run plays: the tournament state, the hand on the board and the flags the board
// screen and the end of a hand pass between them, and how the board is entered and left.
#pragma once

#include <functional>

#include "game/cards.h"
#include "game/tournament.h"
#include "vrl_lib/door.h"

namespace game {

// Where drawing the board starts.
enum class BoardEntry {
  kBoardScreen,  // the whole board screen: library pictures, the caller's name, the header
  kBoardHeader,  // from the date line on, after another day was chosen
};

// How the board was left; the run's main flow takes it from here.
enum class HandOutcome {
  kLeave,       // the caller left a hand with "Q" while hands were left: the leave question
  kAnotherDay,  // the day's hands are used up, or the run arrived to choose another day
};

// What the caller chose at the end of a hand.
enum class AfterHand {
  kNextHand,    // "P": deal the next hand of the day
  kSameHand,    // "C": the hand left with "Q" goes on where it was
  kLeave,       // "Q" with hands left
  kAnotherDay,  // "Q" with no hands left
};

// The game's state for one run.
struct Play {
  Tournament tournament;     // the caller's record, the day played and the champions
  Hand hand;                 // deck, board and hand globals of the hand being played
  bool HandWon = false;      // all twelve walls hold their court cards
  bool HandBlocked = false;  // the current court card has no free wall, or nothing was removed
  bool RedrawOnly = false;   // drawing the board screen resumes the hand in progress
  int StartOffer = 0;        // 0 deal today's hand; 1 or 2 offer another day at once
  // Shows the help pages for key "H"; when empty the board is only drawn again.
  std::function<void(vrl::Door&)> viewHelp;
};

}  // namespace game
