/*
 * Implements the watch wire format and the viewer's client calls. Socket names are built from a
 * prefix, an optional data-directory tag and a suffix, and parsed back the same way. LiveNodes
 * lists a directory, keeps the names that parse to a node, and asks each one through Connect and
 * AskStatus for a status line that ParseStatusLine reads. On the screen side, ScreenOf copies a
 * Console into a Screen, EncodeFrame writes only the rows that changed since a previous Screen,
 * and FrameReader buffers bytes across reads and applies whole frames to a Screen the caller
 * keeps.
 */
#include "platform/watch_protocol.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::watch {

namespace {

constexpr std::string_view kPrefix = "CWNODE";
constexpr std::string_view kSuffix = ".SCK";

// Replaces tabs and line ends, which would break the status line's fields.
std::string Field(const std::string& text) {
  // Text is cut to 80 bytes first, then tabs and line ends become blanks, so the field can never
  // split the line.
  std::string out = text.substr(0, 80);
  for (char& c : out) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

// Splits `line` at tabs.
std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // A count of npos takes the rest of the line. "a\t\tb" gives three parts, the middle one
    // empty, and a trailing tab gives a trailing empty part.
    parts.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

// A whole decimal number in `text`, or nothing.
std::optional<long long> Number(const std::string& text) {
  // At most 18 characters keeps n below 10^18, which is well inside long long, so the loop cannot
  // overflow. A lone "-" is caught at the check below.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long n = 0;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative) i = 1;
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + (text[i] - '0');
  }
  return negative ? -n : n;
}

}  // namespace

std::string SocketName(int node, const std::string& dataDirTag) {
  // SocketName(3, "1A2B3C4D") gives "CWNODE3.1A2B3C4D.SCK", and an empty tag gives "CWNODE3.SCK".
  std::string name = std::string(kPrefix) + std::to_string(node);
  if (!dataDirTag.empty()) name += "." + dataDirTag;
  return name + std::string(kSuffix);
}

std::string DataDirTag(const std::string& dataDir) {
  // FNV-1a: the same on every build, so the game and the viewer agree.
  uint32_t hash = 2166136261u;
  for (const unsigned char c : dataDir) {
    hash ^= c;
    hash *= 16777619u;
  }
  char text[9];
  // %08X zero-pads to eight upper-case hex digits, which with the terminator fill text[9].
  std::snprintf(text, sizeof text, "%08X", hash);
  return text;
}

std::optional<int> NodeOfSocketName(const std::string& name, const std::string& dataDirTag) {
  const std::string tail = (dataDirTag.empty() ? "" : "." + dataDirTag) + std::string(kSuffix);
  // The <= test demands at least one character between prefix and tail, so digits[0] below is in
  // range. A nonzero compare means a mismatch.
  if (name.size() <= kPrefix.size() + tail.size() || name.compare(0, kPrefix.size(), kPrefix) ||
      name.compare(name.size() - tail.size(), tail.size(), tail)) {
    return std::nullopt;
  }
  const std::string digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - tail.size());
  // One to four digits and no sign give nodes 1 to 9999. Leading zeros pass, so "CWNODE007.SCK" is
  // node 7, while "CWNODE0.SCK" fails the < 1 test.
  if (digits.size() > 4 || digits[0] == '-') return std::nullopt;
  const std::optional<long long> n = Number(digits);
  if (!n || *n < 1) return std::nullopt;
  return static_cast<int>(*n);
}

Screen ScreenOf(const Console& console) {
  Screen s;
  for (int r = 1; r <= kRows; ++r) {
    // Console rows and columns count from 1, and cells are stored from 0.
    for (int c = 1; c <= kCols; ++c) s.cells[r - 1][c - 1] = console.CellAt(r, c);
  }
  s.row = console.row();
  s.col = console.col();
  s.cursorVisible = console.cursorVisible();
  s.cursorBlock = console.cursorBlock();
  return s;
}

std::string EncodeFrame(const Screen& now, const Screen* before, unsigned bells) {
  std::string payload;
  payload.reserve(kMaxPayload);
  payload += static_cast<char>(std::clamp(now.row, 1, kRows));
  payload += static_cast<char>(std::clamp(now.col, 1, kCols));
  payload += static_cast<char>((now.cursorVisible ? 1 : 0) | (now.cursorBlock ? 2 : 0));
  payload += static_cast<char>(std::min(bells, 255u));
  // This placeholder at payload index 4 is overwritten once the loop has counted the rows it sent.
  payload += '\0';  // row count, set below
  int rows = 0;
  for (int r = 0; r < kRows; ++r) {
    // A row equal to the one in `before` is skipped, and with no `before` every row goes out. If
    // only row 3 changed, the payload is 5 + kRowBytes bytes, with a row count of 1 and row byte
    // 4.
    if (before && std::equal(std::begin(now.cells[r]), std::end(now.cells[r]),
                             std::begin(before->cells[r]))) {
      continue;
    }
    payload += static_cast<char>(r + 1);
    for (const Cell& cell : now.cells[r]) {
      payload += static_cast<char>(cell.ch);
      payload += static_cast<char>(cell.attr);
    }
    ++rows;
  }
  payload[4] = static_cast<char>(rows);
  std::string frame(1, kFrame);
  // The length is written low byte first, as FrameReader reads it back.
  frame += static_cast<char>(payload.size() & 0xFF);
  frame += static_cast<char>(payload.size() >> 8);
  return frame + payload;
}

