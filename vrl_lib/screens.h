// The screen library: numbered screens with colour, cursor and macro codes.
#pragma once

#include <string>

#include "vrl_lib/door.h"

namespace vrl {

// Shows screen-library entry `entry` on both screens, clearing first when asked;
// `extension` names the library file's extension ("" or blanks: "SLB").
void ShowScreen(Door& d, int entry, bool clearFirst, const std::string& extension = "");

}  // namespace vrl
