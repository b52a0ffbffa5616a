// cw_watch's pure parts: the node listing as a table and as JSON, the node argument, and the
// viewer's side of a watch connection (hello reply, frames onto a console, keys to bytes).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/watch_protocol.h"

namespace watchview {

// The detach key: Ctrl-] (the game never reads it; telnet users know it).
inline constexpr char kDetachKey = '\x1d';
inline constexpr const char* kDetachHelp = "cw_watch: Ctrl-] detaches (the caller plays on)";

// The listing for a sysop: a header and one line per node; "No live runs." when none.
std::string Table(const std::vector<platform::watch::NodeStatus>& nodes);
// The listing for scripts: a JSON array of objects.
std::string Json(const std::vector<platform::watch::NodeStatus>& nodes);
// A node number from the command line (1-9999), or nothing.
std::optional<int> NodeArgument(std::string_view text);

// What the run said to a viewer's hello.
enum class Reply { kOk, kBusy, kDenied, kBad, kUnknown };
Reply ParseReply(std::string_view line);

// Puts a frame screen onto `console` (cells, cursor) and rings `bells` bells there.
void ShowOn(const platform::watch::Screen& screen, unsigned bells, platform::Console& console);
// The bytes that carry one local key (one byte, or the zero-and-scan form) to the run.
std::string KeyBytes(const std::string& key);

}  // namespace watchview
