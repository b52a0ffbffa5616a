#include "tools/slc.h"

#include <fstream>
#include <sstream>

#include "config/screen_library.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tools/screen_source.h"

namespace slc {

namespace {

constexpr const char* kUsage =
    "usage: cw_slc compile [-o LIBRARY] SOURCE...   readable sources to a library\n"
    "                                               (default CRTWALLS.SLB)\n"
    "       cw_slc decompile [-o SOURCE] LIBRARY    a library back to its readable source\n"
    "                                               (default: standard output)\n";

// Reads a whole source file; throws RunError 53 when it cannot be read.
std::string ReadText(const std::string& path) {
  // Binary mode passes CR bytes through unchanged, and the parser strips them itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw platform::RunError(platform::kFileNotFound, "cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a file whole, replacing an old one so that no reader sees half of it.
void WriteWhole(const std::string& path, const std::string& bytes) {
  platform::Files files;
  files.ReplaceWhole(path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

int RunSlc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty() || (args[0] != "compile" && args[0] != "decompile")) {
    err << kUsage;
    return 2;
  }
  const bool compile = args[0] == "compile";
  std::string output;
  std::vector<std::string> inputs;
  // -o may appear anywhere and a later one wins; every other argument is an input.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) {
        err << kUsage;
        return 2;
      }
      output = args[++i];
    } else {
      inputs.push_back(args[i]);
    }
  }
  if (inputs.empty() || (!compile && inputs.size() != 1)) {
    err << kUsage;
    return 2;
  }

  try {
    if (compile) {
      std::vector<SourceFile> sources;
      for (const std::string& path : inputs) sources.push_back({path, ReadText(path)});
      const std::vector<config::SlbEntry> entries = CompileSource(sources);
      const std::vector<uint8_t> bytes = config::BuildLibrary(entries);
      WriteWhole(output.empty() ? "CRTWALLS.SLB" : output, std::string(bytes.begin(), bytes.end()));
      return 0;
    }
    platform::Files files;
    const platform::Bytes bytes = files.ReadAll(inputs[0], platform::Lock::kShared);
    const std::string source = DecompileEntries(config::ParseLibrary(bytes));
    if (output.empty()) {
      out << source;
    } else {
      WriteWhole(output, source);
    }
    return 0;
  } catch (const SourceError& e) {
    err << e.what() << '\n';
  } catch (const config::SlbFormatError& e) {
    err << inputs[0] << ": not a screen library: " << e.what() << '\n';
  } catch (const platform::RunError& e) {
    err << "cw_slc: " << e.what() << '\n';
  } catch (const std::invalid_argument& e) {
    err << "cw_slc: " << e.what() << '\n';
  }
  return 1;
}

}  // namespace slc
