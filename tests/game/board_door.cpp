#include "tests/game/board_door.h"

#include <memory>
#include <span>

#include "game/board.h"
#include "game/main_flow.h"
#include "game/tournament.h"
#include "tests/support/library_files.h"

namespace boardtest {

namespace {

// Thrown from the clock when the door still waits after the script's last step.
struct ScriptDone {};

// Where a script run stands; shared with the clock events, which may outlive the run.
struct Script {
  std::vector<Step> steps;
  size_t next = 0;  // the step whose check comes next
  int idle = 0;     // seconds in a row without keys waiting
  bool over = false;
};

// Library text that shows `text` at (row, col).
std::string At(int row, int col, const std::string& text) {
  return std::string("\x1bP") + static_cast<char>(row) + static_cast<char>(col) + text;
}

// The test library: the board's pictures leave their tokens in fixed places.
std::vector<std::string> LibraryTexts() {
  std::vector<std::string> texts(51);
  texts[27 - 1] = At(1, 1, Token(27));
  texts[33 - 1] = At(1, 10, Token(33));
  for (int status : {28, 29, 45, 47, 48, 49}) texts[status - 1] = At(13, 4, Token(status));
  for (int prompt : {39, 40, 42, 51}) texts[prompt - 1] = At(15, 4, Token(prompt));
  return texts;
}

// Types the keys of a step: the caller's bytes, or extended keys on the local keyboard.
void TypeStep(BoardDoor& t, const Step& step) {
  if (step.local) {
    for (char c : step.keys) t.local.Press(c);
  } else {
    t.line.Type(step.keys);
  }
}

}  // namespace

std::string Token(int entry) {
  return "{" + std::to_string(entry) + "}";
}

int Code(int value, char suit) {
  const int within = value == 1 ? 13 : value - 1;
  return static_cast<int>(std::string("HDCS").find(suit)) * 13 + within;
}

std::vector<int> Deck(std::vector<int> first) {
  std::vector<int> deck = std::move(first);
  std::vector<bool> used(53, false);
  for (int code : deck) used[code] = true;
  for (int code = 1; code <= 52; ++code) {
    if (!used[code]) deck.push_back(code);
  }
  return deck;
}

Keys& Keys::To(int cell) {
  const int r = (cell_ - 1) / 4, c = (cell_ - 1) % 4;
  const int tr = (cell - 1) / 4, tc = (cell - 1) % 4;
  keys_.append((tr - r + 4) % 4, '2');
  keys_.append((tc - c + 4) % 4, '6');
  cell_ = cell;
  return *this;
}

Keys& Keys::Space(int cell) {
  To(cell);
  keys_ += ' ';
  return *this;
}

Keys& Keys::Five(int cell) {
  To(cell);
  keys_ += '5';
  return *this;
}

Keys& Keys::Add(const std::string& keys) {
  keys_ += keys;
  return *this;
}

Keys& Keys::NewHand() {
  cell_ = 1;
  return *this;
}

std::string Keys::Take() {
  std::string keys = keys_.substr(taken_);
  taken_ = keys_.size();
  return keys;
}

BoardDoor::BoardDoor(int handsPerDay) {
  clock.Set("06-17-2026", 43200.0);
  cwtest::WriteLibrary(dir, LibraryTexts());
  cwtest::StartInput(*this, 60);
  door.RunStage = 2;
  game::SetIdentity(door);  // the game's identity and where the minute counters go

  game::Tournament& t = play.tournament;
  t.TodayDay = t.PlayDay = kDay;
  t.HandsPerDay = handsPerDay;
  t.Player = game::NewPlayerRecord(door.UserName, handsPerDay);
  t.Player.DaysPlayed = 1;
  t.Player.DayOpened[kDay] = -1;
  t.PlayerRecordNumber = 1;
  game::SavePlayer(door, t);
  t.Champions = game::NewChampionsRecord(door);
  game::WriteChampions(door, t.Champions);
  SetDecks({});
}

void BoardDoor::SetDecks(const std::map<int, std::vector<int>>& decksOfTheDay) {
  std::string file(1166 * 30, '\0');
  auto put = [&](int day, int h, int q, int code) {
    const size_t at = 1166 * (day - 1) + 22 * q + 2 * h;
    file[at] = static_cast<char>(code & 0xFF);
    file[at + 1] = static_cast<char>(code >> 8);
  };
  for (int day = 1; day <= 30; ++day) {
    for (int h = 1; h <= 10; ++h) {
      const auto it = decksOfTheDay.find(h);
      for (int q = 1; q <= 52; ++q) {
        put(day, h, q, day == kDay && it != decksOfTheDay.end() ? it->second[q - 1] : q);
      }
    }
  }
  dir.Write("CRTWALLS.HND", file);
}

std::optional<game::HandOutcome> BoardDoor::Run(std::vector<Step> steps, game::BoardEntry from) {
  auto script = std::make_shared<Script>();
  script->steps = std::move(steps);
  stream_.clear();
  // Once a second: after three seconds in a row with no keys waiting, the step's check runs
  // and the next step's keys are typed. The event holds only shared state, so one left
  // behind after the run does nothing.
  struct Ticker {
    BoardDoor* door;
    std::shared_ptr<Script> script;
    // Runs one tick and schedules the next.
    void operator()() const {
      if (script->over) return;
      const bool waiting = door->line.CharsWaiting() || !door->local.empty();
      script->idle = waiting ? 0 : script->idle + 1;
      if (script->idle >= 3) {
        script->idle = 0;
        door->stream_ += door->Sent();
        const Step& step = script->steps[script->next];
        if (step.check) step.check();
        if (++script->next == script->steps.size()) throw ScriptDone{};
        TypeStep(*door, script->steps[script->next]);
      }
      door->clock.After(1, *this);
    }
  };

  if (!script->steps.empty()) TypeStep(*this, script->steps[0]);
  clock.After(1, Ticker{this, script});
  std::optional<game::HandOutcome> outcome;
  try {
    outcome = game::PlayBoard(door, play, from);
  } catch (const ScriptDone&) {
  }
  script->over = true;
  stream_ += Sent();
  return outcome;
}

std::optional<game::HandOutcome> BoardDoor::Run(const std::string& keys, game::BoardEntry from) {
  return Run(std::vector<Step>{{keys, nullptr}}, from);
}

bool BoardDoor::Showed(int entry) const {
  return stream_.find(Token(entry)) != std::string::npos;
}

bool BoardDoor::ShowedBefore(int a, int b) const {
  const size_t pa = stream_.find(Token(a)), pb = stream_.rfind(Token(b));
  return pa != std::string::npos && pb != std::string::npos && pa < pb;
}

game::PlayerRecord BoardDoor::Saved() const {
  const std::string file = dir.Read("CRTWALLS.DAT");
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  return game::DecodePlayer(std::span<const uint8_t>(data, file.size() < 504 ? file.size() : 504));
}

game::ChampionsRecord BoardDoor::StoredChampions() const {
  const std::string file = dir.Read("CRTWALLS.CHP");
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  return game::DecodeChampions(std::span<const uint8_t>(data, file.size()));
}

int BoardDoor::FaceLineRow(int cell, int line) {
  return 6 + 4 * ((cell - 1) / 4) + line;
}

int BoardDoor::Col(int cell) {
  return 45 + 8 * ((cell - 1) % 4);
}

std::vector<std::string> BoardDoor::CallerRows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(caller.Row(row));
  return rows;
}

}  // namespace boardtest
