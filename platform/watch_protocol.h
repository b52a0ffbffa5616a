// The node watch: how a sysop's viewer and a caller's run talk over the run's watch socket.
// Version 1, every message bounded:
//   viewer -> run   one hello line, "CWWATCH 1 VIEW\n" (attach) or "CWWATCH 1 LIST\n" (status);
//                   after VIEW, keys: 0x01 b (plain key byte b) or 0x02 s (extended key, scan
//                   character s). Any other byte is garbage: dropped and counted.
//   run -> viewer   one reply line: "CWWATCH 1 OK <node>\n", "CWWATCH 1 NODE <node>\t<name>\t
//                   <minutes left>\t<activity>\t<since, seconds of the epoch>\n" (then closed),
//                   "CWWATCH 1 BUSY\n", "CWWATCH 1 DENIED\n" or "CWWATCH 1 BAD\n" (then closed);
//                   after OK, screen frames: 'F', payload length (2 bytes, little end first),
//                   payload = cursor row, cursor column, flags (1 cursor shown, 2 block cursor),
//                   bells rung since the last frame, row count, then per row its number and
//                   80 cells of character and attribute bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace platform::watch {

inline constexpr std::string_view kViewHello = "CWWATCH 1 VIEW\n";
inline constexpr std::string_view kListHello = "CWWATCH 1 LIST\n";
inline constexpr std::string_view kReplyPrefix = "CWWATCH 1 ";
inline constexpr size_t kMaxLine = 512;  // longest reply line
inline constexpr char kFrame = 'F';
inline constexpr uint8_t kKeyPlain = 1, kKeyExtended = 2;
inline constexpr size_t kRowBytes = 1 + 2 * kCols;
inline constexpr size_t kMaxPayload = 5 + kRows * kRowBytes;

// The socket's file name for `node`: CWNODE<n>.SCK in the data directory; in a shared watch
// directory a tag of the data directory's path keeps boards apart.
std::string SocketName(int node, const std::string& dataDirTag = "");
// The tag of a data directory in a shared watch directory (8 hex digits of its path's hash).
std::string DataDirTag(const std::string& dataDir);
// The node of a socket file name for this data directory's tag, or nothing for other names.
std::optional<int> NodeOfSocketName(const std::string& name, const std::string& dataDirTag = "");

// What the console looks like in one frame, as both sides keep it.
struct Screen {
  Cell cells[kRows][kCols]{};
  int row = 1, col = 1;
  bool cursorVisible = true, cursorBlock = false;
};

// Encodes the rows of `now` that differ from `before` (all rows when `before` is null) as one
// frame with `bells` new bells.
std::string EncodeFrame(const Screen& now, const Screen* before, unsigned bells);
// Takes the console's model as a frame screen.
Screen ScreenOf(const Console& console);

// Decodes frames from a byte stream that may end in the middle of one.
class FrameReader {
 public:
  // Adds bytes; false when the stream is not frames (the viewer gives up on it).
  bool Feed(std::string_view bytes, Screen& screen, unsigned& bells);

 private:
  std::string pending_;
};

// One live node as a listing shows it.
struct NodeStatus {
  int node = 0;
  std::string name;
  int minutesLeft = 0;
  std::string activity;
  long long since = 0;  // seconds of the epoch
};
// The status reply line for `s` (tabs and line ends in the texts become blanks).
std::string StatusLine(const NodeStatus& s);
// Parses a status reply line; nothing when it is not one.
std::optional<NodeStatus> ParseStatusLine(std::string_view line);

// Where the watch sockets of the data directory `dataDir` are: CRTWALLS_WATCH_DIR when set
// (with the tag of dataDir), else dataDir itself (no tag).
struct SocketPlace {
  std::string dir;
  std::string tag;
};
SocketPlace PlaceFor(const std::string& dataDir);

// Connects to the socket `name` in `dir` (reached through the directory's descriptor, so a
// long path still fits a socket address); -1 with errno set when nobody listens there.
int Connect(const std::string& dir, const std::string& name);
// Asks the run behind the socket `name` in `dir` for its status, waiting at most `seconds`.
std::optional<NodeStatus> AskStatus(const std::string& dir, const std::string& name,
                                    double seconds);
// The live nodes of the data directory `dataDir`, ordered by node; stale sockets are skipped.
std::vector<NodeStatus> LiveNodes(const std::string& dataDir);

}  // namespace platform::watch
