// Runs work in two real processes at once, as two nodes of a multi-node door would.
#pragma once

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>

#include "platform/errors.h"
#include "vrl_lib/door.h"

namespace cwtest {

// An error trap for a node under test: a file another process holds locked is tried again
// after a short pause (the real trap waits a second); any other error ends the work.
inline void RetryLockedFiles(vrl::Door& d) {
  d.hooks.errorTrap = [](const platform::RunError& e) {
    if (e.number() != platform::kPermissionDenied) throw e;
    const timespec pause{0, 200 * 1000};
    nanosleep(&pause, nullptr);
  };
}

// Forks one child per job; all start together once both exist. A child's exit status is 0
// when its job returned and 1 when it threw. Returns true when both children succeeded.
inline bool RunOnTwoNodes(const std::function<void()>& first, const std::function<void()>& second) {
  int gate[2];
  if (pipe(gate) != 0) return false;
  const std::function<void()>* jobs[2] = {&first, &second};
  pid_t children[2];
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    if (children[i] == 0) {
      close(gate[1]);
      char c;
      (void)!read(gate[0], &c, 1);  // returns at end of file, when the parent opens the gate
      int status = 0;
      try {
        (*jobs[i])();
      } catch (...) {
        status = 1;
      }
      _exit(status);
    }
  }
  close(gate[0]);
  close(gate[1]);
  bool ok = true;
  for (pid_t child : children) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
      ok = false;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ok = false;
    }
  }
  return ok;
}

}  // namespace cwtest
