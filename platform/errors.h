// Typed run-time errors carrying the classic error numbers the door reports.
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Classic run-time error numbers used by the door's error trap and reports.
enum ErrorNumber : int {
  kOverflow = 6,
  kDeviceIo = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kFileNotFound = 53,
  kBadFileName = 64,
  kPermissionDenied = 70,
  kPathNotFound = 76,
  kBadData = 255,  // raised by the door itself (unknown drop file, damaged record)
};

// A run-time error: every failure of a file, the connection or arithmetic becomes one of these
// and travels to the door's error trap.
class RunError : public std::runtime_error {
 public:
  RunError(int number, const std::string& what) : std::runtime_error(what), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// Maps an errno value from a failed system call to the classic error number.
int ErrorNumberFromErrno(int err);

// Throws the RunError for errno `err`, naming the operation and path in the message.
[[noreturn]] void ThrowErrno(int err, const std::string& what);

// Makes an exception that escapes `main` end the program with a report on standard error
// ("<program>: stopped" and a "Reason:" line) and exit status 1, never an abort.
void ReportUncaughtExceptions();

}  // namespace platform
