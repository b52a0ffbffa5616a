#include "serial/connection.h"

namespace serial {

int LoopbackConnection::ReadByte() {
  if (incoming_.empty()) return -1;
  const auto byte = static_cast<unsigned char>(incoming_.front());
  incoming_.pop_front();
  return byte;
}

void LoopbackConnection::Send(std::string_view bytes) {
  // Like a modem without carrier, a dropped line swallows what is sent.
  if (dropped_) return;
  sent_.append(bytes);
}

std::string LoopbackConnection::TakeSent() {
  std::string taken = std::move(sent_);
  sent_.clear();
  return taken;
}

}  // namespace serial
