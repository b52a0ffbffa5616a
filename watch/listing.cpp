/*
 * Formats live node status as a sysop's table or a JSON array, and handles the viewer's side of a
 * watch connection. Both listings pass names through Utf8Name. Table also shows the start time as
 * a clock time via ClockTime, and Json escapes its text with JsonString. The remaining functions
 * parse the node argument and the hello reply, copy a received frame onto a console and encode a
 * local key for the run.
 */
#include "watch/listing.h"

#include <cstdio>
#include <ctime>

#include "platform/cp437.h"

namespace watchview {

namespace {

// The caller's name (code page 437, as the drop file gave it) in UTF-8.
std::string Utf8Name(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    // Control bytes and DEL become "?", so a name cannot move the cursor or break a table row.
    if (byte < 0x20 || byte == 0x7F) {
      out += '?';
    } else {
      // Bytes below 0x80 are ASCII and stand for themselves; higher bytes go through the code page
      // table.
      platform::AppendUtf8(out, byte < 0x80 ? byte : platform::Cp437ToUnicode(byte));
    }
  }
  return out;
}

// The local time of day "hh:mm" of `epoch`.
std::string ClockTime(long long epoch) {
  const std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  localtime_r(&t, &tm);
  // "hh:mm" and its terminator need six bytes.
  char text[8];
  std::strftime(text, sizeof text, "%H:%M", &tm);
  return text;
}

// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<uint8_t>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string Table(const std::vector<platform::watch::NodeStatus>& nodes) {
  if (nodes.empty()) return "No live runs.\n";
  std::string out = "Node  Caller                     Left  Doing          Since\n";
  for (const auto& n : nodes) {
    char line[160];
    const std::string name = Utf8Name(n.name);
    // snprintf cuts a line at 159 characters rather than overflowing the buffer.
    std::snprintf(line, sizeof line, "%4d  %-25s  %4d  %-13s  %s\n", n.node, name.c_str(),
                  n.minutesLeft, n.activity.c_str(), ClockTime(n.since).c_str());
    out += line;
  }
  return out;
}

std::string Json(const std::vector<platform::watch::NodeStatus>& nodes) {
  std::string out = "[";
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto& n = nodes[i];
    // For two nodes this yields "[\n {...},\n {...}\n]\n".
    out += i ? ",\n " : "\n ";
    out += "{\"node\": " + std::to_string(n.node) +
           ", \"caller\": " + JsonString(Utf8Name(n.name)) +
           ", \"minutesLeft\": " + std::to_string(n.minutesLeft) +
           ", \"activity\": " + JsonString(n.activity) + ", \"since\": " + std::to_string(n.since) +
           "}";
  }
  // An empty list gives "[]\n".
  return out + (nodes.empty() ? "]\n" : "\n]\n");
}

std::optional<int> NodeArgument(std::string_view text) {
  // At most four digits caps the value at 9999 and keeps n from overflowing. Leading zeros pass
  // ("0012" is 12), while "0" and "0000" fail the n < 1 check below.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

Reply ParseReply(std::string_view line) {
  const std::string_view prefix = platform::watch::kReplyPrefix;
  if (line.substr(0, prefix.size()) != prefix) return Reply::kUnknown;
  line.remove_prefix(prefix.size());
  // "OK " may carry more text. The other replies must match exactly, newline included, as
  // ReadReply keeps the newline.
  if (line.substr(0, 3) == "OK ") return Reply::kOk;
  if (line == "BUSY\n") return Reply::kBusy;
  if (line == "DENIED\n") return Reply::kDenied;
  if (line == "BAD\n") return Reply::kBad;
  return Reply::kUnknown;
}

void ShowOn(const platform::watch::Screen& screen, unsigned bells, platform::Console& console) {
  // Console rows and columns count from 1, the frame's cells from 0.
  for (int r = 1; r <= platform::kRows; ++r) {
    for (int c = 1; c <= platform::kCols; ++c) console.PutCell(r, c, screen.cells[r - 1][c - 1]);
  }
  for (unsigned i = 0; i < bells; ++i) console.Print("\a", false);
  console.Locate(screen.row, screen.col);
  console.ShowCursor(screen.cursorVisible);
  console.CursorBlock(screen.cursorBlock);
}

std::string KeyBytes(const std::string& key) {
  // A one-byte key goes after kKeyPlain. A two-byte key starting with NUL is extended, and only
  // its second byte follows kKeyExtended. Any other key gives "", so nothing is sent for it.
  if (key.size() == 1) return std::string(1, static_cast<char>(platform::watch::kKeyPlain)) + key;
  if (key.size() == 2 && key[0] == '\0') {
    return std::string(1, static_cast<char>(platform::watch::kKeyExtended)) + key[1];
  }
  return "";
}

}  // namespace watchview
