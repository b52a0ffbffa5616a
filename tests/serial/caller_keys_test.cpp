// The caller's keys: cursor-key escape sequences as key tokens, everything else byte by byte,
// and a lone ESC given out once its grace is over.
#include "serial/caller_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using serial::CallerKeyDecoder;

// Times are seconds since midnight. Noon is 43200, which leaves room on both sides for the grace
// arithmetic.
constexpr double kNoon = 12 * 3600.0;
const std::string kEsc = "\x1b";

// Pushes every byte at `now` and takes keys at the same moment until none is whole.
std::vector<std::string> KeysAtOnce(CallerKeyDecoder& keys, const std::string& bytes,
                                    double now = kNoon) {
  // Every byte gets the same timestamp, so the grace never runs out inside this helper. A lone ESC
  // or an unfinished sequence therefore stays held.
  for (char c : bytes) keys.Push(static_cast<uint8_t>(c), now);
  std::vector<std::string> out;
  // Take returns an empty string when no whole key is ready, which ends the loop.
  for (std::string k = keys.Take(now); !k.empty(); k = keys.Take(now)) out.push_back(k);
  return out;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> keys;  // given out at once
  // This is true when the decoder keeps bytes back because they could still start a sequence.
  bool holding = false;           // bytes still held for the rest of a sequence
};

TEST(CallerKeys, SequencesBecomeTokensAndOtherBytesStayAsTheyAre) {
  const std::vector<DecodeCase> cases = {
      {"plain keys", "a5 \r", {"a", "5", " ", "\r"}},
      {"up, CSI form", kEsc + "[A", {"ARROW_UP"}},
      {"up, SS3 form", kEsc + "OA", {"ARROW_UP"}},
      {"down right left",
       kEsc + "[B" + kEsc + "OC" + kEsc + "[D",
       {"ARROW_DN", "ARROW_RT", "ARROW_LF"}},
      {"home and end by letter", kEsc + "[H" + kEsc + "OF", {"HOME", "END"}},
      {"tilde keys",
       kEsc + "[1~" + kEsc + "[2~" + kEsc + "[3~" + kEsc + "[4~" + kEsc + "[5~" + kEsc + "[6~",
       {"HOME", "INSERT", "DELETE", "END", "PAGE_UP", "PAGE_DN"}},
      {"a key right after a sequence", kEsc + "[Ax", {"ARROW_UP", "x"}},
      {"ESC then a letter", kEsc + "x", {kEsc, "x"}},
      {"unknown final letter", kEsc + "[Z", {kEsc, "[", "Z"}},
      {"lower-case letter", kEsc + "[a", {kEsc, "[", "a"}},
      {"tilde digit out of range", kEsc + "[7~", {kEsc, "[", "7", "~"}},
      {"digit without tilde", kEsc + "[2x", {kEsc, "[", "2", "x"}},
      {"a function key of a VT terminal", kEsc + "OP", {kEsc, "O", "P"}},
      {"ESC starting a sequence after ESC", kEsc + kEsc + "[A", {kEsc, "ARROW_UP"}},
      {"bytes after a broken sequence are read again",
       kEsc + "[" + kEsc + "OB",
       {kEsc, "[", "ARROW_DN"}},
      {"lone ESC within its grace", kEsc, {}, true},
      {"unfinished CSI", "q" + kEsc + "[", {"q"}, true},
      {"unfinished tilde key", kEsc + "[5", {}, true},
  };
  // A fresh decoder is used for each case, so bytes held by one case cannot leak into the next.
  for (const DecodeCase& c : cases) {
    CallerKeyDecoder keys;
    EXPECT_EQ(KeysAtOnce(keys, c.bytes), c.keys) << c.name;
    EXPECT_EQ(keys.Holding(), c.holding) << c.name;
  }
}

