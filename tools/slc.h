// The screen-library compiler's command line, as a function so it can be tested.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace slc {

// Runs one command: "compile [-o LIBRARY] SOURCE..." or "decompile [-o SOURCE] LIBRARY".
// Messages go to `err`; a decompiled source without -o goes to `out`. Returns the exit
// status: 0 done, 1 a file or source error, 2 a wrong command line.
int RunSlc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace slc
