// Drop files of every kind: the line splitter and each kind's reader over any bytes.
// Properties: at most 60 whole lines that hold no line end and split again to themselves;
// a DOOR32.SYS the door accepts names a line and a descriptor; the cleaned player name is free of
// control characters and outer blanks, and stays the same when cleaned again.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_input.h"
#include "vrl_lib/drop_files.h"

namespace {

// The drop-file names a sysop configures, one per kind; a new kind is one more row.
const std::vector<std::string> kDropFileNames = {"CALLINFO.BBS", "SFDOORS.DAT",  "DOOR.SYS",
                                                 "CHAIN.TXT",    "DORINFO1.DEF", "DOOR32.SYS"};

// True when `text` holds a control character or blanks at either end.
bool Unclean(const std::string& text) {
  for (const char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 32 || b == 127) return true;
  }
  return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

}  // namespace

// One drop file: the first byte picks the kind, the second the alias switch.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  cwfuzz::FuzzInput in(data, size);
  const std::string& name = kDropFileNames[in.Byte() % kDropFileNames.size()];
  const bool useAlias = in.Byte() & 1;
  const std::string file = in.Rest();

  const std::vector<std::string> lines = vrl::DropFileLines(cwfuzz::AsBytes(file));
  cwfuzz::Check(lines.size() <= vrl::kDropFileLines, "at most 60 lines are kept");
  std::string again;
  for (const std::string& line : lines) {
    cwfuzz::Check(line.find_first_of("\r\n") == std::string::npos, "a line holds no line end");
    again += line + "\r\n";
  }
  cwfuzz::Check(vrl::DropFileLines(cwfuzz::AsBytes(again)) == lines, "lines split to themselves");

  const auto kind = vrl::DropFileKindOf(name);
  cwfuzz::Check(kind.has_value(), "every configured name has a kind");
  const vrl::DropFileFacts facts = vrl::ReadDropFile(*kind, lines, useAlias);
  const std::string clean = vrl::CleanUserName(facts.UserName);
  cwfuzz::Check(!Unclean(clean), "the cleaned name is clean");
  cwfuzz::Check(vrl::CleanUserName(clean) == clean, "cleaning twice changes nothing");
  if (facts.Local) cwfuzz::Check(facts.BaudText == "Local", "a local run says Local");
  if (*kind == vrl::DropFileKind::kDoor32 && !facts.Malformed && !facts.Local) {
    // A handed-over line the door will take: a kind and a descriptor that can be one.
    cwfuzz::Check(facts.Handed != vrl::HandedLine::kNone, "a handed line has a kind");
    cwfuzz::Check(facts.Handle >= 0, "a handed line has a descriptor");
  }
  if (*kind != vrl::DropFileKind::kDoor32) {
    cwfuzz::Check(facts.Handed == vrl::HandedLine::kNone, "only DOOR32.SYS hands a line over");
  }
  for (const std::string& line : lines) vrl::HexValue(line);
  return 0;
}
