// The tournament's web page as a visitor gets it: the real cw_edit writes the page of a
// crafted month of 250 players, headless Chromium loads it from the disk, and the test
// reads what the browser made of it (its DOM and a screenshot); tidy checks it as HTML5.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "records/records.h"
#include "records/text.h"
#include "records/tournament_data.h"
#include "tests/edit/page_rows.h"
#include "tests/support/tmux_session.h"
#include "tests/support/tournament_files.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPlayers = 250;
constexpr int kVacant = 11;  // a removed player's record

// Quotes a word for sh.
std::string Quoted(const std::string& word) {
  std::string out = "'";
  for (char ch : word) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// A month of 250 players in a data directory: equal totals all over the table, bonuses
// for ten day champions, a tied day, a vacant record, names made to break a page, and
// names of code-page-437 letters and line characters.
struct CraftedMonth {
  CraftedMonth() {
    dir.Write("CRTWALLS.CFG", "Joe's <Board> & Co\r\nSYSOP\r\nN\r\n");
    const std::vector<std::pair<int, std::string>> special = {
        {20, "<script>alert(1)</script>"},
        {21, "<svg onload=document.title=1>"},
        {22, "&amp;"},
        {23, "Zo\x89 \xB0\xB1\xB2\xDB"},
        {24, "\xDA\xC4\xBF \x9B\x9C\x9D \xC9\xCD\xBB"}};
    for (int n = 1; n <= kPlayers; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "Player %03d", n);
      game::PlayerRecord p = tourtest::Player(name, ((n * 37) % 60) * 100);
      for (const auto& [number, text] : special) {
        if (number == n) p = tourtest::Player(text, 5900);
      }
      p.HandsWon = static_cast<int16_t>(n % 7);
      p.DaysPlayed = static_cast<int16_t>(n % 11);
      players.push_back(n == kVacant ? game::VacantRecord() : p);
    }
    champions = game::NewChampionsRecord(platform::SystemClock().Date());
    for (int day = 1; day <= 10; ++day) {
      const int record = (day * 7) % kPlayers + 1;
      champions.DayChampRecord[day] = static_cast<int16_t>(record);
      champions.DayChampName[day] = players[static_cast<size_t>(record - 1)].Name;
      champions.DayChampScore[day] = game::Currency::Points(900);
    }
    champions.DayChampRecord[2] = 20;  // the hostile name holds a day: 5,900 + 5,000
    champions.DayChampName[2] = players[19].Name;
    champions.DayChampRecord[11] = 0;
    champions.DayChampName[11] = game::FixedText(game::kPlayersTied, 30);
    tourtest::WritePlayers(dir.path(), players);
    tourtest::WriteChampions(dir.path(), champions);
  }

  // The standings as a reader works them out: points plus 5,000 a day held, highest
  // first, equal totals in file order, the vacant record left out. Name and total text.
  std::vector<std::pair<std::string, std::string>> Expected() const {
    struct Line {
      int record;
      game::Currency total;
    };
    std::vector<Line> lines;
    for (int n = 1; n <= kPlayers; ++n) {
      if (n == kVacant) continue;
      game::Currency total = players[static_cast<size_t>(n - 1)].MonthScore;
      for (int day = 1; day <= 31; ++day) {
        if (champions.DayChampRecord[day] == n) total += game::Currency::Points(5000);
      }
      lines.push_back({n, total});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.total > b.total; });
    std::vector<std::pair<std::string, std::string>> out;
    for (const Line& l : lines) {
      out.emplace_back(game::TrimBlanks(players[static_cast<size_t>(l.record - 1)].Name),
                       game::ThousandsText(l.total.Text()));
    }
    return out;
  }

  // Writes the page with the real cw_edit; its path.
  fs::path WritePage() const {
    const std::string program = std::string(CW_BINARY_DIR) + "/edit/cw_edit";
    fs::create_directories(dir.path() / "www");
    const cwtest::CommandResult r =
        cwtest::RunCommand({"sh", "-c",
                            "cd " + Quoted(dir.path().string()) + " && " + Quoted(program) +
                                " export page -o www/index.html"});
    EXPECT_EQ(r.status, 0) << r.err;
    return dir.path() / "www" / "index.html";
  }

  cwtest::TempDir dir;
  std::vector<game::PlayerRecord> players;
  game::ChampionsRecord champions;
};

// Headless Chromium on `page` with `options`, in a profile of its own, its output to
// `out`; the exit status.
int Chromium(const fs::path& page, const std::string& options, const fs::path& out) {
  cwtest::TempDir profile;
  const std::string command =
      "exec timeout 180 chromium --headless --no-sandbox --disable-gpu --disable-quic "
      "--no-first-run --disable-background-networking --disable-component-update "
      "--disable-sync --user-data-dir=" +
      Quoted(profile.path().string()) + " " + options + " " + Quoted("file://" + page.string()) +
      " >" + Quoted(out.string()) + " 2>" + Quoted(out.string() + ".log");
  return cwtest::RunCommand({"sh", "-c", command}).status;
}

// An RGB picture decoded from a PNG file (libpng's simplified reader).
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // True when the pixel at (x, y) is within 12 of each of r, g, b.
  bool Near(int x, int y, int r, int g, int b) const {
    const size_t at =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return std::abs(rgb[at] - r) <= 12 && std::abs(rgb[at + 1] - g) <= 12 &&
           std::abs(rgb[at + 2] - b) <= 12;
  }
  // Pixels of rows [top, bottom) near a colour.
  int Count(int top, int bottom, int r, int g, int b) const {
    int n = 0;
    for (int y = top; y < std::min(bottom, height); ++y) {
      for (int x = 0; x < width; ++x) n += Near(x, y, r, g, b) ? 1 : 0;
    }
    return n;
  }
};

