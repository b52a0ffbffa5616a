// Lines wrapped around another line: TELNET on an inherited socket, UTF-8 for callers whose
// terminal speaks it. Each passes the door's bytes through one translation each way.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "serial/connection.h"

namespace serial {

// The line speaking TELNET (libtelnet) over `line`: offers WILL ECHO, WILL SUPPRESS-GO-AHEAD
// and WILL/DO BINARY at once; the door's bytes go out as binary data (0xFF doubled, nothing
// added after CR); negotiations from the caller are answered and never read as keys; CR NUL
// and CR LF read as one CR.
std::unique_ptr<Connection> WithTelnet(std::unique_ptr<Connection> line);

// The UTF-8 form of code-page-437 bytes as the door sends them: BEL, BS, LF, CR, ESC and
// printable ASCII unchanged (so ANSI sequences pass), every other byte as its glyph.
std::string Utf8Form(std::string_view cp437);

}  // namespace serial
