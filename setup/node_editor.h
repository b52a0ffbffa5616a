// The node-table editor inside the configuration program: a new table with standard values,
// and a scrolling list of the table in which one record at a time is edited in place.
#pragma once

#include <string>

#include "config/node_table.h"
#include "config/setup_io.h"

namespace setup {

// The list: ten lines on rows 6-15, each drawn from column 10 and 62 characters wide.
inline constexpr int kListTop = 6, kListBottom = 15, kListLeft = 10, kListRight = 71;
inline constexpr int kPortColumn = 18, kIrqColumn = 26, kDropDirColumn = 31;

// `CreateNodeTable`: writes a new table of 250 standard records as `directory` +
// DOORINFO.DAT, replacing any table there. A file error is thrown as a RunError.
void CreateNodeTable(SetupIo& io, const std::string& directory);

// `EditNodeTable`: the list editor on the table at `path`. `bbsType` (entry 5, trimmed)
// chooses the directory offered for a blank `DropDir`. Returns when the sysop presses Esc
// in the list, with the screen under the editor put back; every finished record is then
// written. A file error is thrown as a RunError after the screen has been put back.
void EditNodeTable(SetupIo& io, const std::string& path, const std::string& bbsType);

// The drop directory offered for a blank `DropDir` of node `node`: Wildcat's and PCBoard's
// node work directories, none ("") for any other BBS type.
std::string DefaultDropDir(const std::string& bbsType, int node);

// The 62-character list line of record `node`.
std::string NodeListLine(int node, const config::NodeRecord& record);

}  // namespace setup
