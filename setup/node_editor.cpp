#include "setup/node_editor.h"

#include <cstdio>

#include "config/config_file.h"
#include "config/edit_field.h"
#include "platform/errors.h"
#include "setup/config_form.h"

namespace setup {

namespace {

constexpr char kVerticalLine = '\xB3';  // code page 437: a thin vertical line
constexpr int kListLines = kListBottom - kListTop + 1;

// Screen-library entries of the editor.
constexpr int kEditorFrame = 73;
constexpr int kListHelp = 74;
constexpr int kFirstFieldHelp = 75;  // Port, Irq and DropDir: 75, 76, 77

// The record's fields are as wide as their bytes in the table: each stops at its limit.
constexpr FieldShape kStopAtLimit{0, true};

// The part of the screen the editor covers and puts back.
constexpr int kFrameTop = 3, kFrameLeft = 8, kFrameBottom = 19, kFrameRight = 73;

// The editor over one open table.
class NodeTableEditor {
 public:
  NodeTableEditor(SetupIo& io, const std::string& path, const std::string& bbsType)
      : io_(io),
        table_(io.files, path, config::kNodeRecordSize, platform::RecordFile::Mode::kReadWrite,
               platform::Lock::kNone),
        bbsType_(bbsType) {}

  // The list's key loop, until Esc.
  void Run();

 private:
  // Reads record n from the table (blank fields beyond its end).
  config::NodeRecord Read(int n) const { return config::NodeRecord::Decode(table_.Read(n)); }
  // Draws record n's line on `row` in `attr`.
  void DrawLine(int n, const config::NodeRecord& r, int row, uint8_t attr) {
    io_.PutText(row, kListLeft, NodeListLine(n, r), attr);
  }
  // Draws ten records from `first` on the list's rows in light grey.
  void DrawPage(int first);
  // Makes record n current, shown highlighted on `row`.
  void MakeCurrent(int n, int row);
  // Moves the highlight one record up (-1) or down (+1), scrolling the list at its edge.
  void Step(int direction);
  // Blanks the help window and shows help `entry` in it.
  void Help(int entry);
  // Edits the current record's three fields, then writes it.
  void EditRecord();

