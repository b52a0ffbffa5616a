// Node-table records over any bytes. Properties: a record encodes to exactly 46 bytes, the
// encoding reads back as the same record, and every field keeps its stored width.
#include <algorithm>
#include <cstdint>

#include "config/node_table.h"
#include "tests/fuzz/fuzz_input.h"
#include "vrl_lib/drop_files.h"

// One stored record (short inputs stand for a record cut by the end of the table).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const config::NodeRecord record = config::NodeRecord::Decode({data, size});
  cwfuzz::Check(record.Port.size() == config::kPortWidth, "port width");
  cwfuzz::Check(record.Irq.size() == config::kIrqWidth, "irq width");
  cwfuzz::Check(record.DropDir.size() == config::kDropDirWidth, "drop directory width");
  const platform::Bytes stored = record.Encode();
  cwfuzz::Check(stored.size() == config::kNodeRecordSize, "a record is 46 bytes");
  cwfuzz::Check(config::NodeRecord::Decode(stored) == record, "the record reads back");
  if (size >= config::kNodeRecordSize) {
    cwfuzz::Check(
        platform::Bytes(data, data + config::kNodeRecordSize) == stored ||
            std::find(data, data + config::kNodeRecordSize, 0) != data + config::kNodeRecordSize,
        "a record without zero bytes is written back unchanged");
  }
  vrl::HexValue(record.Port);
  config::CloseDirectory(record.DropDir);
  return 0;
}
