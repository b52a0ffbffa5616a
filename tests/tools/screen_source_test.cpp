// The screen-library compiler: readable source to library entries and back.
#include "tools/screen_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "config/screen_library.h"
#include "tests/support/test_door.h"
#include "tools/slc.h"

namespace {

using config::SlbEntry;

// A string literal with its zero bytes kept.
template <size_t N>
std::string Raw(const char (&s)[N]) {
  // The length N - 1 drops only the literal's closing null, so zero bytes inside the literal stay
  // in the string instead of ending it as the plain const char* constructor would.
  return std::string(s, N - 1);
}

// Compiles one source text named "s.src".
std::vector<SlbEntry> Compile(const std::string& text) {
  // The file name "s.src" is what every SourceError message quotes, so the expected messages in
  // SourceErrors start with it.
  return slc::CompileSource({{"s.src", text}});
}

// A source as a sysop would keep it: every kind of tag, code-page-437 characters typed as
// themselves, a gap, protected line starts and ends, and an empty last entry.
const std::string kSample =
    "=== 1 OPENING\n"
    "{at 2,15}{fg brightcyan}{bg blue}╔═══════════════╗\n"
    "{at 3,15}║@~GAMENAME    @║\n"
    "{at 4,15}╚═══════════════╝{fg white}{bg black}\n"
    "{at 6,1}Braces {{like}} and 50% ☺♥ café ½ ▓▒░ ↨▲▼ ⌂{nl}\n"
    "Second line{skip 4}after a skip{x20}\n"
    "\n"
    "=== 3 Q{x23}1\n"
    "{at 18,10}{fg yellow}Play with @ADJ@ minutes (Y/N)?{esc}Z{bell}{nl}\n"
    "{x23} not a comment{nl}\n"
    "{x3D}== not a header{lf}{cr}{tab}{bs}{x00}{xFF}{fg 0}{bg 200}{fg clear}{nl}\n"
    "  indented, ends in a blank{x20}\n"
    "\n"
    "=== 4 {x20}LEADING BLANK\n"
    "\n"
    "=== 6\n";

TEST(ScreenSource, CompileThenDecompileIsTheIdentity) {
  const auto entries = Compile(kSample);
  // Headers 1, 3, 4 and 6 give six entries, because the missing numbers 2 and 5 still occupy
  // slots.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(slc::DecompileEntries(entries), kSample);
}

TEST(ScreenSource, SampleCompilesToTheseBytes) {
  const auto entries = Compile(kSample);
  EXPECT_EQ(entries[0].name, "OPENING");
  // Fourteen bytes: ESC P with row 2 and column 15 is four, ESC F 0x0B and ESC B 0x01 are three
  // each, then the four box characters typed as Unicode.
  EXPECT_EQ(entries[0].text.substr(0, 14),
            "\x1bP\x02\x0f\x1b"
            "F\x0b\x1b"
            "B\x01\xc9\xcd\xcd\xcd");
  // The named colour black compiles to the character '0', while {fg 0} gives a zero byte, as
  // TagSpellings checks.
  EXPECT_NE(entries[0].text.find("\x1b"
                                 "F\x07\x1b"
                                 "B0"),
            std::string::npos);
  // Each Unicode character from the sample line becomes its single code-page-437 byte, and {nl}
  // becomes CR LF.
  EXPECT_NE(entries[0].text.find("\x01\x03 caf\x82 \xab \xb2\xb1\xb0 \x17\x1e\x1f \x7f\r\n"),
            std::string::npos);
  // {skip 4} becomes ESC J 4. The trailing blank survives only because it is written {x20}, and
  // the blank line before the next header adds nothing.
  EXPECT_TRUE(
      entries[0].text.ends_with("Second line\x1bJ\x04"
                                "after a skip "));
  // Number 2 has no header, so its slot is filled with an empty name and an empty text.
  EXPECT_EQ(entries[1], (SlbEntry{"", ""})) << "a gap is an empty entry";
  // A raw '#' in a header starts its note, so the name spells it {x23}.
  EXPECT_EQ(entries[2].name, "Q#1");
  // "{x23}" at a line start keeps "# not" as text; a raw '#' there would make the line a comment.
  EXPECT_NE(entries[2].text.find("?\x1bZ\x07\r\n# not"), std::string::npos);
  // {x3D} at the start of a line stops "===" from being read as a header.
  EXPECT_NE(entries[2].text.find("\r\n=== not a header\n\r\t\b"), std::string::npos);
  // The explicit length of 12 keeps the two zero bytes from {x00} and {fg 0}; {bg 200} gives 0xC8
  // and {fg clear} gives 0x10.
  EXPECT_NE(entries[2].text.find(std::string("\b\0\xff\x1b"
                                             "F\0\x1b"
                                             "B\xc8\x1b"
                                             "F\x10",
                                             12)),
            std::string::npos);
  // A leading blank in a name survives only when written {x20}.
  EXPECT_EQ(entries[3].name, " LEADING BLANK");
  // A last header with nothing under it still yields an entry, empty in both name and text.
  EXPECT_EQ(entries[5], (SlbEntry{"", ""}));
}

// Entries holding every byte in every context the source has to protect.
std::vector<SlbEntry> AwkwardEntries() {
  std::vector<SlbEntry> entries;
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  entries.push_back({"ALL BYTES", all});
  // Commands with zero arguments, ESC ESC, and a command cut off at the end of the text, all of
  // which the source must reproduce exactly.
  entries.push_back({"COMMANDS", Raw("\x1b"
                                     "F\x0e\x1b"
                                     "B0\x1bJ\0\x1bP\0\xff\x1b\x1b\x1b"
                                     "F")});
  // The name holds brace, '#', ESC and 0xFF. The text has lines that would read as comments,
  // headers or layout, plus bare CR and LF mixtures.
  entries.push_back({"#{}\x1b\xff", "\r\n# x\r\n=== y\r\n==\r\n\r\n\r\r\n\n  \r\n {{}}"});
  entries.push_back({"", ""});
  entries.push_back({"trailing", "ends in blanks  "});
  // An empty name with a cut-off position command as its text.
  entries.push_back({"", "\x1bP"});
  // The fixed seed generates the same forty entries every run, so a failure can be reproduced.
  std::mt19937 random(4711);
  const std::string favourites =
      "\x1b"
      "FBJP@~{}#= \r\n";
  for (int i = 0; i < 40; ++i) {
    std::string text;
    // Each random text is 0 to 59 bytes long.
    const int len = static_cast<int>(random() % 60);
    for (int k = 0; k < len; ++k) {
      // Half the bytes come from favourites, the characters that carry meaning in the source
      // syntax, and half are any byte at all.
      text += random() % 2 ? favourites[random() % favourites.size()]
                           : static_cast<char>(random() % 256);
    }
    entries.push_back({"R" + std::to_string(i), text});
  }
  entries.push_back({"", ""});
  return entries;
}

TEST(ScreenSource, DecompileThenCompileGivesBackEveryByte) {
  const auto entries = AwkwardEntries();
  const std::string source = slc::DecompileEntries(entries);
  // The generated source is printed on failure, so the failing byte can be found in it.
  EXPECT_EQ(Compile(source), entries) << source;
  // Matching the built library bytes as well checks that the entries' equality misses nothing
  // BuildLibrary writes.
  EXPECT_EQ(config::BuildLibrary(Compile(source)), config::BuildLibrary(entries));
}

TEST(ScreenSource, LineBreaksAndTrailingBlanksAreLayoutOnly) {
  // CR LF line ends are accepted. Comment lines, blank lines, line breaks and trailing blanks add
  // nothing, so "  ab  " and "cd" join as "  abcd" while the leading blanks stay.
  const auto entries = Compile(
      "# Court Walls screens\r\n\r\n=== 1 A\r\n  ab  \r\n# a comment\r\n\r\ncd\r\n=== 2 B\nx");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].text, "  abcd");
  EXPECT_EQ(entries[1].text, "x");
}

