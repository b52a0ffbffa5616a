// The last resort of every program: an exception that escapes main is reported, not an abort.
#include "platform/errors.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// Lets nothing past it: an exception from `body` leaves as it would leave main.
void Escaping(void (*body)()) noexcept {
  body();
}

// Runs `body` in a child process with the report installed; its exit status and stderr.
std::pair<int, std::string> InChild(void (*body)()) {
  int pipeFds[2];
  EXPECT_EQ(pipe(pipeFds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    platform::ReportUncaughtExceptions();
    Escaping(body);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string err;
  char buf[512];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
    err.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {status, err};
}

TEST(ReportUncaughtExceptions, AnEscapedExceptionEndsWithAReasonAndStatusOne) {
  const auto [status, err] = InChild([] {
    // The standard library's own error, as a file system call throws it.
    (void)std::filesystem::file_size("/nonexistent-for-sure/packet.cwl");
  });
  ASSERT_TRUE(WIFEXITED(status)) << "not an abort";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(err.find(": stopped\nReason: "), std::string::npos) << err;
  EXPECT_NE(err.find("packet.cwl"), std::string::npos) << err;
}

}  // namespace
