// Screen libraries for tests: written into a door's data directory from entry texts.
#pragma once

#include <string>
#include <vector>

#include "config/screen_library.h"
#include "tests/support/test_door.h"

namespace cwtest {

// Writes a library holding `texts` as entries 1..n (named "E1", "E2", ...) to `name`.
void WriteLibrary(const TempDir& dir, const std::vector<std::string>& texts,
                  const std::string& name = "CRTWALLS.SLB");

// Sets the erase strings and a time window of `minutes` as start-up does, draws the
// status minutes once and forgets what was sent, so a test sees only its own bytes.
void StartInput(TestDoor& t, int minutes = 60);

}  // namespace cwtest