TEST(ScreenSource, HeaderNoteIsKeptForTools) {
  // The note is the text after '#' with its surrounding blanks trimmed.
  const auto parsed = slc::ParseSource({"s.src", "=== 25 MAIN MENU   # region 1,1-23,80\n"});
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].number, 25);
  EXPECT_EQ(parsed[0].name, "MAIN MENU");
  EXPECT_EQ(parsed[0].note, "region 1,1-23,80");
  // Line numbers count from 1.
  EXPECT_EQ(parsed[0].line, 1);
}

TEST(ScreenSource, EntriesMayComeFromSeveralFilesInAnyOrder) {
  // Entries are ordered by number whatever their file order, and the missing number 2 becomes an
  // empty slot.
  const auto entries = slc::CompileSource({{"b.src", "=== 3 C\nc\n"}, {"a.src", "=== 1 A\na\n"}});
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], (SlbEntry{"A", "a"}));
  EXPECT_EQ(entries[1], (SlbEntry{"", ""}));
  EXPECT_EQ(entries[2], (SlbEntry{"C", "c"}));
}

struct SpellingCase {
  std::string written;
  std::string bytes;
};

class TagSpellings : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(TagSpellings, CompileToTheSameBytes) {
  // Each spelling is prefixed with a header, so it compiles as the text of entry 1.
  EXPECT_EQ(Compile("=== 1\n" + GetParam().written)[0].text, GetParam().bytes);
}

