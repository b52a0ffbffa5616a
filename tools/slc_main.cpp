// cw_slc: compiles the readable screen-library source into the .SLB file and back.
#include <iostream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tools/slc.h"

// Hands the command line to the compiler.
int main(int argc, char** argv) {
  platform::ReportUncaughtExceptions();
  std::vector<std::string> args(argv + 1, argv + argc);
  return slc::RunSlc(args, std::cout, std::cerr);
}
