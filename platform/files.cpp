#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/errors.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Lower-cases ASCII letters only: DOS names are compared without regard to case.
char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when two names differ at most in the case of ASCII letters.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// True when something (even a dangling symbolic link) has this exact name.
bool NameExists(const fs::path& p) {
  struct stat st {};
  return lstat(p.c_str(), &st) == 0;
}

// The entry of directory `dir` named `name` in another case, or "" when there is none.
// Several candidates: the first in byte order, so the choice does not depend on the
// directory's order.
std::string FindIgnoringCase(const fs::path& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return "";
  std::string found;
  while (const dirent* entry = readdir(d)) {
    const std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (SameNameIgnoringCase(candidate, name) && (found.empty() || candidate < found)) {
      found = candidate;
    }
  }
  closedir(d);
  return found;
}

// True when `p` is an existing directory (following links).
bool IsDirectory(const fs::path& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The classic error number for a failed call on `p`: a missing file is 53 when its
// directory exists and 76 when the directory itself is missing.
int FileErrorNumber(int err, const fs::path& p) {
  if (err == ENOENT) {
    const fs::path dir = p.parent_path();
    return (dir.empty() || IsDirectory(dir)) ? kFileNotFound : kPathNotFound;
  }
  return ErrorNumberFromErrno(err);
}

// Throws the RunError for a failed `op` on file `p`.
[[noreturn]] void ThrowFileError(int err, const std::string& op, const fs::path& p) {
  throw RunError(FileErrorNumber(err, p), op + " " + p.string() + ": " + std::strerror(err));
}

// Takes `lock` on the just-opened `fd` and gives it back; a refused lock closes it first.
int LockedOrClosed(int fd, Lock lock, const fs::path& p) {
  try {
    LockFd(fd, lock, p.string());
  } catch (...) {
    close(fd);
    throw;
  }
  return fd;
}

// Opens `p` with `flags` (O_CLOEXEC added) and takes `lock`; returns -1 with errno set
// when the open fails, throws error 70 when the lock is refused. An exclusive lock needs
// write access: a file that may only be read then gets the shared lock, which still keeps
// every writer out.
int OpenLocked(const fs::path& p, int flags, Lock lock) {
  flags |= O_CLOEXEC;
  const bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
  if (lock == Lock::kExclusive && readOnly) {
    int fd = open(p.c_str(), (flags & ~O_ACCMODE) | O_RDWR, 0666);
    if (fd >= 0) return LockedOrClosed(fd, lock, p);
    if (errno != EACCES && errno != EPERM && errno != EROFS && errno != ETXTBSY) return -1;
    lock = Lock::kShared;
  }
  int fd = open(p.c_str(), flags, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return -1;
  }
  return LockedOrClosed(fd, lock, p);
}

// Writes all of `data` at the descriptor's position; returns false with errno set on failure.
bool WriteAll(int fd, std::span<const uint8_t> data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Closes `fd`, throwing the file error when the close reports one (a delayed write error).
void CloseChecked(int fd, const fs::path& p) {
  if (close(fd) != 0 && errno != EINTR) ThrowFileError(errno, "close", p);
}

// Follows a chain of symbolic links to the path the last one names (which may not exist).
fs::path FinalTarget(fs::path p) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n < 0) ThrowFileError(errno, "readlink", p);
    link.resize(static_cast<size_t>(n));
    const fs::path next(link);
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  ThrowFileError(ELOOP, "resolve", p);
}

// A temporary name beside `target` that no other writer picks at the same time.
fs::path TemporaryName(const fs::path& target, int attempt) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  return target.parent_path() /
         ("." + target.filename().string() + "." + std::to_string(getpid()) + "." +
          std::to_string(ts.tv_nsec) + "." + std::to_string(attempt) + ".tmp");
}

// Takes a whole-file lock of `type` (F_WRLCK or F_RDLCK) on `fd` if no other holder's lock
// stands in its way; false when refused.
bool TryLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  fl.l_pid = 0;
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Takes the exclusive lock on `fd` if no other holder has it; false when refused.
bool TryLockExclusive(int fd) {
  return TryLock(fd, F_WRLCK);
}

// Takes a read lock on `fd` unless a writer holds the exclusive lock; false when refused.
bool TryLockShared(int fd) {
  return TryLock(fd, F_RDLCK);
}

// A new file under a temporary name beside its target, held with an exclusive lock from
// the moment it is there until it is renamed or discarded: a leftover whose lock can be
// taken belongs to a writer that is gone.
struct Temporary {
  fs::path name;
  int fd = -1;

