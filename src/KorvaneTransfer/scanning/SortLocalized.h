#pragma once

#include "KorvaneHome/files/POSIX.h"

#include <string>
#include <vector>

namespace korvane {

// Sorts folder listings and dropped names in place, ascending by the locale-aware comparison of
// the process's locale (not case-folded, digits not read as numbers: "IMG_10" before "IMG_9").
// Names that compare equal keep their order.
void sortLocalized(std::vector<std::string>& names);
// The same for a folder's entries, by their names.
void sortLocalized(std::vector<POSIX::DirectoryEntry>& entries);

} // namespace korvane
