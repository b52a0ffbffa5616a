#include "setup/config_form.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <filesystem>

#include "config/config_file.h"
#include "config/edit_field.h"
#include "config/node_table.h"
#include "platform/errors.h"
#include "setup/node_editor.h"

namespace setup {

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr int kMessageTicks = 54;  // about three seconds

// Screen-library entries of the form.
constexpr int kFormScreen = 56;
constexpr int kFirstHelp = 56;  // help for field n is 56 + n
constexpr int kNoBulletinDirPopUp = 55;
constexpr int kCreateTablePopUp = 71;
constexpr int kDorinfoNote = 72;
constexpr int kClosingScreen = 78;
constexpr int kUnusableDirPopUp = 79;
constexpr int kSavePrompt = 80;
constexpr int kWritingNotice = 81;

// The pop-up windows the form saves and puts back.
struct Area {
  int top, left, bottom, right;
};
constexpr Area kTablePopUpArea{13, 28, 17, 65};
constexpr Area kDorinfoArea{7, 41, 11, 77};

// One row of the BBS-type chooser.
struct BbsType {
  const char* name;
  const char* dropFile;
  const char* nodeVariable;  // nullptr: entry 10 stays as it is
};

// The BBS-type chooser, numbers 1 to 18.
constexpr BbsType kBbsTypes[18] = {
    {"Wildcat", "DOOR.SYS", "WCNODEID"},
    {"Wildcat", "CALLINFO.BBS", nullptr},
    {"PCBoard", "DOOR.SYS", "PCBNODE"},
    {"GAP", "DOOR.SYS", nullptr},
    {"Spitfire", "SFDOORS.DAT", nullptr},
    {"QuickBBS", "DORINFO1.DEF", nullptr},
    {"Remote Access", "DORINFO1.DEF", nullptr},
    {"RBBS", "DORINFO1.DEF", nullptr},
    {"T.A.G.", "DORINFO1.DEF", nullptr},
    {"WWIV", "CHAIN.TXT", nullptr},
    {"Telegard", "DOOR.SYS", nullptr},
    {"Synchronet", "DOOR.SYS", nullptr},
    {"TriBBS", "DOOR.SYS", nullptr},
    {"VBBS", "DOOR.SYS", nullptr},
    {"Ultra", "DOOR.SYS", nullptr},
    {"PowerBBS", "DOOR.SYS", nullptr},
    {"Powerboard", "DOOR.SYS", nullptr},
    {"Renegade", "DOOR.SYS", nullptr},
};

// The drop-file chooser, digits 1 to 6.
constexpr const char* kDropFiles[6] = {"DOOR.SYS",     "CALLINFO.BBS", "SFDOORS.DAT",
                                       "DORINFO1.DEF", "CHAIN.TXT",    "DOOR32.SYS"};

// The configuration file's name in the working directory.
std::string ConfigName() {
  return config::ConfigFileName(kFileBase);
}

// True for the keys after which a field's rule is applied.
bool IsRuleKey(const std::string& key) {
  return key == kEnter || key == kEsc || IsExtended(key, platform::scan::kUp) ||
         IsExtended(key, platform::scan::kDown);
}

// True for Y in either case.
bool IsYes(const std::string& key) {
  return key == "Y" || key == "y";
}
// True for N in either case.
bool IsNo(const std::string& key) {
  return key == "N" || key == "n";
}

// The lines of the file as the form reads them: whole, a Ctrl-Z at the end dropped.
std::vector<std::string> FormLines(std::span<const uint8_t> bytes) {
  std::vector<std::string> lines;
  for (std::string line : config::SplitLines(bytes)) {
    while (!line.empty() && line.back() == kCtrlZ) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The form as the sysop works it: the working copy, the screen and the keys.
class SetupForm {
 public:
  explicit SetupForm(SetupIo& io) : io_(io) {}
  // Shows the form, loads the file and edits until the program ends (by ProgramEnd).
  [[noreturn]] void Run();

 private:
  // Reads the configuration file, or says that a new one is being made.
  void Load();
  // Draws field n padded to its width in its rest colour.
  void DrawField(int n);
  // The rest colour of field n.
  static uint8_t RestAttr(int n) { return n == kNodeTableField ? kAttrRedField : kAttrField; }
  // Applies field n's rule after an edit ended with `key`; true when the form stays on n.
  bool ApplyRule(int n, const std::string& key);
  // Field 11's rule; true when the form stays on field 11.
  bool NodeTableRule(const std::string& key);
  // Tells the sysop when the bulletin path of field n names a directory that does not
  // exist (every caller's exit would fail); the value is kept as typed.
  void WarnOfMissingDirectory(int n);
  // A pop-up over the form: shows `entry` in the saved `area` and waits for a key that
  // `accept` takes, then puts the area back and returns that key.
  template <typename Accept>
  std::string PopUp(const Area& area, int entry, Accept accept);
  // The node-table directory cannot be used: says so and empties field 11.
  void RefuseDirectory();
  // Edits the table, or refuses the directory when the table cannot be opened or written.
  void EditTable(const std::string& dir);
  // The save prompt; returns only when the sysop goes back to the form with Esc.
  void SavePrompt();

  SetupIo& io_;
  Entries entries_;
};

void SetupForm::Run() {
  io_.console.ShowCursor(false);
  io_.ShowSetupScreen(kFormScreen, true);
  Load();
  int n = 1;
  for (;;) {
    io_.BlankHelpWindow();
    io_.ShowSetupScreen(kFirstHelp + n, false);
    const FormField& f = kFields[n - 1];
    // A field stops at its limit, so a long text never runs on over its own start.
    FieldEdit edit =
        EditField(io_, Fit(entries_[n - 1], f.Capacity()), f.row, kFieldColumn, f.capitals,
                  f.digitsOnly, RestAttr(n), kAttrEditing, FieldShape{f.width, true});
    entries_[n - 1] = edit.text;
    const std::string& key = edit.key;
    if (IsRuleKey(key) && ApplyRule(n, key)) continue;
    if (key == kEnter || IsExtended(key, platform::scan::kDown)) {
      n = n % kFormFields + 1;
    } else if (IsExtended(key, platform::scan::kUp)) {
      n = n == 1 ? kFormFields : n - 1;
    } else if (key == kEsc) {
      SavePrompt();
    }
  }
}

void SetupForm::Load() {
  const std::string name = ConfigName();
  bool exists = false;
  platform::Bytes bytes;
  try {
    exists = io_.files.Exists(name);
    if (exists) bytes = io_.files.ReadAll(name, platform::Lock::kNone);
  } catch (const platform::RunError&) {
    throw ProgramEnd{Ending::kFileFailure};
  }
  if (exists) {
    entries_ = ReadEntries(bytes);
    for (int n = 1; n <= kFormFields; ++n) {
      const std::string& e = entries_[n - 1];
      io_.PutText(kFields[n - 1].row, kFieldColumn, e.substr(0, kFields[n - 1].width), RestAttr(n));
    }
    return;
  }
  const std::string notice = " Configuration File Not Found, Editing New File ";
  io_.PutText(20, 16, notice, kAttrRedField);
  io_.WaitTicks(kMessageTicks);
  io_.PutText(20, 16, std::string(notice.size(), ' '), kAttrField);
}

void SetupForm::DrawField(int n) {
  const FormField& f = kFields[n - 1];
  io_.PutText(f.row, kFieldColumn, Fit(entries_[n - 1], f.width), RestAttr(n));
}

bool SetupForm::ApplyRule(int n, const std::string& key) {
  switch (n) {
    case 5:
      if (ChooseBbsType(entries_)) {
        DrawField(5);
        DrawField(6);
        DrawField(10);
      }
      return false;
    case 6:
      if (ChooseDropFile(entries_)) DrawField(6);
      if (IsDorinfo(entries_[5])) {
        PopUp(kDorinfoArea, kDorinfoNote, [](const std::string&) { return true; });
      }
      return false;
    case 7:
      if (SuggestAnsiPath(entries_)) DrawField(8);
      WarnOfMissingDirectory(7);
      return false;
    case 8:
      WarnOfMissingDirectory(8);
      return false;
    case kNodeTableField:
      return NodeTableRule(key);
    default:
      return false;
  }
}

bool SetupForm::NodeTableRule(const std::string& key) {
  const std::string dir = NodeTableDirectory(entries_[kNodeTableField - 1]);
  entries_[kNodeTableField - 1] = dir;
  DrawField(kNodeTableField);
  switch (LookForNodeTable(io_.files, dir)) {
    case TablePlace::kFound:
      if (key != kEnter) return false;
      EditTable(dir);
      return true;
    case TablePlace::kMissing: {
      const std::string answer = PopUp(kTablePopUpArea, kCreateTablePopUp,
                                       [](const std::string& k) { return IsYes(k) || IsNo(k); });
      if (IsNo(answer)) {
        // The sysop declined: the field is emptied and the key that ended it takes effect,
        // so there is a way out of the field without creating a table.
        entries_[kNodeTableField - 1].clear();
        DrawField(kNodeTableField);
        return false;
      }
      try {
        CreateNodeTable(io_, dir);
      } catch (const platform::RunError&) {
        RefuseDirectory();
        return true;
      }
      EditTable(dir);
      return true;
    }
    case TablePlace::kUnusable:
      RefuseDirectory();
      return true;
  }
  return true;
}

void SetupForm::WarnOfMissingDirectory(int n) {
  if (BulletinDirectoryExists(io_.files, entries_[n - 1])) return;
  PopUp(kTablePopUpArea, kNoBulletinDirPopUp, [](const std::string&) { return true; });
}

template <typename Accept>
std::string SetupForm::PopUp(const Area& area, int entry, Accept accept) {
  const SavedArea saved(io_.console, area.top, area.left, area.bottom, area.right);
  io_.ShowSetupScreen(entry, false);
  std::string key;
  do {
    key = io_.WaitKey();
  } while (!accept(key));
  saved.Restore(io_.console);
  return key;
}

void SetupForm::RefuseDirectory() {
  PopUp(kTablePopUpArea, kUnusableDirPopUp, [](const std::string&) { return true; });
  entries_[kNodeTableField - 1].clear();
}

void SetupForm::EditTable(const std::string& dir) {
  try {
    EditNodeTable(io_, config::NodeTablePath(dir), config::Trim(entries_[4]));
  } catch (const platform::RunError&) {
    RefuseDirectory();
  }
}

void SetupForm::SavePrompt() {
  io_.BlankHelpWindow();
  io_.ShowSetupScreen(kSavePrompt, false);
  io_.DiscardKeys();
  for (;;) {
    const std::string key = io_.WaitKey();
    if (IsYes(key)) {
      io_.BlankHelpWindow();
      io_.ShowSetupScreen(kWritingNotice, false);
      io_.terminal.Present(io_.console);
      try {
        io_.files.ReplaceWhole(ConfigName(), WriteEntries(entries_));
      } catch (const platform::RunError&) {
        throw ProgramEnd{Ending::kFileFailure};
      }
      io_.PutText(21, 27, "Configuration file written.", kAttrPlain);
      io_.WaitTicks(kMessageTicks);
      io_.ShowSetupScreen(kClosingScreen, true);
      throw ProgramEnd{Ending::kSaved};
    }
    if (IsNo(key)) {
      io_.ClearScreen();
      throw ProgramEnd{Ending::kLeftUnsaved};
    }
    if (key == kEsc) return;
  }
}

}  // namespace

std::string Fit(const std::string& text, int width) {
  std::string out = text.substr(0, static_cast<size_t>(width));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

Entries ReadEntries(std::span<const uint8_t> bytes) {
  std::vector<std::string> lines = FormLines(bytes);
  lines.resize(kFormFields);
  Entries e;
  for (int i = 0; i < kFormFields; ++i) e[i] = lines[i];
  const std::string old7 = config::Upper(config::Trim(lines[6]));
  if (old7 == "LOG" || old7 == "NOLOG") {
    // The earlier layout, by its old line numbers (lines 1 and 6 are no longer used).
    e = {lines[2], lines[3],  lines[1], lines[6], lines[9],  lines[4],  lines[7],
         lines[8], lines[10], "",       "",       lines[11], lines[12], lines[13]};
  }
  e[3] = config::Upper(config::Trim(e[3])) == "LOG" ? "Y" : "N";
  return e;
}

platform::Bytes WriteEntries(const Entries& entries) {
  Entries e;
  for (int i = 0; i < kFormFields; ++i) e[i] = config::Trim(entries[i]);
  config::ConfigFile file;
  file.BBSName = e[0];
  file.SysopName = e[1];
  file.MultiNode = e[2];
  file.LogSetting = e[3] == "Y" ? "LOG" : "NOLOG";
  file.BBSType = e[4];
  file.DropFileName = e[5];
  file.PlainBulletinPath = e[6];
  file.AnsiBulletinPath = e[7];
  file.CommentLine = e[8];
  file.NodeVariable = e[9];
  file.NodeTableDir = e[10];
  file.HandsPerDay = e[11];
  file.OtherDaysPerDay = e[12];
  file.AheadFromDay = e[13];
  return file.Serialize();
}

bool ChooseBbsType(Entries& entries) {
  const double number = config::NumericValue(config::Trim(entries[4]));
  if (number < 1 || number > 18 || number != std::floor(number)) return false;
  const BbsType& type = kBbsTypes[static_cast<int>(number) - 1];
  entries[4] = type.name;
  entries[5] = type.dropFile;
  if (type.nodeVariable != nullptr) entries[9] = type.nodeVariable;
  return true;
}

bool ChooseDropFile(Entries& entries) {
  const std::string& e = entries[5];
  if (e.empty() || e[0] < '1' || e[0] > '6') return false;
  entries[5] = kDropFiles[e[0] - '1'];
  return true;
}

bool IsDorinfo(const std::string& dropFileName) {
  return dropFileName.starts_with("DORINFO");
}

bool SuggestAnsiPath(Entries& entries) {
  if (!config::Trim(entries[7]).empty()) return false;
  const std::string plain = config::Trim(entries[6]);
  const size_t nameStart = plain.find_last_of("\\/:");
  const size_t dot = plain.rfind('.');
  if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart)) {
    return false;
  }
  entries[7] = plain.substr(0, dot + 1);
  return true;
}

bool BulletinDirectoryExists(const platform::Files& files, const std::string& entry) {
  const std::string path = config::Trim(entry);
  if (path.empty()) return true;  // no bulletin: nothing is written
  try {
    const std::filesystem::path dir = files.Resolve(path).parent_path();
    std::error_code error;
    return dir.empty() || std::filesystem::is_directory(dir, error);
  } catch (const platform::RunError&) {
    return false;  // not a name the door could open
  }
}

std::string NodeTableDirectory(const std::string& entry) {
  std::string dir = config::Trim(entry);
  const size_t table = dir.find(config::kNodeTableName);
  if (table != std::string::npos) dir.erase(table);
  return config::CloseDirectory(dir);
}

TablePlace LookForNodeTable(const platform::Files& files, const std::string& dir) {
  try {
    struct stat st {};
    const std::filesystem::path where = files.Resolve(dir);
    if (stat(where.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return TablePlace::kUnusable;
    const std::filesystem::path table = files.Resolve(config::NodeTablePath(dir));
    if (stat(table.c_str(), &st) != 0) {
      return errno == ENOENT ? TablePlace::kMissing : TablePlace::kUnusable;
    }
    return S_ISREG(st.st_mode) ? TablePlace::kFound : TablePlace::kUnusable;
  } catch (const platform::RunError&) {
    return TablePlace::kUnusable;
  }
}

Ending RunSetup(SetupIo& io) {
  try {
    SetupForm(io).Run();
  } catch (const ProgramEnd& end) {
    if (end.how == Ending::kTerminalLost) return end.how;  // nowhere to draw
    io.console.ShowCursor(false);
    io.terminal.Present(io.console);
    return end.how;
  }
}

}  // namespace setup