bool FrameReader::Feed(std::string_view bytes, Screen& screen, unsigned& bells) {
  pending_.append(bytes);
  size_t at = 0;
  for (;;) {
    // `at` is the start of the next unread frame. With fewer than three header bytes, the reader
    // waits for the next Feed.
    if (pending_.size() - at < 3) break;
    if (pending_[at] != kFrame) return false;
    const size_t length = static_cast<uint8_t>(pending_[at + 1]) |
                          (static_cast<size_t>(static_cast<uint8_t>(pending_[at + 2])) << 8);
    // The length is checked before waiting for the payload. A false header fails at once and
    // cannot make the reader wait for more than one largest frame.
    if (length < 5 || length > kMaxPayload) return false;
    if (pending_.size() - at < 3 + length) break;
    const auto* p = reinterpret_cast<const uint8_t*>(pending_.data() + at + 3);
    const int rows = p[4];
    // The length must match the row count exactly, so every row read below lies inside the
    // payload.
    if (length != 5 + rows * kRowBytes || rows > kRows) return false;
    screen.row = std::clamp<int>(p[0], 1, kRows);
    screen.col = std::clamp<int>(p[1], 1, kCols);
    screen.cursorVisible = (p[2] & 1) != 0;
    screen.cursorBlock = (p[2] & 2) != 0;
    // Bells add to the caller's counter, which the caller clears once it has rung them.
    bells += p[3];
    for (int i = 0; i < rows; ++i) {
      const uint8_t* row = p + 5 + i * kRowBytes;
      if (row[0] < 1 || row[0] > kRows) return false;
      for (int c = 0; c < kCols; ++c)
        screen.cells[row[0] - 1][c] = Cell{row[1 + 2 * c], row[2 + 2 * c]};
    }
    at += 3 + length;
  }
  // Only whole frames are removed. A partial frame stays at the front for the next Feed.
  pending_.erase(0, at);
  return true;
}

std::string StatusLine(const NodeStatus& s) {
  // For example: "CWWATCH 1 NODE 2\tAnn\t45\tReading mail\t1700000000\n".
  return std::string(kReplyPrefix) + "NODE " + std::to_string(s.node) + "\t" + Field(s.name) +
         "\t" + std::to_string(s.minutesLeft) + "\t" + Field(s.activity) + "\t" +
         std::to_string(s.since) + "\n";
}

std::optional<NodeStatus> ParseStatusLine(std::string_view line) {
  const std::string head = std::string(kReplyPrefix) + "NODE ";
  // The size limit counts the trailing newline, which is stripped before splitting.
  if (line.size() > kMaxLine || line.substr(0, head.size()) != head) return std::nullopt;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const std::vector<std::string> parts = SplitTabs(line.substr(head.size()));
  // Exactly five fields are required. StatusLine has already turned tabs in the texts into blanks.
  if (parts.size() != 5) return std::nullopt;
  const auto node = Number(parts[0]), minutes = Number(parts[2]), since = Number(parts[4]);
  if (!node || !minutes || !since) return std::nullopt;
  return NodeStatus{static_cast<int>(*node), parts[1], static_cast<int>(*minutes), parts[3],
                    *since};
}

SocketPlace PlaceFor(const std::string& dataDir) {
  const char* shared = std::getenv("CRTWALLS_WATCH_DIR");
  // A non-empty CRTWALLS_WATCH_DIR holds the sockets of several data directories, which the tag
  // keeps apart.
  if (shared != nullptr && *shared != '\0') return {shared, DataDirTag(dataDir)};
  return {dataDir, ""};
}

int Connect(const std::string& dir, const std::string& name) {
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Going through the directory descriptor, only "/proc/self/fd/N/" and the short name must fit
  // sun_path, however long the directory's own path is.
  const std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
  if (path.size() >= sizeof addr.sun_path) {
    close(dirFd);
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int rc = fd < 0 ? -1 : connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // errno is saved before close(dirFd), which could overwrite it.
  const int saved = errno;
  close(dirFd);
  if (rc != 0) {
    if (fd >= 0) close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

std::optional<NodeStatus> AskStatus(const std::string& dir, const std::string& name,
                                    double seconds) {
  const int fd = Connect(dir, name);
  if (fd < 0) return std::nullopt;
  std::string line;
  if (send(fd, kListHello.data(), kListHello.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(kListHello.size())) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (line.size() < kMaxLine && line.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[kMaxLine];
      // A read may run past the newline, but only the first line is parsed.
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
  }
  // If the hello could not be sent whole, `line` stays empty and the result is nothing.
  close(fd);
  const size_t nl = line.find('\n');
  if (nl == std::string::npos) return std::nullopt;
  return ParseStatusLine(std::string_view(line).substr(0, nl + 1));
}

std::vector<NodeStatus> LiveNodes(const std::string& dataDir) {
  const SocketPlace place = PlaceFor(dataDir);
  std::vector<NodeStatus> nodes;
  DIR* dir = opendir(place.dir.c_str());
  if (dir == nullptr) return nodes;
  std::vector<std::string> names;
  // The names are collected and the directory is closed before any socket is asked.
  while (const dirent* entry = readdir(dir)) {
    if (NodeOfSocketName(entry->d_name, place.tag)) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    // Each socket gets up to two seconds. A stale one fails to connect or to answer and is left
    // out of the list.
    if (std::optional<NodeStatus> s = AskStatus(place.dir, name, 2.0)) nodes.push_back(*s);
  }
  std::sort(nodes.begin(), nodes.end(),
            [](const NodeStatus& a, const NodeStatus& b) { return a.node < b.node; });
  return nodes;
}

}  // namespace platform::watch
