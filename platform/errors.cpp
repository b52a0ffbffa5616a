#include "platform/errors.h"

#include <cerrno>
#include <cstring>

namespace platform {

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
  throw RunError(ErrorNumberFromErrno(err), what + ": " + std::strerror(err));
}

}  // namespace platform
