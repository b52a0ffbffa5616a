/*
 * Decides whether standard error can carry the sysop's reason by comparing it against every
 * descriptor that may reach the caller. IsTcpSocket rules out network sockets outright, and
 * SameFile compares files by device and inode. StderrMayTellSysop gathers the caller's descriptors
 * from the CallerLine and refuses if any matches.
 */
#include "vrl_lib/sysop_stderr.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vrl {

namespace {

// True when descriptors `a` and `b` are open on the same file (or socket, or terminal).
bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  // The device and inode pair identifies the open file, so a duplicated descriptor or a second
  // open of the same terminal compares equal.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

bool IsTcpSocket(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  int domain = 0, type = 0;
  socklen_t size = sizeof domain;
  if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) != 0) return false;
  size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) return false;
  return (domain == AF_INET || domain == AF_INET6) && type == SOCK_STREAM;
}

bool StderrMayTellSysop(int errFd, const CallerLine& line, const Door& d, bool localKnown) {
  struct stat err {};
  if (fstat(errFd, &err) != 0) return false;  // nowhere to say it
  if (IsTcpSocket(errFd)) return false;
  if (localKnown && d.LocalMode) return true;  // no caller
  std::vector<int> callers;
  // The connection's descriptor counts only when it reports a non-negative one.
  if (line.connection && line.connection->PollFd() >= 0) {
    callers.push_back(line.connection->PollFd());
  }
  // With no connection object yet, standard input and output are treated as possible caller lines,
  // so standard error redirected onto either is refused.
  if (!line.connection || line.OnStandardIo(d)) {
    callers.push_back(STDIN_FILENO);
    callers.push_back(STDOUT_FILENO);
  }
  for (const int fd : callers) {
    if (SameFile(fd, errFd)) return false;
  }
  return true;
}

}  // namespace vrl
