// The main flow of a run: the main menu, quitting, the return gate, the offer of another
// day, leaving and the score menu, over the real board with scripted keys.
#include "game/main_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/board.h"
#include "game/tournament.h"
#include "tests/game/board_door.h"
#include "tests/support/library_files.h"
#include "vrl_lib/end_of_run.h"

namespace {

using boardtest::kDay;
using boardtest::Step;
using boardtest::Token;

// Library text that shows `text` at (row, col).
std::string At(int row, int col, const std::string& text) {
  // The text is the two bytes ESC and "P", then the row and the column each as one raw byte, then
  // the text itself; At(13, 4, "x") gives 0x1B, 'P', 0x0D, 0x04, 'x'.
  return std::string("\x1bP") + static_cast<char>(row) + static_cast<char>(col) + text;
}

// The flow's library: the board's entries where the board tests have them, the menus in
// three prints (so a key can stop one half drawn), the questions in the message area.
std::vector<std::string> FlowLibrary() {
  // Entry n of the library sits at index n - 1, so 89 slots hold entries 1 to 89; entries not set
  // below stay empty.
  std::vector<std::string> texts(89);
  texts[27 - 1] = At(1, 1, Token(27));
  texts[33 - 1] = At(1, 10, Token(33));
  // The status entries share one spot, as do the prompts on row 15 and the questions on row 16, so
  // a test finds each of them only by its token in the stream.
  for (int status : {28, 29, 45, 47, 48, 49}) texts[status - 1] = At(13, 4, Token(status));
  for (int prompt : {39, 40, 42, 51}) texts[prompt - 1] = At(15, 4, Token(prompt));
  for (int menu : {25, 46, 88, 89}) {
    // Each menu is three placed prints: its token on row 2, then "first line" and "last line"; the
    // tests count "last line" to tell whether a key stopped the drawing before its end.
    texts[menu - 1] = At(2, 5, Token(menu)) + At(3, 5, "first line") + At(4, 5, "last line");
  }
  for (int question : {35, 36, 41, 43}) texts[question - 1] = At(16, 4, Token(question));
  // The notice sits at row 5, column 5, where the return gate tests read it back with
  // caller.Text(5, 5, 4).
  texts[44 - 1] = At(5, 5, Token(44));
  texts[18 - 1] = At(2, 30, Token(18));
  texts[20 - 1] = At(23, 26, Token(20));
  // Six help pages, entries 82 to 87; the help test counts entry 87 to see that all six were
  // shown.
  for (int page = 82; page <= 87; ++page) texts[page - 1] = At(10, 5, Token(page));
  return texts;
}

// Times `needle` occurs in `text`.
int Count(const std::string& text, const std::string& needle) {
  int n = 0;
  // The next search starts one past the last match, so overlapping matches count: "aa" occurs 3
  // times in "aaaa".
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// Thrown from the clock when the door still waits after the script's last step.
struct ScriptDone {};

// Where a script stands; shared with the clock events, which may outlive the run.
struct Script {
  std::vector<Step> steps;
  // Index of the step whose keys were typed last; the check of that step runs when the door next
  // goes quiet.
  size_t next = 0;
  // Consecutive one-second ticks in which no key was waiting; three of them mean the door has
  // waited three seconds.
  int idle = 0;
  // Set once Run returns, so a tick still pending on the clock does nothing.
  bool over = false;
};

// A caller on the 17th in the middle of the month, over the board fixture, with the flow's
// library and score screens and calendar that only note their calls.
struct FlowDoor : boardtest::BoardDoor {
  // By default three hands a day, two other days per call, and days ahead from the 20th.
  explicit FlowDoor(int handsPerDay = 3, int otherDaysPerDay = 2, int aheadFromDay = 20)
      : boardtest::BoardDoor(handsPerDay) {
    // The library must be in the data directory before the flow prints any entry from it.
    cwtest::WriteLibrary(dir, FlowLibrary());
    flow.play = play;
    game::ApplySettings(flow, {handsPerDay, otherDaysPerDay, aheadFromDay});
    game::FlowServices& s = flow.services;
    // Each service only records its name in calls, and the standings record whether it was asked
    // to save first.
    s.standings = [this](vrl::Door&, game::Tournament&, bool saveFirst) {
      calls.push_back(saveFirst ? "standings saved" : "standings");
    };
    s.dayScoreCard = [this](vrl::Door&, game::Tournament&) {
      calls.push_back("score card");
      // Returning false makes the card refuse the day; the menu then waits for the next key
      // without drawing itself again.
      return scoreCardShown;
    };
    s.monthChampions = [this](vrl::Door&, game::Tournament&) { calls.push_back("champions"); };
    s.monthlySummary = [this](vrl::Door&, game::Tournament&) { calls.push_back("summary"); };
    // The calendar stub records whether a day ahead was allowed, checks that the flow passes the
    // configured limit and today, and hands out the next queued day, or 0 when the queue is empty.
    s.monthCalendar = [this](vrl::Door&, game::Tournament& t, bool aheadAllowed, int limit,
                             int today) {
      calendarAhead.push_back(aheadAllowed);
      EXPECT_EQ(limit, flow.settings.OtherDaysPerDay);
      EXPECT_EQ(today, kDay);
      int chosen = 0;
      if (!calendarDays.empty()) {
        chosen = calendarDays.front();
        calendarDays.erase(calendarDays.begin());
      }
      // A chosen day is marked opened with -1, the same mark a test sets for a day opened on an
      // earlier call.
      if (chosen > 0) t.Player.DayOpened[chosen] = -1;
      return chosen;
    };
  }

  // Runs `body` with the steps' keys typed whenever the door has waited three seconds
  // without keys; gives the exit reason when the run ended, -1 when the body returned, and
  // nothing when the door still waited after the last step.
  std::optional<int> Run(std::vector<Step> steps, const std::function<void()>& body) {
    // Shared ownership, because ticks scheduled on the clock can still fire after Run has returned
    // and its locals are gone.
    auto script = std::make_shared<Script>();
    script->steps = std::move(steps);
    // Clearing the stream makes each Run's counts cover only its own output.
    stream.clear();
    struct Ticker {
      FlowDoor* door;
      std::shared_ptr<Script> script;
      // Runs one tick and schedules the next.
      void operator()() const {
        if (script->over) return;
        // Keys still on the line or in the local queue mean the door is busy, so the idle count
        // starts again at 0.
        const bool waiting = door->line.CharsWaiting() || !door->local.empty();
        script->idle = waiting ? 0 : script->idle + 1;
        if (script->idle >= 3) {
          script->idle = 0;
          // After three quiet ticks the output so far joins the stream, the current step's check
          // runs, and the next step's keys are typed; with no step left, ScriptDone is thrown out
          // of the clock and through body.
          door->stream += door->Sent();
          const Step& step = script->steps[script->next];
          if (step.check) step.check();
          if (++script->next == script->steps.size()) throw ScriptDone{};
          door->line.Type(script->steps[script->next].keys);
        }
        // Each tick schedules a copy of itself one second on, so the ticks go on until over is set
        // or ScriptDone is thrown.
        door->clock.After(1, *this);
      }
    };
    // The first step's keys are typed before body starts, so they already wait on the line when
    // the first print or key wait comes.
    if (!script->steps.empty()) line.Type(script->steps[0].keys);
    clock.After(1, Ticker{this, script});
    std::optional<int> result;
    // The result is -1 when body returns, the exit reason when the run ends with EndOfRun, and
    // empty when ScriptDone ends it.
    try {
      body();
      result = -1;
    } catch (const vrl::EndOfRun& end) {
      result = end.reason();
    } catch (const ScriptDone&) {
    }
    script->over = true;
    stream += Sent();
    return result;
  }
  // Runs `body` with one key per step, the first once the door waits for a key.
  std::optional<int> Keys(const std::vector<std::string>& keys, const std::function<void()>& body) {
    // A leading empty step delays the first real key until the door has waited three seconds:
    // Keys({"1"}) types "" first and then "1"; if the door waits again after that, next reaches 2,
    // the size, and the run ends with no result.
    std::vector<Step> steps = {{"", nullptr}};
    for (const std::string& k : keys) steps.push_back({k, nullptr});
    return Run(steps, body);
  }

  // The tournament of the run.
  game::Tournament& T() { return flow.play.tournament; }

  game::MainFlow flow;
  // Everything the door sent during the last Run, collected at each quiet tick and at the end.
  std::string stream;
  std::vector<std::string> calls;
  bool scoreCardShown = true;
  // Days the calendar hands out, front first; once it is empty the calendar answers 0.
  std::vector<int> calendarDays;
  // One entry per calendar call: whether a day ahead was allowed.
  std::vector<bool> calendarAhead;
};

// ---- The main menu ------------------------------------------------------------------------

TEST(MainMenu, OneClearsTheScreenAndReturnsToPlay) {
  FlowDoor t;
  EXPECT_EQ(t.Keys({"1"}, [&] { game::MainMenu(t.door, t.flow); }), -1);
  EXPECT_EQ(Count(t.stream, Token(25)), 1);
  // Row 2 holds the menu's token, so an empty row 2 shows the screen was cleared after the menu.
  EXPECT_EQ(t.caller.Row(2), "") << "the screen is cleared for the board";
}

struct MenuCase {
  std::string key;
  std::vector<std::string> calls;
  // A redrawn menu counts twice, the "x" case once because the menu is not drawn again.
  int menus;  // times the menu was drawn before the final "1"
};

TEST(MainMenu, EachChoiceAndWhetherTheMenuIsDrawnAgain) {
  const std::vector<MenuCase> cases = {
      {"2", {"standings"}, 2},
      {"4", {"champions"}, 2},
      {"5", {"summary"}, 2},
      {"3", {"score card"}, 2},
      {"x", {}, 1},
      {"6", {}, 2},
  };
  for (const MenuCase& c : cases) {
    FlowDoor t;
    const std::vector<std::string> keys =
        c.key == "6" ? std::vector<std::string>{"6", "\r", "\r", "\r", "\r", "\r", "\r", "1"}
                     : std::vector<std::string>{c.key, "1"};
    EXPECT_EQ(t.Keys(keys, [&] { game::MainMenu(t.door, t.flow); }), -1) << c.key;
    EXPECT_EQ(t.calls, c.calls) << c.key;
    EXPECT_EQ(Count(t.stream, Token(25)), c.menus) << c.key;
    if (c.key == "6") {
      EXPECT_EQ(Count(t.stream, Token(18)), 1);
      EXPECT_EQ(Count(t.stream, Token(87)), 1) << "six help pages from entry 82";
    }
  }
}

TEST(MainMenu, ARefusedScoreCardDayWaitsForTheNextKeyWithoutARedraw) {
  FlowDoor t;
  t.scoreCardShown = false;
  EXPECT_EQ(t.Keys({"3", "1"}, [&] { game::MainMenu(t.door, t.flow); }), -1);
  EXPECT_EQ(Count(t.stream, Token(25)), 1);
}

TEST(MainMenu, SevenThenNKeepsTheMenuAndWaits) {
  FlowDoor t;
  EXPECT_EQ(t.Keys({"7", "x", "n", "1"}, [&] { game::MainMenu(t.door, t.flow); }), -1);
  EXPECT_EQ(Count(t.stream, Token(35)), 1);
  EXPECT_EQ(Count(t.stream, Token(36)), 1);
  EXPECT_EQ(Count(t.stream, Token(25)), 1) << "no redraw after N";
}

TEST(MainMenu, SevenThenYQuitsBeforePlaying) {
  FlowDoor t;
  // "7" asks question 35 and "y" ends the run with the quit reason.
  EXPECT_EQ(t.Keys({"7", "y"}, [&] { game::MainMenu(t.door, t.flow); }), vrl::kQuitBeforePlaying);
  EXPECT_EQ(t.caller.Row(2), "") << "the screen is cleared";
}

TEST(MainMenu, ATogglesTheTerminalModeAndRedraws) {
  FlowDoor t;
  EXPECT_EQ(t.Keys({"a", "A", "a", "1"}, [&] { game::MainMenu(t.door, t.flow); }), -1);
  // Three toggles, starting from the fixture's mode, end in mode 2; the menu is drawn once at the
  // start and again after each toggle, four times in all.
  EXPECT_EQ(t.door.GraphicsMode, 2);
  EXPECT_EQ(Count(t.stream, Token(25)), 4);
}

TEST(MainMenu, AKeyTypedWhileTheMenuIsDrawnActsAtOnce) {
  FlowDoor t;
  // The "7" waits on the line before the menu starts: the first print picks it up.
  EXPECT_EQ(t.Run({{"7", nullptr}, {"n", nullptr}, {"1", nullptr}},
                  [&] { game::MainMenu(t.door, t.flow); }),
            -1);
  EXPECT_EQ(Count(t.stream, "last line"), 0) << "the drawing stopped";
  EXPECT_EQ(Count(t.stream, Token(35)), 1) << "and the key acted";
}

TEST(MainMenu, AKeyOffTheMenuTypedWhileItIsDrawnIsDropped) {
  FlowDoor t;
  // "9" is no key of the board's menu, so it neither stops the drawing nor acts.
  EXPECT_EQ(t.Run({{"9", nullptr}, {"1", nullptr}}, [&] { game::MainMenu(t.door, t.flow); }), -1);
  EXPECT_EQ(Count(t.stream, "last line"), 1) << "the whole menu is drawn";
}

// ---- The return gate ---------------------------------------------------------------------

struct GateCase {
  const char* name;
  bool mayPlay;
  int pastDaysToday, otherDaysPerDay, daysMissed, daysAhead, today, aheadFromDay;
  // The start offer the flow should be left with: 0 to play today, 1 for missed days, 2 for a day
  // ahead.
  int offer;  // -1: refused
};

TEST(ReturnGate, WhoGoesOnAndWithWhichOffer) {
  const std::vector<GateCase> cases = {
      {"HandsLeftToday", true, 9, 0, 0, 0, 17, 20, 0},
      {"MissedDays", false, 1, 2, 3, 0, 17, 20, 1},
      {"MissedDaysBeforeDaysAhead", false, 0, 2, 3, 5, 25, 20, 1},
      {"AllOtherDaysOfTodayUsed", false, 2, 2, 3, 5, 25, 20, -1},
      {"NoOtherDaysAllowed", false, 0, 0, 3, 5, 25, 20, -1},
      {"DaysAheadFromTheAheadDay", false, 0, 2, 0, 5, 20, 20, 2},
      {"DaysAheadTooEarly", false, 0, 2, 0, 5, 19, 20, -1},
      {"NothingLeftToOpen", false, 0, 2, 0, 0, 25, 20, -1},
  };
  for (const GateCase& c : cases) {
    FlowDoor t(3, c.otherDaysPerDay, c.aheadFromDay);
    t.T().MayPlay = c.mayPlay;
    t.T().Player.PastDaysToday = static_cast<int16_t>(c.pastDaysToday);
    t.T().DaysMissed = c.daysMissed;
    t.T().DaysAhead = c.daysAhead;
    t.T().TodayDay = c.today;
    // Quiet steps: the refusal's notice waits five seconds.
    const std::optional<int> end = t.Keys({""}, [&] { game::ReturnGate(t.door, t.flow); });
    if (c.offer < 0) {
      EXPECT_EQ(end, vrl::kAlreadyPlayed) << c.name;
      EXPECT_EQ(t.caller.Text(5, 5, 4), Token(44)) << c.name;
      EXPECT_GE(t.clock.waited(), 5.0) << c.name << ": the notice stays five seconds";
    } else {
      EXPECT_EQ(end, -1) << c.name;
      EXPECT_EQ(t.flow.play.StartOffer, c.offer) << c.name;
    }
  }
}

TEST(ReturnGate, ACallerWithTodayUsedUpIsRefusedOnlyAfterChoosingToPlay) {
  // No other days are allowed, and days ahead would start only on the 31st, so three hands played
  // today leave nothing to open.
  FlowDoor t(3, 0, 31);
  t.T().Player.HandsPlayed[kDay] = 3;
  game::SavePlayer(t.door, t.T());
  const std::optional<int> end =
      t.Run({{"", nullptr},
             {"2", [&] { EXPECT_EQ(Count(t.stream, Token(44)), 0) << "not at the menu"; }},
             {"1", nullptr},
             {"", nullptr}},
            [&] { game::MenuAndPlay(t.door, t.flow); });
  EXPECT_EQ(end, vrl::kAlreadyPlayed);
  EXPECT_EQ(t.calls, std::vector<std::string>{"standings"});
  EXPECT_EQ(Count(t.stream, Token(44)), 1);
}

// ---- Another day, leaving, the score menu ---------------------------------------------------

TEST(AnotherDay, BeforeTheAheadDayWithoutMissedDaysTheCallerLeavesUnasked) {
  // Today, the 17th, comes before the ahead day, the 20th, and no day is missed, so the ten days
  // ahead are not offered.
  FlowDoor t(3, 2, 20);
  t.T().DaysMissed = 0;
  t.T().DaysAhead = 10;
  EXPECT_EQ(t.Keys({"n"}, [&] { game::AnotherDay(t.door, t.flow); }), vrl::kNormalExit);
  EXPECT_EQ(Count(t.stream, Token(43)), 0) << "no question about another day";
  EXPECT_EQ(Count(t.stream, Token(41)), 1);
  EXPECT_TRUE(t.calendarAhead.empty());
}

TEST(AnotherDay, WhileDaysAreMissedTheCalendarOffersNoDayAhead) {
  // With days ahead from day 1 but two days missed, the first two calendar calls refuse a day
  // ahead; after days 3 and 4 no day is missed, so the third call allows one.
  FlowDoor t(3, 5, 1);
  t.T().DaysMissed = 2;
  t.calendarDays = {3, 4, 20};
  auto again = [&] { game::AnotherDay(t.door, t.flow); };
  EXPECT_EQ(t.Keys({"y"}, again), -1);
  EXPECT_EQ(t.flow.AheadLimit, 1) << "set back once a day was chosen";
  EXPECT_EQ(t.Keys({"y"}, again), -1);
  EXPECT_EQ(t.Keys({"y"}, again), -1);
  EXPECT_EQ(t.calendarAhead, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(t.T().DaysMissed, 0) << "a day ahead is no missed day";
}

TEST(AnotherDay, ADayOpenedBeforeWithHandsLeftLeavesTheMissedDaysCounted) {
  // The ahead day 32 is past any month, so only missed days can be offered here.
  FlowDoor t(3, 5, 32);
  // Day 5 was opened on an earlier call and has hands left; days 3 and 4 are missed.
  t.T().Player.DayOpened[5] = -1;
  t.T().Player.HandsPlayed[5] = 1;
  t.T().DaysMissed = 2;
  // Day 5 has been opened before, so opening it again takes nothing off the missed days, while day
  // 3 takes one off.
  t.calendarDays = {5, 3};
  auto again = [&] { game::AnotherDay(t.door, t.flow); };
  EXPECT_EQ(t.Keys({"y"}, again), -1);
  EXPECT_EQ(t.T().PlayDay, 5);
  EXPECT_EQ(t.T().DaysMissed, 2);
  // The next choice still reaches the calendar, without a day ahead, as days are missed.
  EXPECT_EQ(t.Keys({"y"}, again), -1);
  EXPECT_EQ(t.T().PlayDay, 3);
  EXPECT_EQ(t.T().DaysMissed, 1);
  EXPECT_EQ(t.calendarAhead, (std::vector<bool>{false, false}));
}

TEST(AnotherDay, OpeningADayKeepsTheBooksAndSavesThem) {
  FlowDoor t(3, 2, 20);
  t.T().DaysMissed = 16;
  t.calendarDays = {5};
  t.T().Player.HandsPlayed[5] = 0;
  // The "x" is no answer, so the question stays until "y".
  EXPECT_EQ(t.Keys({"x", "y"}, [&] { game::AnotherDay(t.door, t.flow); }), -1);
  EXPECT_EQ(Count(t.stream, Token(43)), 1);
  EXPECT_EQ(t.T().PlayDay, 5);
  // One of the 16 missed days is opened, which leaves 15.
  EXPECT_EQ(t.T().DaysMissed, 15);
  EXPECT_EQ(t.flow.OtherDaysThisCall, 1);
  EXPECT_EQ(t.flow.AheadLimit, 20);
  EXPECT_EQ(t.flow.play.StartOffer, 0);
  EXPECT_FALSE(t.flow.play.RedrawOnly);
  const game::PlayerRecord saved = t.Saved();
  EXPECT_EQ(saved.PastDaysToday, 1);
  EXPECT_EQ(saved.DaysPlayed, 2);
  EXPECT_EQ(saved.DayOpened[5], -1);
  EXPECT_EQ(Count(t.stream, Token(33)), 1) << "the day layer of the board is shown again";
}

struct DeclineCase {
  const char* name;
  std::vector<std::string> keys;
  int otherDaysThisCall;
  bool calendarAsked;
};

TEST(AnotherDay, EveryWayOfNotOpeningADayEndsInTheLeaveQuestion) {
  const std::vector<DeclineCase> cases = {
      {"AnsweredNo", {"n", "n"}, 0, false},
      {"NoDayChosen", {"y", "n"}, 0, true},
      {"AllowanceOfThisCallUsed", {"n"}, 2, false},
  };
  for (const DeclineCase& c : cases) {
    FlowDoor t(3, 2, 20);
    // Days are missed, so in each case the calendar could be offered, and the case decides whether
    // it is.
    t.T().DaysMissed = 4;
    t.flow.OtherDaysThisCall = c.otherDaysThisCall;
    EXPECT_EQ(t.Keys(c.keys, [&] { game::AnotherDay(t.door, t.flow); }), vrl::kNormalExit)
        << c.name;
    EXPECT_EQ(!t.calendarAhead.empty(), c.calendarAsked) << c.name;
    EXPECT_EQ(Count(t.stream, Token(41)), 1) << c.name;
    EXPECT_EQ(t.Saved().PastDaysToday, 0) << c.name;
  }
}

TEST(LeaveConfirm, YesShowsTheScoreMenuFirst) {
  FlowDoor t;
  EXPECT_EQ(t.Keys({"y", "2", "3", "1"}, [&] { game::LeaveConfirm(t.door, t.flow); }),
            vrl::kNormalExit);
  EXPECT_EQ(t.calls, (std::vector<std::string>{"standings saved", "score card"}));
  // The score menu is drawn once at the start and again after each of "2" and "3"; "1" then leaves
  // it.
  EXPECT_EQ(Count(t.stream, Token(46)), 3);
  EXPECT_FALSE(t.door.ShowTimeOnRemote);
  EXPECT_EQ(t.caller.Row(2), "") << "the screen is cleared before the closing";
}

// ---- Whole days on the board ------------------------------------------------------------

TEST(PlayDays, AtMostTheAllowedOtherDaysAreOpenedInOneRun) {
  // One hand a day, two other days per call: the third queued day, 5, is never handed out.
  FlowDoor t(1, 2, 20);
  t.T().DaysMissed = 16;
  t.calendarDays = {3, 4, 5};
  // Each day: its one hand left with "Q", then "Q" for no more hands, then another day.
  const std::optional<int> end = t.Keys({"q", "q", "y", "q", "q", "y", "q", "q", "n"},
                                        [&] { game::PlayDays(t.door, t.flow); });
  EXPECT_EQ(end, vrl::kNormalExit);
  EXPECT_EQ(t.calendarAhead.size(), 2u) << "a third day is not offered";
  EXPECT_EQ(Count(t.stream, Token(43)), 2);
  // Day 4 was the last day opened, so the run ends on it.
  EXPECT_EQ(t.T().PlayDay, 4);
  const game::PlayerRecord& player = t.T().Player;
  EXPECT_EQ(player.HandsPlayed[kDay], 1);
  EXPECT_EQ(player.HandsPlayed[3], 1);
  EXPECT_EQ(player.HandsPlayed[4], 1);
  EXPECT_EQ(t.Saved().PastDaysToday, 2);
  // Only the first day draws the board header; each later day starts from the day layer.
  EXPECT_EQ(Count(t.stream, Token(27)), 1) << "later days start from the board header";
}

TEST(PlayDays, AnOfferAtTheStartGoesToTheCalendarWithoutAsking) {
  FlowDoor t(1, 2, 20);
  t.T().DaysMissed = 3;
  // An offer of missed days at the start sends the flow to the calendar before any hand of today.
  t.flow.play.StartOffer = 1;
  t.calendarDays = {2};
  const std::optional<int> end =
      t.Keys({"q", "q", "n", "n"}, [&] { game::PlayDays(t.door, t.flow); });
  EXPECT_EQ(end, vrl::kNormalExit);
  EXPECT_EQ(t.calendarAhead.size(), 1u);
  EXPECT_EQ(Count(t.stream, Token(43)), 1) << "asked only after the day's hand";
  EXPECT_EQ(Count(t.stream, Token(33)), 1) << "the day layer comes with the chosen day";
  EXPECT_EQ(t.T().Player.HandsPlayed[2], 1);
  EXPECT_EQ(t.T().Player.HandsPlayed[kDay], 0) << "no hand of today was dealt";
}

// ---- A board in a league ---------------------------------------------------------------

// The flow door of a board in a league: its two league screens only note their calls.
void JoinLeague(FlowDoor& t) {
  // Both league screens capture the door by reference, so the door must outlive every run that can
  // call them.
  t.flow.services.leagueStandings = [&t](vrl::Door&, game::Tournament&) {
    t.calls.push_back("league standings");
  };
  t.flow.services.leagueChampions = [&t](vrl::Door&, game::Tournament&) {
    t.calls.push_back("league champions");
  };
}

TEST(LeagueMenus, ABoardInALeagueHasTheLeagueMenusWithEightAndNine) {
  FlowDoor t;
  JoinLeague(t);
  EXPECT_EQ(t.Keys({"8", "9", "2", "1"}, [&] { game::MainMenu(t.door, t.flow); }), -1);
  EXPECT_EQ(t.calls,
            (std::vector<std::string>{"league standings", "league champions", "standings"}));
  // The league menu replaces the board's own menu: it is drawn once at the start and again after
  // each of the three screens.
  EXPECT_EQ(Count(t.stream, Token(88)), 4) << "drawn again after each screen";
  EXPECT_EQ(Count(t.stream, Token(25)), 0);

  FlowDoor s;
  JoinLeague(s);
  EXPECT_EQ(s.Keys({"9", "8", "1"}, [&] { game::ScoreMenu(s.door, s.flow); }), -1);
  EXPECT_EQ(s.calls, (std::vector<std::string>{"league champions", "league standings"}));
  EXPECT_EQ(Count(s.stream, Token(89)), 3);
  EXPECT_EQ(Count(s.stream, Token(46)), 0);
}

TEST(LeagueMenus, ABoardWithoutALeagueKeepsItsMenusAndIgnoresEightAndNine) {
  FlowDoor t;
  EXPECT_EQ(t.Keys({"8", "9", "1"}, [&] { game::MainMenu(t.door, t.flow); }), -1);
  EXPECT_TRUE(t.calls.empty());
  EXPECT_EQ(Count(t.stream, Token(25)), 1) << "no key of the board's menu: no redraw";
  EXPECT_EQ(Count(t.stream, Token(88)), 0);

  FlowDoor s;
  // Without a league, "8" and "9" are no keys of the score menu, which is drawn only once before
  // "1" leaves it.
  EXPECT_EQ(s.Keys({"8", "9", "1"}, [&] { game::ScoreMenu(s.door, s.flow); }), -1);
  EXPECT_TRUE(s.calls.empty());
  EXPECT_EQ(Count(s.stream, Token(46)), 1);
  EXPECT_EQ(Count(s.stream, Token(89)), 0);
}

}  // namespace
