// One operation on a tournament record file: open, use, close, through the error trap.
#pragma once

#include <string>
#include <type_traits>

#include "platform/files.h"
#include "vrl_lib/door.h"

namespace game {

// Opens the record file `name` (a data-file name such as "CRTWALLS.DAT") with `lock`, runs
// `use(file)` and closes it, all as one operation of the error trap: when the trap retries,
// the whole operation runs again from the open, so `use` must leave its results only in
// what it returns or commit them as its last step. A successful close sets RetryCount to 0.
template <class Use>
auto WithRecordFile(vrl::Door& d, const std::string& name, size_t recordSize,
                    platform::RecordFile::Mode mode, platform::Lock lock, Use&& use) {
  return vrl::FileOp(d, [&] {
    platform::RecordFile file(d.files, name, recordSize, mode, lock);
    if constexpr (std::is_void_v<decltype(use(file))>) {
      use(file);
      file.Close();
      d.RetryCount = 0;
    } else {
      auto result = use(file);
      file.Close();
      d.RetryCount = 0;
      return result;
    }
  });
}

}  // namespace game
