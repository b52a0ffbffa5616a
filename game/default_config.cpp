// cw_default_config: writes the configuration of a local single-node game into a data
// directory that has none, so a newcomer can play without running the set-up first.
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace {

// The configuration of a single node played at the console, with bulletins beside it.
config::ConfigFile LocalConfig(const std::string& sysop) {
  config::ConfigFile c;
  c.BBSName = "Local Play";
  c.SysopName = sysop;
  c.MultiNode = "N";
  c.LogSetting = "LOG";
  c.BBSType = "Court Walls";
  c.DropFileName = "DOOR.SYS";
  c.PlainBulletinPath = "CWBULL.ASC";
  c.AnsiBulletinPath = "CWBULL.ANS";
  c.CommentLine = "The same decks for every caller, all month long.";
  c.NodeVariable = "";
  c.NodeTableDir = "";
  c.HandsPerDay = "3";
  c.OtherDaysPerDay = "2";
  c.AheadFromDay = "25";
  return c;
}

}  // namespace

// Usage: cw_default_config DIRECTORY [SYSOP NAME]. A configuration already there is kept.
int main(int argc, char** argv) {
  platform::ReportUncaughtExceptions();
  if (argc < 2) {
    std::fputs("usage: cw_default_config DIRECTORY [SYSOP NAME]\n", stderr);
    return 2;
  }
  const platform::Files files{std::filesystem::path(argv[1])};
  const std::string name = config::ConfigFileName("CRTWALLS");
  if (files.Exists(name)) return 0;
  const std::string sysop = argc > 2 ? argv[2] : "Sysop";
  try {
    files.ReplaceWhole(name, LocalConfig(sysop).Serialize());
  } catch (const platform::RunError& e) {
    std::fprintf(stderr, "cw_default_config: %s\n", e.what());
    return 1;
  }
  return 0;
}