  // Removes the file and lets go of it.
  void Discard() {
    unlink(name.c_str());
    close(fd);
    fd = -1;
  }
  // Renames the written file over `target`, then lets go of it; the errno of a failed
  // rename (the file is then removed).
  int RenameOver(const fs::path& target) {
    if (rename(name.c_str(), target.c_str()) != 0) {
      const int err = errno;
      Discard();
      return err;
    }
    close(fd);  // the contents are synced: a late close error loses nothing
    fd = -1;
    // The rename itself is made lasting by syncing the directory; a failure here loses
    // nothing a reader could see.
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      (void)fsync(dirFd);
      close(dirFd);
    }
    return 0;
  }
};

// Creates and locks a temporary beside `target`; nothing with the errno when the directory
// refuses it. A file removed as a leftover between its creation and its lock is given up
// for another name.
std::optional<Temporary> TryCreateTemporary(const fs::path& target, int* error = nullptr) {
  for (int attempt = 0; attempt <= 100; ++attempt) {
    Temporary temp{TemporaryName(target, attempt), -1};
    temp.fd = open(temp.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (temp.fd < 0) {
      if (errno == EEXIST) continue;
      if (error != nullptr) *error = errno;
      return std::nullopt;
    }
    struct stat st {};
    if (TryLockExclusive(temp.fd) && fstat(temp.fd, &st) == 0 && st.st_nlink > 0) return temp;
    close(temp.fd);
  }
  if (error != nullptr) *error = EEXIST;
  return std::nullopt;
}

// Creates and locks a temporary beside `target`, or throws the file error.
Temporary CreateTemporary(const fs::path& target) {
  int err = 0;
  std::optional<Temporary> temp = TryCreateTemporary(target, &err);
  if (!temp) ThrowFileError(err, "create", target);
  return *temp;
}

// Writes `data` into the temporary, gives it the mode of `old` (and, with `keepOwner`, its
// owner and group, checking that all of them stuck) and syncs it. 0, or the errno of the
// failed `step`; EPERM when the old file's owner, group or mode cannot be given.
int FillTemporary(Temporary& temp, std::span<const uint8_t> data, const struct stat* old,
                  bool keepOwner, const char*& step) {
  step = "write";
  if (!WriteAll(temp.fd, data)) return errno;
  if (old != nullptr) {
    step = "chown";
    struct stat now {};
    if (fstat(temp.fd, &now) != 0) return errno;
    if (keepOwner && (now.st_uid != old->st_uid || now.st_gid != old->st_gid) &&
        fchown(temp.fd, old->st_uid, old->st_gid) != 0) {
      return EPERM;
    }
    step = "chmod";
    if (fchmod(temp.fd, old->st_mode & 07777) != 0) return keepOwner ? EPERM : errno;
    if (keepOwner &&
        (fstat(temp.fd, &now) != 0 || (now.st_mode & 07777) != (old->st_mode & 07777) ||
         now.st_uid != old->st_uid || now.st_gid != old->st_gid)) {
      return EPERM;
    }
  }
  step = "sync";
  if (fsync(temp.fd) != 0) return errno;
  return 0;
}

}  // namespace

// ---- Locks ----------------------------------------------------------------------------

void LockFd(int fd, Lock lock, const std::string& path) {
  if (lock == Lock::kNone) return;
  struct flock fl {};
  fl.l_type = lock == Lock::kExclusive ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however long it grows
  fl.l_pid = 0;  // required for open-file-description locks
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) {
      throw RunError(kPermissionDenied, "Permission denied: " + path + " is in use");
    }
    ThrowErrno(errno, "lock " + path);
  }
}

// ---- Files ----------------------------------------------------------------------------

Files::Files(fs::path base, fs::path installed)
    : base_(std::move(base)), installed_(std::move(installed)) {}

fs::path Files::Resolve(const std::string& path) const {
  if (path.find('\0') != std::string::npos) {
    throw RunError(kBadFileName, "Bad file name: a name holds a NUL byte");
  }
  std::string text = path;
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.size() >= 2 && text[1] == ':' &&
      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) {
    text.erase(0, 2);
  }
  // "C:NAME" is relative, as a drive's current directory is the door's own here.
  fs::path result = (!text.empty() && text[0] == '/') ? fs::path("/") : base_;
  bool matching = true;  // once a component is missing, nothing below it exists either
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t slash = text.find('/', pos);
    if (slash == std::string::npos) slash = text.size();
    const std::string part = text.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == ".." || !matching) {
      result /= part;
      continue;
    }
    const fs::path exact = result / part;
    if (NameExists(exact)) {
      result = exact;
      continue;
    }
    const std::string other = FindIgnoringCase(result, part);
    if (other.empty()) {
      matching = false;
      result = exact;
    } else {
      result /= other;
    }
  }
  return result;
}

