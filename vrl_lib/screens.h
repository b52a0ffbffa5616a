// The screen library: numbered screens with colour, cursor and macro codes.
#pragma once

#include <string>

#include "vrl_lib/door.h"

namespace vrl {

// Shows screen-library entry `entry` on both screens, clearing first when asked;
// `extension` names the library file's extension ("" or blanks: "SLB").
void ShowScreen(Door& d, int entry, bool clearFirst, const std::string& extension = "");

// The text a macro field (the bytes from one "@" to the next, both included) stands for,
// already fitted to the field's width ("ADJ" fields take the width of their number).
// A field naming no known word shows blanks of its width.
std::string MacroFieldText(const Door& d, const std::string& field);

// Lets the output layer show library screens (the carrier-lost notice, entry 21): installs
// the door's showScreen hook. Called once at start-up.
void UseScreenLibrary(Door& d);

}  // namespace vrl
