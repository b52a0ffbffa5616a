/*
 * Backs the test-door helpers: a caller screen fed through an ANSI interpreter, a queue of
 * scripted local keys, a temporary directory that removes itself, and a door wired to seams that
 * are its own fields. Those fields must stay declared before door.
 */
#include "tests/support/test_door.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cwtest {

namespace {
// Removes blanks at the end of a row.
std::string RTrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
}  // namespace

std::string CallerScreen::Row(int row) const {
  return RTrim(screen_.RowText(row));
}

std::string CallerScreen::Text(int row, int col, int len) const {
  // Columns count from 1, and substr cuts a len that runs past the row's end short. A col beyond
  // the row makes substr throw std::out_of_range.
  return screen_.RowText(row).substr(col - 1, len);
}

std::string ScriptedTerminal::ReadKey() {
  // An empty queue reads as no key waiting.
  if (keys_.empty()) return "";
  std::string k = keys_.front();
  keys_.pop_front();
  return k;
}

void ScriptedTerminal::Type(const std::string& keys) {
  for (char c : keys) keys_.push_back(std::string(1, c));
}

void ScriptedTerminal::Press(char scanChar) {
  keys_.push_back(platform::ExtendedKey(scanChar));
}

std::string ConsoleRow(const platform::Console& console, int row) {
  return RTrim(console.screen().RowText(row));
}

std::string ConsoleText(const platform::Console& console, int row, int col, int len) {
  return console.screen().RowText(row).substr(col - 1, len);
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "cwtest-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so the path is taken from tmpl only after it succeeds.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TestDoor::TestDoor() : files(dir.path()), door(vrl::DoorSeams{clock, console, local, files}) {
  door.GameTitle = "Court Walls";
  door.FileBase = "CRTWALLS";
  door.ProgramPrefix = "CW";
  door.GameVersion = "1.4\xAB A";
  door.UserName = "TEST CALLER";
  door.comm = &line;
  door.CommOpen = true;
  door.LocalMode = false;
  door.BaudText = "38400";
  console.SetWindow(1, 23);
}

std::string TestDoor::Sent() {
  // TakeSent drains the line, so each byte reaches the caller screen once.
  std::string s = line.TakeSent();
  caller.Feed(s);
  return s;
}

void TestDoor::MakeLocal() {
  door.LocalMode = true;
  door.CommOpen = false;
  door.comm = nullptr;
  door.BaudText = "Local";
}

}  // namespace cwtest
