// cw_setup: the sysop's configuration program. It runs on the sysop's own terminal only.
#include <cstdio>
#include <filesystem>
#include <string>

#include "config/setup_io.h"
#include "config/shipped_files.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/local_terminal.h"
#include "setup/config_form.h"

namespace {

// Writes the screen's text to standard output once the terminal is given back, so that the
// last words of the program (the closing screen, the missing-library message) stay in view.
void PrintFinalScreen(const platform::Console& console) {
  int last = platform::kRows;
  while (last > 0 && console.screen().RowText(last).find_first_not_of(' ') == std::string::npos) {
    --last;
  }
  std::string text;
  for (int r = 1; r <= last; ++r) {
    std::string row = console.screen().RowText(r);
    row.erase(row.find_last_not_of(' ') + 1);
    for (char b : row)
      platform::AppendUtf8(text, platform::Cp437ToUnicode(static_cast<uint8_t>(b)));
    text += '\n';
  }
  std::fputs(text.c_str(), stdout);
}

}  // namespace

int main() {
  platform::ReportUncaughtExceptions();
  std::unique_ptr<platform::LocalTerminal> terminal = platform::OpenCursesTerminal();
  if (!terminal) {
    std::puts("cw_setup: the configuration program runs only on the sysop's own terminal.");
    return 0;
  }
  platform::Console console;
  platform::SystemClock clock;
  const platform::Files files(std::filesystem::current_path(), config::InstalledDir());
  setup::SetupIo io{console, *terminal, clock, files};
  const setup::Ending ending = setup::RunSetup(io);
  terminal.reset();  // the terminal goes back to the shell
  if (ending == setup::Ending::kSaved || ending == setup::Ending::kNoLibrary) {
    PrintFinalScreen(console);
  }
  // The screen said the library is missing; the sysop's shell and the error file also learn
  // where it was looked for.
  if (ending == setup::Ending::kNoLibrary)
    config::ReportMissingLibrary(files, setup::kFileBase, clock);
  return 0;
}
