/*
 * Loads the deck of the hand about to be played. It reads the day's record of the hands file under
 * a shared lock, checks that the hand is a whole deck, and then fills deck entries 1-52 while
 * showing the shuffling progress.
 */
#include "game/deal.h"

#include <string>

#include "game/record_io.h"
#include "platform/errors.h"
#include "vrl_lib/input.h"
#include "vrl_lib/output.h"

namespace game {

void DealHand(vrl::Door& d, const Tournament& t, Hand& hand) {
  const int day = t.PlayDay;
  // A day out of range gives 0 here; that day is then refused inside the file operation.
  const int h = day >= 1 && day < kDaySlots ? t.Player.HandsPlayed[day] : 0;
  // The check sits inside the file operation, so a damaged hand reaches the error trap
  // like any other error of reading the file.
  const HandsRecord record = WithRecordFile(
      d, HandsFile(d), HandsRecord::kSize, platform::RecordFile::Mode::kRead, d.SharedLock(),
      [&](platform::RecordFile& file) {
        if (day < 1 || day >= kDaySlots) {
          throw platform::RunError(platform::kBadData, "no day " + std::to_string(day));
        }
        HandsRecord r = DecodeHands(file.Read(day));
        if (!IsDeck(r, h)) {
          throw platform::RunError(platform::kBadData, "hands file: hand " + std::to_string(h) +
                                                           " of day " + std::to_string(day) +
                                                           " is not a deck");
        }
        return r;
      });

  d.OutLine = "Shuffling";
  vrl::PrintAt(d, 16, 9, 15, 0, 0);
  for (int q = 1; q <= kCardsInDeck; ++q) {
    // Dots appear at q = 1, 11, 21, 31 and 41, which makes five dots.
    if (q % 10 == 1 && q <= 41) {
      d.OutLine = ".";
      vrl::PrintColor(d, 5, 0);
    }
    hand.Deck[q] = MakeCard(record.At(h, q), d.GraphicsMode);
  }
  d.OutLine = "Done!";
  vrl::PrintColor(d, 15, -1);
  vrl::TimeDelay(d, 1, false);
  // Nineteen blanks cover "Shuffling" (9 characters), the five dots and "Done!".
  d.OutLine = std::string(19, ' ');
  vrl::PrintAt(d, 16, 9, -1, -1, 0);
}

}  // namespace game