// Short letter tags, colour names in any case, named synonyms, hex tags and code-page-437 glyphs
// typed for control bytes must each give the same bytes as their long forms.
INSTANTIATE_TEST_SUITE_P(ScreenSource, TagSpellings,
                         ::testing::Values(SpellingCase{"{F14}{fg 14}{FG Yellow}",
                                                        "\x1b"
                                                        "F\x0e\x1b"
                                                        "F\x0e\x1b"
                                                        "F\x0e"},
                                           SpellingCase{"{fg lightred}{fg brightred}",
                                                        "\x1b"
                                                        "F\x0c\x1b"
                                                        "F\x0c"},
                                           SpellingCase{"{fg black}{fg 0}", std::string("\x1b"
                                                                                        "F0\x1b"
                                                                                        "F\0",
                                                                                        6)},
                                           SpellingCase{"{fg gray}{fg darkgrey}",
                                                        "\x1b"
                                                        "F\x08\x1b"
                                                        "F\x08"},
                                           SpellingCase{"{B1}{bg blue}",
                                                        "\x1b"
                                                        "B\x01\x1b"
                                                        "B\x01"},
                                           SpellingCase{"{P 5,10}{at 5, 10}",
                                                        "\x1bP\x05\x0a\x1bP\x05\x0a"},
                                           SpellingCase{"{J3}{skip 3}", "\x1bJ\x03\x1bJ\x03"},
                                           SpellingCase{"{X1b}{esc}", "\x1b\x1b"},
                                           SpellingCase{"{nl}{cr}{lf}", "\r\n\r\n"},
                                           SpellingCase{"♪◙•◘○←", "\r\n\x07\x08\x09\x1b"}));

struct ErrorCase {
  const char* name;
  std::string source;
  std::string message;
};

class SourceErrors : public ::testing::TestWithParam<ErrorCase> {};

