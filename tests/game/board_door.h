// A door on the board: a caller on the 17th of June with a record and a champions file, a
// hands file whose decks the test chooses, a small screen library whose entries leave a
// "{n}" token, and a runner that plays the board with scripted keys.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/play.h"
#include "records/records.h"
#include "tests/support/test_door.h"

namespace boardtest {

inline constexpr int kDay = 17;

// Card code of a value (1 ace .. 13 king) in a suit 'H', 'D', 'C' or 'S'.
int Code(int value, char suit);
// A whole deck: `first` in dealing order, then every other code in ascending order.
std::vector<int> Deck(std::vector<int> first);

// Keys that move the cursor about the board, starting from cell 1 as a new hand does.
class Keys {
 public:
  // Moves the cursor to `cell` with "2" and "6".
  Keys& To(int cell);
  // Moves to `cell` and presses the space bar (place, or mark in the removal phase).
  Keys& Space(int cell);
  // Moves to `cell` and presses "5".
  Keys& Five(int cell);
  // Any other keys.
  Keys& Add(const std::string& keys);
  // The cursor starts again at cell 1 (a new hand).
  Keys& NewHand();
  // The keys added since the last call, for the next step of a script.
  std::string Take();
  int cell() const { return cell_; }

 private:
  std::string keys_;
  size_t taken_ = 0;
  int cell_ = 1;
};

// One step of a script: keys for the caller (or one local key), then a check made when
// the door has been waiting for more keys for a while.
struct Step {
  std::string keys;
  std::function<void()> check;
  bool local = false;  // keys are scan characters of extended keys on the local keyboard
};

struct BoardDoor : cwtest::TestDoor {
  explicit BoardDoor(int handsPerDay = 3);

  // Writes the hands file: every hand of every day deals 1..52 in order, except the decks
  // given for hands of the 17th.
  void SetDecks(const std::map<int, std::vector<int>>& decksOfTheDay);
  // Plays the board from `from`; each step's keys are typed once the door waits, and its
  // check runs when the door waits again. Gives the outcome when the board was left, or
  // nothing when the door was still waiting after the last step.
  std::optional<game::HandOutcome> Run(std::vector<Step> steps,
                                       game::BoardEntry from = game::BoardEntry::kBoardScreen);
  // Plays with one batch of caller keys.
  std::optional<game::HandOutcome> Run(const std::string& keys,
                                       game::BoardEntry from = game::BoardEntry::kBoardScreen);

  // Everything sent to the caller during the last Run.
  const std::string& stream() const { return stream_; }
  // Whether entry n's token went to the caller, and whether entry a's came before b's.
  bool Showed(int entry) const;
  bool ShowedBefore(int a, int b) const;
  // The caller's record as stored in the player file.
  game::PlayerRecord Saved() const;
  // The champions record as stored.
  game::ChampionsRecord StoredChampions() const;
  // The five characters of a card face line as the caller sees them.
  std::string FaceLine(int cell, int line) {
    return caller.Text(FaceLineRow(cell, line), Col(cell), 5);
  }
  static int FaceLineRow(int cell, int line);
  static int Col(int cell);
  // The caller's rows as text, for comparing screens.
  std::vector<std::string> CallerRows() const;

  game::Play play;

 private:
  std::string stream_;
};

// The screen-library token an entry leaves on the screen.
std::string Token(int entry);

}  // namespace boardtest
