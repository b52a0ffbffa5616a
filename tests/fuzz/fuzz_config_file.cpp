// The configuration file over any bytes. Properties: what the door writes back reads as
// the same entries and writes the same bytes again; the game settings stay in their ranges;
// a short file is refused with the input-past-end error and nothing else.
#include <cmath>
#include <cstdint>
#include <string>

#include "config/config_file.h"
#include "platform/errors.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The fourteen entries of a file, for comparing two reads.
std::string Entries(const config::ConfigFile& f) {
  std::string all;
  for (const std::string* e :
       {&f.BBSName, &f.SysopName, &f.MultiNode, &f.LogSetting, &f.BBSType, &f.DropFileName,
        &f.PlainBulletinPath, &f.AnsiBulletinPath, &f.CommentLine, &f.NodeVariable, &f.NodeTableDir,
        &f.HandsPerDay, &f.OtherDaysPerDay, &f.AheadFromDay}) {
    all += *e + '\0';
  }
  return all;
}

}  // namespace

// One configuration file, read as the door and the configuration program read it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const config::ConfigFile file = config::ConfigFile::Parse({data, size});
  cwfuzz::Check(file.LinesRead >= 0 && file.LinesRead <= config::kConfigLines, "lines read");

  const platform::Bytes written = file.Serialize();
  const config::ConfigFile reread = config::ConfigFile::Parse(written);
  cwfuzz::Check(reread.LinesRead == config::kConfigLines, "a written file has 14 lines");
  cwfuzz::Check(reread.Serialize() == written, "writing what was read back changes nothing");
  const config::ConfigFile clean = config::ConfigFile::Parse(reread.Serialize());
  cwfuzz::Check(Entries(clean) == Entries(reread), "entries survive a write and a read");

  const config::DoorConfig door = config::DoorValues(file);
  cwfuzz::Check(door.CommentLine.size() <= config::kCommentWidth, "comment cut to its width");
  try {
    const config::GameSettings s = config::ReadGameSettings(file);
    cwfuzz::Check(file.LinesRead == config::kConfigLines, "a short file is refused");
    cwfuzz::Check(s.HandsPerDay >= 1 && s.HandsPerDay <= 5, "hands per day 1 to 5");
    cwfuzz::Check(s.AheadFromDay >= 1 && s.AheadFromDay <= 31, "ahead-from day 1 to 31");
  } catch (const platform::RunError& e) {
    cwfuzz::Check(e.number() == platform::kInputPastEnd, "only input past end is raised");
    cwfuzz::Check(file.LinesRead < config::kConfigLines, "only a short file is refused");
  }
  return 0;
}