// ESC [ arrives at noon, 6 at +0.05 and ~ at +0.09. All of them are inside the ESC's 0.1 s grace,
// so together they form PAGE_DN.
TEST(CallerKeys, HeldSequenceEndsWithItsLastByte) {
  CallerKeyDecoder keys;
  EXPECT_TRUE(KeysAtOnce(keys, kEsc + "[").empty());
  EXPECT_EQ(KeysAtOnce(keys, "6", kNoon + 0.05), std::vector<std::string>{});
  EXPECT_EQ(KeysAtOnce(keys, "~", kNoon + 0.09), std::vector<std::string>{"PAGE_DN"});
  EXPECT_FALSE(keys.Holding());
}

// The grace is 0.1 s. At +0.099 nothing comes out. At +0.1 the ESC is released, followed by the
// held "[" as a plain key.
TEST(CallerKeys, LoneEscComesOutWhenItsGraceIsOverAndTheBytesAfterItFollow) {
  CallerKeyDecoder keys;
  KeysAtOnce(keys, kEsc + "[");
  EXPECT_EQ(keys.Take(kNoon + 0.099), "");
  EXPECT_EQ(keys.Take(kNoon + 0.1), kEsc);
  EXPECT_EQ(keys.Take(kNoon + 0.1), "[");
  EXPECT_EQ(keys.Take(kNoon + 0.1), "");
  // A late "A" is a plain key, not the end of the old sequence.
  EXPECT_EQ(KeysAtOnce(keys, "A", kNoon + 0.2), std::vector<std::string>{"A"});
}

// The "4" is pushed at +0.1, exactly when the grace ends. The result depends on push timestamps,
// not on when Take is called: the decoder read only at +1 gives the same four keys.
TEST(CallerKeys, ASequenceFinishedAfterTheGraceIsAnEscAloneHoweverLateItIsRead) {
  // ESC [ 4 ~ whose "4" and "~" came after the grace, read on time and read late.
  CallerKeyDecoder onTime, late;
  std::vector<std::string> read;
  const std::vector<std::pair<char, double>> arrivals = {
      {27, kNoon}, {'[', kNoon + 0.01}, {'4', kNoon + 0.1}, {'~', kNoon + 0.11}};
  // The on-time decoder is read after every arrival, at that arrival's time.
  for (const auto& [byte, at] : arrivals) {
    onTime.Push(static_cast<uint8_t>(byte), at);
    late.Push(static_cast<uint8_t>(byte), at);
    for (std::string k = onTime.Take(at); !k.empty(); k = onTime.Take(at)) read.push_back(k);
  }
  const std::vector<std::string> expected = {kEsc, "[", "4", "~"};
  EXPECT_EQ(read, expected);
  EXPECT_EQ(KeysAtOnce(late, "", kNoon + 1), expected);
}

// The ESC is pushed at 86399.95. Taking at 0.03 is 0.08 s later once the clock wraps at 86400, so
// still within grace. Taking at 0.06 is 0.11 s later, so the ESC is released.
TEST(CallerKeys, GraceCountsOnAcrossMidnight) {
  CallerKeyDecoder keys;
  KeysAtOnce(keys, kEsc, 86399.95);
  EXPECT_EQ(keys.Take(0.03), "");
  EXPECT_EQ(keys.Take(0.06), kEsc);
}

TEST(CallerKeys, ReadyInTellsAWaiterWhenAKeyCanBeTaken) {
  CallerKeyDecoder keys;
  // ReadyIn gives no value when nothing is held and 0 when a key can be taken now. Otherwise it
  // gives the time left in the grace: an ESC at noon asked about at +0.03 gives 0.07.
  EXPECT_FALSE(keys.ReadyIn(kNoon).has_value());
  keys.Push('x', kNoon);
  EXPECT_EQ(keys.ReadyIn(kNoon), 0.0);
  keys.Take(kNoon);
  keys.Push(27, kNoon);
  EXPECT_NEAR(*keys.ReadyIn(kNoon + 0.03), 0.07, 1e-9);
  EXPECT_EQ(keys.ReadyIn(kNoon + 0.5), 0.0);
  keys.Push('[', kNoon);
  keys.Push('A', kNoon);
  EXPECT_EQ(keys.ReadyIn(kNoon), 0.0) << "a whole sequence is ready at once";
  // Clear drops the held bytes, so nothing is held afterwards.
  keys.Clear();
  EXPECT_FALSE(keys.Holding());
}

}  // namespace