bool Files::Exists(const std::string& path) const {
  struct stat st {};
  return stat(Resolve(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<uint64_t> Files::Size(const std::string& path) const {
  struct stat st {};
  if (stat(Resolve(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

Bytes Files::ReadAll(const std::string& path, Lock lock) const {
  const fs::path p = Resolve(path);
  const int fd = OpenLocked(p, O_RDONLY, lock);
  if (fd < 0) ThrowFileError(errno, "open", p);
  Bytes data;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      close(fd);
      ThrowFileError(err, "read", p);
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  CloseChecked(fd, p);
  return data;
}

void Files::ReplaceWhole(const std::string& path, std::span<const uint8_t> data) const {
  // The new file takes the place of whatever the link chain ends in, so links stay.
  const fs::path target = FinalTarget(Resolve(path));
  struct stat old {};
  const bool hadOld = stat(target.c_str(), &old) == 0;
  if (hadOld && S_ISDIR(old.st_mode)) ThrowFileError(EISDIR, "replace", target);
  Temporary temp = CreateTemporary(target);
  const char* step = "write";
  int err = FillTemporary(temp, data, hadOld ? &old : nullptr, false, step);
  if (err != 0) {
    temp.Discard();
    ThrowFileError(err, step, target);
  }
  err = temp.RenameOver(target);
  if (err != 0) ThrowFileError(err, "rename", target);
}

void Files::ReplaceName(const std::string& path, std::span<const uint8_t> data,
                        std::optional<mode_t> mode) const {
  const fs::path target = Resolve(path);
  struct stat old {};
  if (lstat(target.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
    ThrowFileError(EISDIR, "replace", target);
  }
  Temporary temp = CreateTemporary(target);
  const char* step = "chmod";
  // The mode is set before a byte is written, so nobody else ever reads them.
  int err = mode && fchmod(temp.fd, *mode) != 0 ? errno : 0;
  if (err == 0) err = FillTemporary(temp, data, nullptr, false, step);
  if (err != 0) {
    temp.Discard();
    ThrowFileError(err, step, target);
  }
  err = temp.RenameOver(target);
  if (err != 0) ThrowFileError(err, "rename", target);
}

bool Files::Restrict(const std::string& path, mode_t keep) const {
  const fs::path p = Resolve(path);
  const int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool done = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (done && (st.st_mode & 07777 & ~keep) != 0) done = fchmod(fd, st.st_mode & keep) == 0;
  close(fd);
  return done;
}

void Files::Rewrite(const std::string& path, std::span<const uint8_t> data, Lock lock) const {
  const fs::path target = FinalTarget(Resolve(path));
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  struct stat old {};
  const bool hadOld = stat(target.c_str(), &old) == 0;
  if (hadOld && S_ISDIR(old.st_mode)) ThrowFileError(EISDIR, "rewrite", target);

  // Whole under a temporary name when the new file can be all the old one was to the
  // sysop: one name only (another hard link would keep the old contents), a directory the
  // door may write, and the owner, group and mode given to the new file.
  const bool oneName = !hadOld || (S_ISREG(old.st_mode) && old.st_nlink == 1);
  if (oneName && faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
    std::optional<Temporary> temp = TryCreateTemporary(target);
    if (temp) {
      const char* step = "write";
      const int err = FillTemporary(*temp, data, hadOld ? &old : nullptr, true, step);
      if (err == 0) {
        const int renameErr = temp->RenameOver(target);
        if (renameErr != 0) ThrowFileError(renameErr, "rename", target);
        return;
      }
      temp->Discard();
      // Writing failed for want of room or of a device: the same fails in place too.
      if (err != EPERM) ThrowFileError(err, step, target);
    }
  }

  // In place: the new bytes over the old from the start, then the file cut to their
  // length, so the file is never empty on the way.
  const int fd = OpenLocked(target, O_RDWR | O_CREAT, lock);
  if (fd < 0) ThrowFileError(errno, "open", target);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      close(fd);
      ThrowFileError(err, "write", target);
    }
    done += static_cast<size_t>(n);
  }
  while (ftruncate(fd, static_cast<off_t>(data.size())) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    close(fd);
    ThrowFileError(err, "truncate", target);
  }
  CloseChecked(fd, target);
}

int Files::RemoveLeftovers(const std::string& path) const {
  // Writers put their temporaries beside the file a link chain ends in, so that is where
  // they are looked for; a chain that cannot be followed leaves the link's own directory.
  fs::path target = Resolve(path);
  try {
    target = FinalTarget(target);
  } catch (const RunError&) {
  }
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string prefix = "." + target.filename().string() + ".";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name.size() > prefix.size() + 4 && name.starts_with(prefix) && name.ends_with(".tmp")) {
      names.push_back(name);
    }
  }
  closedir(d);
  int removed = 0;
  for (const std::string& name : names) {
    const fs::path p = dir / name;
    // Read-only, so a leftover already given the target's read-only mode opens too; a read
    // lock still meets the exclusive lock a writer at work holds.
    const int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat byFd {};
    struct stat byName {};
    // The lock taken, the file can only be a leftover, and it is removed only while it is
    // still the file of that name.
    if (TryLockShared(fd) && fstat(fd, &byFd) == 0 && S_ISREG(byFd.st_mode) &&
        lstat(p.c_str(), &byName) == 0 && byFd.st_dev == byName.st_dev &&
        byFd.st_ino == byName.st_ino && unlink(p.c_str()) == 0) {
      ++removed;
    }
    close(fd);
  }
  return removed;
}

void Files::Append(const std::string& path, std::span<const uint8_t> data, Lock lock) const {
  const fs::path p = Resolve(path);
  const int fd = OpenLocked(p, O_RDWR | O_APPEND | O_CREAT, lock);
  if (fd < 0) ThrowFileError(errno, "open", p);
  if (!WriteAll(fd, data)) {
    const int err = errno;
    close(fd);
    ThrowFileError(err, "append to", p);
  }
  CloseChecked(fd, p);
}

void Files::Remove(const std::string& path) const {
  const fs::path p = Resolve(path);
  // Holding the exclusive lock proves no other node has the file open with a lock.
  const int fd = OpenLocked(p, O_RDONLY, Lock::kExclusive);
  if (fd < 0) ThrowFileError(errno, "open", p);
  if (unlink(p.c_str()) != 0) {
    const int err = errno;
    close(fd);
    ThrowFileError(err, "delete", p);
  }
  close(fd);
}

// ---- RecordFile -----------------------------------------------------------------------

RecordFile::RecordFile(const Files& files, const std::string& path, size_t recordSize, Mode mode,
                       Lock lock)
    : size_(recordSize) {
  if (recordSize == 0) throw std::invalid_argument("record size 0");
  const fs::path p = files.Resolve(path);
  path_ = p.string();
  writable_ = mode == Mode::kReadWrite;
  fd_ = OpenLocked(p, writable_ ? (O_RDWR | O_CREAT) : O_RDONLY, lock);
  if (fd_ < 0) {
    const int err = errno;
    // Reading a file that is not there finds no records and leaves nothing behind.
    if (!writable_ && FileErrorNumber(err, p) == kFileNotFound) return;
    ThrowFileError(err, "open", p);
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) close(fd_);
}

off_t RecordFile::Offset(int64_t n) const {
  const auto maxOff = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  if (n < 1 || static_cast<uint64_t>(n - 1) > (maxOff - size_) / size_) {
    throw RunError(kBadRecordNumber, "Bad record number " + std::to_string(n) + " in " + path_);
  }
  return static_cast<off_t>(static_cast<uint64_t>(n - 1) * size_);
}

Bytes RecordFile::Read(int64_t n) const {
  const off_t at = Offset(n);
  Bytes record(size_, 0);
  if (fd_ < 0) return record;
  size_t done = 0;
  while (done < size_) {
    const ssize_t got =
        pread(fd_, record.data() + done, size_ - done, at + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, "read", path_);
    }
    if (got == 0) break;  // the rest lies beyond the end: zero bytes
    done += static_cast<size_t>(got);
  }
  return record;
}

void RecordFile::Write(int64_t n, std::span<const uint8_t> record) {
  if (!writable_ || fd_ < 0) throw std::logic_error("record file " + path_ + " opened to read");
  if (record.size() > size_) throw std::invalid_argument("record longer than the record size");
  const off_t at = Offset(n);
  Bytes whole(record.begin(), record.end());
  whole.resize(size_, 0);  // a short record is padded with zero bytes
  size_t done = 0;
  while (done < size_) {
    const ssize_t put =
        pwrite(fd_, whole.data() + done, size_ - done, at + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, "write", path_);
    }
    if (put == 0) ThrowFileError(ENOSPC, "write", path_);
    done += static_cast<size_t>(put);
  }
}

int64_t RecordFile::Count() const {
  if (fd_ < 0) return 0;
  struct stat st {};
  if (fstat(fd_, &st) != 0) ThrowFileError(errno, "size of", path_);
  return static_cast<int64_t>(static_cast<uint64_t>(st.st_size) / size_);
}

void RecordFile::Truncate() {
  if (!writable_ || fd_ < 0) throw std::logic_error("record file " + path_ + " opened to read");
  while (ftruncate(fd_, 0) != 0) {
    if (errno != EINTR) ThrowFileError(errno, "truncate", path_);
  }
}

void RecordFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  CloseChecked(fd, path_);
}

}  // namespace platform
