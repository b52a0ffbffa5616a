// The league's month worked out from the stored packets: day champions, bonuses, standings;
// and where binkd looks for the files to send to a member.
#include <algorithm>
#include <cstdio>
#include <regex>

#include "league/league.h"

namespace league {

namespace {

// The bonus for each day a player is the league's day champion.
const Currency kLeagueDayBonus = Currency::FromRaw(5000 * Currency::kScale);

// The board name shown for a member id.
std::string BoardName(const LeagueConfig& league, const std::string& id) {
  const Member* m = league.FindMember(id);
  return m != nullptr ? m->name : id;
}

}  // namespace

// Day champions are found first, then every player becomes a standings row, earning the league
// bonus for each day they hold alone. For example, day scores of 500, 700 and 700 on day 3 give
// two holders, so day 3 is "Player's Tied" and no one gets that bonus.
LeagueMonth RankLeague(const LeagueConfig& league, const std::vector<Packet>& packets) {
  LeagueMonth out;
  // Day champions: the best day score above 0; shared by two or more, nobody's.
  std::array<int, 32> holders{};
  std::array<std::pair<size_t, size_t>, 32> holder{};
  for (int day = 1; day <= 31; ++day) {
    DayChampion& c = out.champions[static_cast<size_t>(day)];
    c.name = "Nobody Yet";
    for (size_t b = 0; b < packets.size(); ++b) {
      for (size_t p = 0; p < packets[b].players.size(); ++p) {
        const Currency s = packets[b].players[p].dayScore[static_cast<size_t>(day)];
        // Scores of 0 or less never count, and lower scores are skipped; an equal score adds a
        // holder.
        if (s <= Currency() || s < c.score) continue;
        if (s > c.score) {
          c.score = s;
          // A new best resets the holder count, so only players at the final best score are
          // counted.
          holders[static_cast<size_t>(day)] = 0;
        }
        ++holders[static_cast<size_t>(day)];
        // holder records the last player at the best score; it is used only when that player is
        // the sole holder.
        holder[static_cast<size_t>(day)] = {b, p};
      }
    }
    if (holders[static_cast<size_t>(day)] == 1) {
      const auto [b, p] = holder[static_cast<size_t>(day)];
      c.name = packets[b].players[p].name;
      c.boardName = BoardName(league, packets[b].boardId);
    } else if (holders[static_cast<size_t>(day)] > 1) {
      c.name = "Player's Tied";
      c.tied = true;
    }
  }

  for (size_t b = 0; b < packets.size(); ++b) {
    for (size_t p = 0; p < packets[b].players.size(); ++p) {
      const PacketPlayer& pl = packets[b].players[p];
      StandingRow r;
      r.name = pl.name;
      r.boardId = packets[b].boardId;
      r.boardName = BoardName(league, r.boardId);
      r.monthScore = pl.monthScore;
      for (int day = 1; day <= 31; ++day) {
        const auto [hb, hp] = holder[static_cast<size_t>(day)];
        if (holders[static_cast<size_t>(day)] == 1 && hb == b && hp == p)
          r.bonus += kLeagueDayBonus;
      }
      r.total = r.monthScore + r.bonus;
      r.handsWon = pl.handsWon;
      r.daysPlayed = pl.daysPlayed;
      out.standings.push_back(std::move(r));
    }
  }
  // Highest total first, then higher month score, then board id and name in ascending order, so
  // the order does not depend on packet order.
  std::sort(out.standings.begin(), out.standings.end(),
            [](const StandingRow& a, const StandingRow& b) {
              if (a.total != b.total) return a.total > b.total;
              if (a.monthScore != b.monthScore) return a.monthScore > b.monthScore;
              if (a.boardId != b.boardId) return a.boardId < b.boardId;
              return a.name < b.name;
            });
  return out;
}

std::string FlowFilePath(const std::string& outbound, int zone, const std::string& address) {
  // Zone, net, node and an optional point, each of 1 to 5 digits; an "@domain" suffix is accepted
  // and ignored.
  static const std::regex kAddress(R"(^(\d{1,5}):(\d{1,5})/(\d{1,5})(?:\.(\d{1,5}))?(?:@\w+)?$)");
  std::smatch m;
  if (!std::regex_match(address, m, kAddress)) return "";
  const long z = std::stol(m[1]), net = std::stol(m[2]), node = std::stol(m[3]);
  const long point = m[4].matched ? std::stol(m[4]) : 0;
  // Net, node and point may be 0; zone must be 1 or more.
  if (z < 1 || z > 32767 || net > 32767 || node > 32767 || point > 32767) return "";
  char buf[64];
  std::string dir = outbound;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (z != zone) {
    // A zone other than the home zone uses a sibling directory: outbound "/ob" with zone 2 gives
    // "/ob.002".
    std::snprintf(buf, sizeof buf, ".%03lx", z);
    dir += buf;
  }
  // For example, 2:5020/1.10 in home zone 2 gives "/ob/139c0001.pnt/0000000a.flo", since 5020 is
  // 139c in hex and 10 is a.
  std::snprintf(buf, sizeof buf, "%04lx%04lx", net, node);
  std::string path = dir + "/" + buf;
  if (point != 0) {
    std::snprintf(buf, sizeof buf, ".pnt/%08lx", point);
    path += buf;
  }
  return path + ".flo";
}

}  // namespace league