// Columns count characters, not bytes. In "{at 1,1}abc☃" the eleven characters before the snowman
// put it at column 12.
TEST_P(SourceErrors, NameTheFileLineColumnAndEntry) {
  try {
    Compile(GetParam().source);
    // Reached only when compiling throws nothing. Any exception other than SourceError leaves the
    // test uncaught.
    ADD_FAILURE() << "compiled";
  } catch (const slc::SourceError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ScreenSource, SourceErrors,
    ::testing::Values(
        ErrorCase{"NoCodePage437Form", "=== 1\n=== 2 SNOW\n{at 1,1}abc☃\n",
                  "s.src:3:12: entry 2: character U+2603 '☃' has no code-page-437 form"},
        ErrorCase{"NoCodePage437FormInAName", "=== 7 €uro\n",
                  "s.src:1:7: entry 7: character U+20AC '€' has no code-page-437 form"},
        ErrorCase{"WrittenTwice", "=== 1 A\n=== 1 B\n",
                  "s.src:2:1: entry 1: written twice (first at s.src:1)"},
        ErrorCase{"TextBeforeTheFirstHeader", "# fine\ntext\n",
                  "s.src:2:1: text before the first entry header (=== n name)"},
        ErrorCase{"UnknownColour", "=== 2\n{fg pink}\n",
                  "s.src:2:1: entry 2: {fg pink}: not a colour name or a number from 0 to 255"},
        ErrorCase{"ColourOutOfRange", "=== 2\nx{fg 256}\n",
                  "s.src:2:2: entry 2: {fg 256}: not a colour name or a number from 0 to 255"},
        ErrorCase{"LoneClosingBrace", "=== 2\nab}\n",
                  "s.src:2:3: entry 2: a lone } (write }} for the brace itself)"},
        ErrorCase{"UnclosedTag", "=== 2\nab{at 3\n",
                  "s.src:2:3: entry 2: tag not closed with } on this line"},
        ErrorCase{"PositionNeedsTwoNumbers", "=== 2\n{at 3}\n",
                  "s.src:2:1: entry 2: {at 3}: needs row,column, each from 0 to 255"},
        ErrorCase{"UnknownTag", "=== 2\n{blink}\n", "s.src:2:1: entry 2: {blink}: unknown tag"},
        ErrorCase{"TagTakesNoValue", "=== 2\n{nl 2}\n",
                  "s.src:2:1: entry 2: {nl 2}: takes no value"},
        ErrorCase{"HeaderWithoutNumber", "=== x\n",
                  "s.src:1:5: an entry header needs the entry number"},
        ErrorCase{"EntryZero", "=== 0\n", "s.src:1:5: entry numbers run from 1 to 32767"},
        ErrorCase{"EntryTooLarge", "=== 32768\n", "s.src:1:5: entry numbers run from 1 to 32767"},
        ErrorCase{"NumberRunsIntoName", "=== 3x\n",
                  "s.src:1:6: entry 3: a blank must follow the entry number"},
        ErrorCase{"NameTooLong", "=== 3 ABCDEFGHIJKLMNOPQRSTU\n",
                  "s.src:1:7: entry 3: an entry name has at most 20 characters"},
        ErrorCase{"RawTab", "=== 3\na\tb\n",
                  "s.src:2:2: entry 3: control character U+0009 in the text: write it as a tag "
                  "({x09})"},
        ErrorCase{"BrokenUtf8", "=== 3\nab\xff\n",
                  "s.src:2:3: entry 3: the text is not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The command line ---------------------------------------------------------------

class SlcCommand : public ::testing::Test {
 protected:
  // Runs cw_slc with `args`; output and messages are kept.
  int Run(const std::vector<std::string>& args) {
    // Both streams are emptied so each Run's output and messages are checked on their own.
    out.str("");
    err.str("");
    // The returned status is 0 on success, 1 for a file or source error, and 2 for a wrong command
    // line, as the tests below expect.
    return slc::RunSlc(args, out, err);
  }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }

  cwtest::TempDir dir;
  std::ostringstream out, err;
};

TEST_F(SlcCommand, CompilesAndDecompiles) {
  dir.Write("a.src", kSample);
  ASSERT_EQ(Run({"compile", "-o", Path("OUT.SLB"), Path("a.src")}), 0) << err.str();
  const std::string lib = dir.Read("OUT.SLB");
  // The library holds six entries, since the gap slots are written too.
  EXPECT_EQ(config::ParseLibrary(std::vector<uint8_t>(lib.begin(), lib.end())).size(), 6u);

  ASSERT_EQ(Run({"decompile", Path("OUT.SLB")}), 0) << err.str();
  EXPECT_EQ(out.str(), kSample);

  ASSERT_EQ(Run({"decompile", "-o", Path("back.src"), Path("OUT.SLB")}), 0) << err.str();
  EXPECT_EQ(dir.Read("back.src"), kSample);
}

TEST_F(SlcCommand, SourceErrorIsReportedAndNothingIsWritten) {
  dir.Write("bad.src", "=== 1\n☃\n");
  // The error message carries the full input path, and the output library is never created.
  EXPECT_EQ(Run({"compile", "-o", Path("OUT.SLB"), Path("bad.src")}), 1);
  EXPECT_EQ(err.str(),
            Path("bad.src") + ":2:1: entry 1: character U+2603 '☃' has no code-page-437 form\n");
  EXPECT_FALSE(std::filesystem::exists(Path("OUT.SLB")));
}

TEST_F(SlcCommand, DamagedLibraryIsReported) {
  dir.Write("BAD.SLB", std::string("\x1d\0\0\0\x09\0\0\0", 8) + std::string(20, ' ') + "abc");
  // A library whose entry claims text past the end of the file is refused with status 1.
  EXPECT_EQ(Run({"decompile", Path("BAD.SLB")}), 1);
  EXPECT_EQ(err.str(), Path("BAD.SLB") +
                           ": not a screen library: entry 1: text reaches past the end of the "
                           "file\n");
}

TEST_F(SlcCommand, MissingFileIsReported) {
  EXPECT_EQ(Run({"compile", "-o", Path("OUT.SLB"), Path("none.src")}), 1);
  EXPECT_NE(err.str().find("none.src"), std::string::npos);
}

TEST_F(SlcCommand, WrongCommandLineShowsTheUsage) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"build"}, {"compile"}, {"compile", "-o"}, {"decompile", "a", "b"}}) {
    // Each wrong command line exits with 2 and prints the usage text.
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err.str().find("usage: cw_slc"), std::string::npos);
  }
}

}  // namespace
