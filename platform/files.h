// Data files as the door sees them: sharing modes as OFD locks, whole records at fixed
// offsets, classic error numbers, atomic replacement and DOS-or-Linux path resolution.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

using Bytes = std::vector<uint8_t>;

// Lock taken at open for the file's whole life; never waited for (error 70 when refused).
enum class Lock {
  kNone,       // plain access, single-node
  kShared,     // deny none / shared read
  kExclusive,  // deny all, or no sharing clause in multi-node operation
};

// The door's view of the file system: every relative path is taken from `base`
// (the door's data directory), so tests run many doors over different directories.
// `installed` is the directory of the files installed with the programs (the screen
// library, the opening pictures), where a file the data directory lacks is looked for;
// empty when there is none.
class Files {
 public:
  explicit Files(std::filesystem::path base = std::filesystem::current_path(),
                 std::filesystem::path installed = {});
  const std::filesystem::path& base() const { return base_; }
  const std::filesystem::path& installed() const { return installed_; }

  // Turns a DOS-style or Linux-style path into a Linux path: "\" to "/", drive letter
  // dropped, relative to base, each component matched case-insensitively when the exact
  // case does not exist (the last component keeps its given name when nothing matches).
  std::filesystem::path Resolve(const std::string& path) const;

  // True when the path names a file (a directory does not count).
  bool Exists(const std::string& path) const;
  // Size in bytes, or nullopt when the file does not exist.
  std::optional<uint64_t> Size(const std::string& path) const;
  // Reads a whole file under `lock`; error 53 when missing (76 when its directory is).
  Bytes ReadAll(const std::string& path, Lock lock) const;
  // Replaces a whole file atomically (temporary in the target's directory, locked while
  // written, old mode kept, synced, renamed).
  void ReplaceWhole(const std::string& path, std::span<const uint8_t> data) const;
  // Replaces a whole file atomically as ReplaceWhole does, but the name itself: a link of
  // that name is replaced, never followed. The new file gets `mode` when one is given.
  void ReplaceName(const std::string& path, std::span<const uint8_t> data,
                   std::optional<mode_t> mode = std::nullopt) const;
  // Drops the mode bits outside `keep` of a plain file, on its own descriptor (a link is
  // left alone). Returns false when there is no such file.
  bool Restrict(const std::string& path, mode_t keep) const;
  // Replaces a file the sysop owns (a bulletin): whole as ReplaceWhole when the new file
  // keeps everything the old one was (one link, a writable directory, the same owner, group
  // and mode), otherwise in place under `lock`, the new bytes written over the old from the
  // start and the file cut to their length afterwards. Never leaves the file empty.
  void Rewrite(const std::string& path, std::span<const uint8_t> data, Lock lock) const;
  // Removes the temporary files that replacing `path` left beside it (".NAME.*.tmp") whose
  // writer is gone: those whose exclusive lock can be taken. Returns how many.
  int RemoveLeftovers(const std::string& path) const;
  // Appends bytes under `lock`, creating the file.
  void Append(const std::string& path, std::span<const uint8_t> data, Lock lock) const;
  // Deletes a file after taking the exclusive lock (70 when another holder has it).
  // A missing file is error 53.
  void Remove(const std::string& path) const;

 private:
  std::filesystem::path base_;
  std::filesystem::path installed_;
};

// An open record file: fixed-size records numbered from 1, positioned reads and writes.
class RecordFile {
 public:
  enum class Mode {
    kRead,       // a missing file reads as no records and is not created
    kReadWrite,  // a missing file is created
  };
  RecordFile(const Files& files, const std::string& path, size_t recordSize, Mode mode, Lock lock);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Record n (1-based); zero bytes beyond the end of the file. Error 63 for n below 1.
  Bytes Read(int64_t n) const;
  // Writes record n (1-based), extending the file as needed; a short record is padded
  // with zero bytes.
  void Write(int64_t n, std::span<const uint8_t> record);
  // Whole records in the file.
  int64_t Count() const;
  // Empties the file (used when it is rebuilt under the same lock).
  void Truncate();
  // Releases the lock and the descriptor; errors on close are reported.
  void Close();

 private:
  // Byte offset of record n; error 63 when n is below 1 or too large for a file.
  off_t Offset(int64_t n) const;

  int fd_ = -1;  // -1 also for a missing file opened to read: no records
  size_t size_;
  bool writable_ = false;
  std::string path_;  // the resolved path, for error messages
};

// Takes a lock on an open descriptor; throws error 70 when another holder has it.
void LockFd(int fd, Lock lock, const std::string& path);

}  // namespace platform
