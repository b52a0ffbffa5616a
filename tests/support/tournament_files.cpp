/*
 * Prepares and inspects the game's data files in a test directory. Writers encode records with
 * game::Encode and lay them end to end with no header, truncating any old file. Readers load a
 * whole file and decode fixed-size slices, so a file's length is a record count times the record
 * size. ParHands builds decks by hand for tests that need known deals, and WriteTokenLibrary fills
 * a screen library whose entries print their own numbers.
 */
#include "tests/support/tournament_files.h"

#include <algorithm>
#include <fstream>
#include <span>
#include <sstream>

#include "game/shuffle.h"
#include "game/tournament.h"
#include "tests/support/library_files.h"

namespace tourtest {

namespace {

// Library text that shows `text` at (row, col).
std::string At(int row, int col, const std::string& text) {
  // Row and column travel as one raw byte each after the two-character prefix, so each must fit in
  // a char.
  return std::string("\x1bP") + static_cast<char>(row) + static_cast<char>(col) + text;
}

// Writes bytes to a file of the directory.
void WriteBytes(const std::filesystem::path& dir, const std::string& name,
                const platform::Bytes& bytes) {
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The records of `list` encoded one after another.
template <class Record>
platform::Bytes EncodeAll(const std::vector<Record>& list) {
  platform::Bytes bytes;
  for (const Record& r : list) {
    const platform::Bytes one = game::Encode(r);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

// The bytes of a file as a span.
std::span<const uint8_t> Span(const std::string& bytes) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

std::string Token(int entry) {
  return "{" + std::to_string(entry) + "}";
}

void WriteTokenLibrary(const cwtest::TempDir& dir) {
  // Entry n sits at texts[n - 1] because WriteLibrary numbers entries from 1. The nine filled
  // entries each print {n} at a fixed place, and the rest stay empty.
  std::vector<std::string> texts(54);
  texts[19 - 1] = At(23, 30, Token(19));
  texts[26 - 1] = At(1, 1, Token(26));
  texts[30 - 1] = At(8, 46, Token(30));
  texts[31 - 1] = At(21, 51, Token(31));
  texts[32 - 1] = At(21, 51, Token(32));
  texts[34 - 1] = At(1, 1, Token(34));
  texts[37 - 1] = At(12, 30, Token(37));
  texts[38 - 1] = At(11, 30, Token(38));
  texts[54 - 1] = At(22, 51, Token(54));
  cwtest::WriteLibrary(dir, texts);
}

game::PlayerRecord Player(const std::string& name, int64_t monthPoints) {
  game::PlayerRecord p = game::NewPlayerRecord(name, 3);
  // Only the month score is set beyond what NewPlayerRecord gives.
  p.MonthScore = game::Currency::Points(monthPoints);
  return p;
}

void WritePlayers(const std::filesystem::path& dir,
                  const std::vector<game::PlayerRecord>& players) {
  WriteBytes(dir, "CRTWALLS.DAT", EncodeAll(players));
}

void WriteResults(const std::filesystem::path& dir,
                  const std::vector<game::ResultRecord>& results) {
  WriteBytes(dir, "CRTWALLS.RES", EncodeAll(results));
}

void WriteChampions(const std::filesystem::path& dir, const game::ChampionsRecord& champions) {
  WriteBytes(dir, "CRTWALLS.CHP", game::Encode(champions));
}

void WriteHands(const std::filesystem::path& dir, int days) {
  WriteBytes(dir, "CRTWALLS.HND",
             EncodeAll(game::ShuffleDays(game::OldGeneratorDraws(game::ShuffleRandom::kStart), days,
                                         nullptr)));
}

std::string ReadFile(const std::filesystem::path& dir, const std::string& name) {
  std::ifstream in(dir / name, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

game::ChampionsRecord StoredChampions(const std::filesystem::path& dir) {
  return game::DecodeChampions(Span(ReadFile(dir, "CRTWALLS.CHP")));
}

std::vector<game::ResultRecord> StoredResults(const std::filesystem::path& dir) {
  const std::string bytes = ReadFile(dir, "CRTWALLS.RES");
  std::vector<game::ResultRecord> results;
  // A trailing partial record is dropped, and a missing file gives no results.
  for (size_t at = 0; at + game::ResultRecord::kSize <= bytes.size();
       at += game::ResultRecord::kSize) {
    results.push_back(game::DecodeResult(Span(bytes).subspan(at, game::ResultRecord::kSize)));
  }
  return results;
}

bool HandsSound(const std::filesystem::path& dir, int days) {
  const std::string bytes = ReadFile(dir, "CRTWALLS.HND");
  // The length must match the day count exactly, so a short or long file fails before any
  // decoding.
  if (bytes.size() != static_cast<size_t>(days) * game::HandsRecord::kSize) return false;
  for (int day = 0; day < days; ++day) {
    const auto record =
        Span(bytes).subspan(day * game::HandsRecord::kSize, game::HandsRecord::kSize);
    if (!game::IsSoundDay(game::DecodeHands(record))) return false;
  }
  return true;
}

std::string ParHands(int days, int blockDay) {
  // Codes: value v of suit s (0 hearts .. 3 spades) is 13 s + v - 1, the ace 13 s + 13.
  auto code = [](int v, int s) { return 13 * s + (v == 1 ? 13 : v - 1); };
  std::vector<int> courts, blocks;
  // courts starts with the kings 12, 25, 38 and 51, then the queens and jacks; blocks holds the
  // sixes to nines.
  for (int v : {13, 12, 11}) {
    for (int s = 0; s < 4; ++s) courts.push_back(code(v, s));
  }
  for (int v = 6; v <= 9; ++v) {
    for (int s = 0; s < 4; ++s) blocks.push_back(code(v, s));
  }
  // Each deck goes on with the codes it has not dealt yet, in ascending order.
  for (auto* deck : {&courts, &blocks}) {
    for (int c = 1; c <= 52; ++c) {
      // Appending every missing code makes each deck a full ordering of all 52 codes; courts then
      // goes on 1, 2, ... 9, 13, 14.
      if (std::find(deck->begin(), deck->end(), c) == deck->end()) deck->push_back(c);
    }
  }
  std::string file;
  for (int day = 1; day <= days; ++day) {
    game::HandsRecord r;
    for (int h = 1; h <= game::HandsRecord::kHands; ++h) {
      // Only the first hand of blockDay gets the blocks deck. A blockDay outside 1..days deals
      // courts everywhere.
      const std::vector<int>& deck = day == blockDay && h == 1 ? blocks : courts;
      for (int q = 1; q <= 52; ++q) r.At(h, q) = static_cast<int16_t>(deck[q - 1]);
    }
    const platform::Bytes bytes = game::Encode(r);
    file.append(bytes.begin(), bytes.end());
  }
  return file;
}

}  // namespace tourtest
