/*
 * Turns errno values into the classic error numbers, throws RunError with messages built from
 * them, and installs a terminate handler that prints the escaped exception's message and exits
 * with status 1 instead of aborting.
 */
#include "platform/errors.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace platform {

// Several errno values share one number: EAGAIN, EBUSY and EROFS all report 70 (permission
// denied).
int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EAGAIN:
    case EROFS:
    case EBUSY:
      return kPermissionDenied;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
      return kBadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kDeviceIo;
    default:
      // Keeps a number of its own, outside the classic ones: shows "Unexplainable Error".
      return 1000 + err;
  }
}

void ThrowErrno(int err, const std::string& what) {
  // The message is the caller's text, then ": " and the system's description of errno.
  throw RunError(ErrorNumberFromErrno(err), what + ": " + std::strerror(err));
}

namespace {

// The terminate handler: the escaped exception's words, then exit status 1.
[[noreturn]] void ReportAndExit() {
  std::string reason = "an unknown failure";
  try {
    // Rethrowing is the only way to reach what(); with no current exception, or one not derived
    // from std::exception, the default reason stays.
    if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "%s: stopped\nReason: %s\n", program_invocation_short_name, reason.c_str());
  std::fflush(stderr);
  // _exit skips atexit handlers and static destructors, so nothing else runs after the report.
  _exit(1);
}

}  // namespace

void ReportUncaughtExceptions() {
  // Takes effect only for exceptions that escape after this call.
  std::set_terminate(ReportAndExit);
}

}  // namespace platform