  SetupIo& io_;
  platform::RecordFile table_;
  std::string bbsType_;
  int current_ = 1;  // record number, 1 to 250
  int row_ = kListTop;
  config::NodeRecord record_;  // the current record as last read or edited
};

void NodeTableEditor::Run() {
  DrawPage(1);
  MakeCurrent(1, kListTop);
  for (;;) {
    io_.DiscardKeys();
    const std::string key = io_.WaitKey();
    if (IsExtended(key, platform::scan::kUp)) {
      if (current_ > 1) Step(-1);
    } else if (IsExtended(key, platform::scan::kDown)) {
      if (current_ < config::kNodeTableRecords) Step(+1);
    } else if (IsExtended(key, platform::scan::kHome)) {
      if (current_ != 1) {
        DrawPage(1);
        MakeCurrent(1, kListTop);
      }
    } else if (IsExtended(key, platform::scan::kEnd)) {
      if (current_ != config::kNodeTableRecords) {
        DrawPage(config::kNodeTableRecords - kListLines + 1);
        MakeCurrent(config::kNodeTableRecords, kListBottom);
      }
    } else if (key == kEnter || IsExtended(key, platform::scan::kIns)) {
      EditRecord();
      DrawLine(current_, record_, row_, kAttrRedField);
      Help(kListHelp);
    } else if (key == kEsc) {
      table_.Close();
      return;
    }
  }
}

void NodeTableEditor::DrawPage(int first) {
  for (int i = 0; i < kListLines; ++i)
    DrawLine(first + i, Read(first + i), kListTop + i, kAttrPlain);
}

void NodeTableEditor::MakeCurrent(int n, int row) {
  current_ = n;
  row_ = row;
  record_ = Read(n);
  DrawLine(current_, record_, row_, kAttrRedField);
}

void NodeTableEditor::Step(int direction) {
  DrawLine(current_, record_, row_, kAttrPlain);
  int row = row_ + direction;
  if (row < kListTop || row > kListBottom) {
    // At the list's edge the list moves by one line and the new record takes the edge row.
    io_.console.ScrollRect(kListTop, kListLeft, kListBottom, kListRight, direction, kAttrPlain);
    row = row_;
  }
  MakeCurrent(current_ + direction, row);
}

void NodeTableEditor::Help(int entry) {
  io_.BlankHelpWindow();
  io_.ShowSetupScreen(entry, false);
}

void NodeTableEditor::EditRecord() {
  DrawLine(current_, record_, row_, kAttrPlain);
  int field = 1;
  for (;;) {
    Help(kFirstFieldHelp + field - 1);
    FieldEdit edit;
    switch (field) {
      case 1:
        edit = EditField(io_, record_.Port, row_, kPortColumn, true, false, kAttrPlain,
                         kAttrEditing, kStopAtLimit);
        record_.Port = edit.text;
        break;
      case 2:
        edit = EditField(io_, record_.Irq, row_, kIrqColumn, true, true, kAttrPlain, kAttrEditing,
                         kStopAtLimit);
        record_.Irq = edit.text;
        break;
      default: {
        if (config::Trim(record_.DropDir).empty()) {
          record_.DropDir = Fit(DefaultDropDir(bbsType_, current_), config::kDropDirWidth);
        }
        edit = EditField(io_, record_.DropDir, row_, kDropDirColumn, true, false, kAttrPlain,
                         kAttrEditing, kStopAtLimit);
        const std::string dir = config::CloseDirectory(config::Trim(config::Upper(edit.text)));
        record_.DropDir = Fit(dir, config::kDropDirWidth);
        io_.PutText(row_, kDropDirColumn, record_.DropDir, kAttrPlain);
        break;
      }
    }
    const std::string& key = edit.key;
    if (key == kEnter || IsExtended(key, platform::scan::kRight)) {
      field = field % 3 + 1;
    } else if (key == kEsc || IsExtended(key, platform::scan::kUp) ||
               IsExtended(key, platform::scan::kDown)) {
      break;
    }
  }
  table_.Write(current_, record_.Encode());
}

}  // namespace

void CreateNodeTable(SetupIo& io, const std::string& directory) {
  io.files.ReplaceWhole(config::NodeTablePath(directory), config::NewNodeTable());
}

void EditNodeTable(SetupIo& io, const std::string& path, const std::string& bbsType) {
  const SavedArea saved(io.console, kFrameTop, kFrameLeft, kFrameBottom, kFrameRight);
  io.ShowSetupScreen(kEditorFrame, false);
  io.BlankHelpWindow();
  io.ShowSetupScreen(kListHelp, false);
  try {
    NodeTableEditor editor(io, path, bbsType);
    editor.Run();
  } catch (const platform::RunError&) {
    saved.Restore(io.console);
    throw;
  }
  saved.Restore(io.console);
}

std::string DefaultDropDir(const std::string& bbsType, int node) {
  const std::string n = std::to_string(node);
  if (bbsType == "Wildcat") return "C:\\WC30\\WCWORK\\NODE" + n + "\\";
  if (bbsType == "PCBoard") return "C:\\PCB\\NODE" + n + "\\";
  return "";
}

std::string NodeListLine(int node, const config::NodeRecord& record) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", node);
  std::string line = "  ";
  line += number;
  line += " ";
  line += kVerticalLine;
  line += " " + Fit(record.Port, config::kPortWidth) + " ";
  line += kVerticalLine;
  line += "  " + Fit(record.Irq, config::kIrqWidth) + " ";
  line += kVerticalLine;
  line += " " + Fit(record.DropDir, config::kDropDirWidth) + " ";
  return line;
}

}  // namespace setup