Picture ReadPng(const fs::path& file) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    p.rgb.clear();
    return p;
  }
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}

TEST(PageInABrowser, TheDomHoldsTheStandingsAndTheHostileNamesOnlyAsText) {
  if (!cwtest::OnPath("chromium")) {
    GTEST_SKIP() << "chromium is not installed (scripts/deps.sh installs it)";
  }
  const CraftedMonth month;
  const fs::path page = month.WritePage();
  const fs::path dom = month.dir.path() / "dom.html";
  ASSERT_EQ(Chromium(page, "--dump-dom", dom), 0) << month.dir.Read("dom.html.log");
  const std::string html = month.dir.Read("dom.html");

  const std::vector<std::vector<std::string>> rows = pagetest::TableRows(html, "standings");
  const std::vector<std::pair<std::string, std::string>> expected = month.Expected();
  ASSERT_EQ(rows.size(), static_cast<size_t>(kPlayers - 1)) << html.substr(0, 2000);
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 8u);
    shown.emplace_back(row[1], row[4]);
  }
  // Names come back as UTF-8: each code-page-437 name as the browser holds it.
  std::vector<std::pair<std::string, std::string>> want;
  for (auto [name, total] : expected) {
    std::string utf8;
    for (const char ch : name) {
      platform::AppendUtf8(utf8, platform::Cp437ToUnicode(static_cast<uint8_t>(ch)));
    }
    want.emplace_back(utf8, total);
  }
  EXPECT_EQ(shown, want);
  EXPECT_EQ(rows[0][1], "<script>alert(1)</script>") << "5,900 and a day's 5,000 lead";
  EXPECT_EQ(rows[0][4], "10,900");
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], std::to_string(i + 1) + ".");

  const auto has = [&](const std::string& utf8) {
    return std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r[1] == utf8; });
  };
  EXPECT_TRUE(has("&amp;"));
  EXPECT_TRUE(has("<svg onload=document.title=1>"));
  EXPECT_TRUE(has("Zo\xC3\xAB \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88"));
  EXPECT_TRUE(
      has("\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xC2\xA2\xC2\xA3\xC2\xA5 "
          "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"));
  // No element came from a name, and no script ran: the handler would have retitled it.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
  EXPECT_NE(html.find("<title>Court Walls Score Card - Joe's &lt;Board&gt; &amp; Co</title>"),
            std::string::npos);

  const std::vector<std::vector<std::string>> days = pagetest::TableRows(html, "day-champions");
  ASSERT_GE(days.size(), 28u);
  EXPECT_EQ(days[1], (std::vector<std::string>{"2", "<script>alert(1)</script>", "900"}));
  EXPECT_EQ(days[10][1], "Player's Tied");
}

TEST(PageInABrowser, TheScreenshotHasTheBulletinsColoursOnBlack) {
  if (!cwtest::OnPath("chromium")) {
    GTEST_SKIP() << "chromium is not installed (scripts/deps.sh installs it)";
  }
  const CraftedMonth month;
  const fs::path page = month.WritePage();
  const fs::path shot = month.dir.path() / "shot.png";
  ASSERT_EQ(
      Chromium(page,
               "--hide-scrollbars --window-size=1000,800 --screenshot=" + Quoted(shot.string()),
               month.dir.path() / "shot.out"),
      0)
      << month.dir.Read("shot.out.log");
  const Picture p = ReadPng(shot);
  ASSERT_EQ(p.width, 1000);
  ASSERT_EQ(p.height, 800);

  // The black ground: the corners, and most of the page.
  for (const auto& [x, y] : {std::pair{0, 0}, {999, 0}, {0, 799}, {999, 799}}) {
    EXPECT_TRUE(p.Near(x, y, 0, 0, 0)) << x << "," << y;
  }
  EXPECT_GT(p.Count(0, 800, 0, 0, 0), 1000 * 800 / 2);
  // The title on the first lines: yellow stars around white words, as in the bulletin;
  // the first row that is not black belongs to it. Then the magenta rule below it.
  int first = 0;
  while (first < p.height && p.Count(first, first + 1, 0, 0, 0) == p.width) ++first;
  ASSERT_LT(first, 60);
  EXPECT_GT(p.Count(first, first + 40, 0xFF, 0xFF, 0x55), 20) << "yellow";
  EXPECT_GT(p.Count(first, first + 40, 0xFF, 0xFF, 0xFF), 100) << "white";
  EXPECT_EQ(p.Count(first, first + 40, 0xAA, 0x00, 0xAA), 0);
  EXPECT_GT(p.Count(first + 40, first + 100, 0xAA, 0x00, 0xAA), 500) << "the magenta rule";
  EXPECT_GT(p.Count(first + 60, 800, 0x55, 0xFF, 0xFF), 50) << "light cyan names";
  EXPECT_GT(p.Count(first + 60, 800, 0xFF, 0x55, 0x55), 20) << "light red";
}

TEST(PageInABrowser, ThePageIsValidHtml5) {
  if (!cwtest::OnPath("tidy"))
    GTEST_SKIP() << "tidy is not installed (scripts/deps.sh installs it)";
  const CraftedMonth month;
  const fs::path page = month.WritePage();
  const cwtest::CommandResult r = cwtest::RunCommand({"tidy", "-errors", "-q", page.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
