#pragma once

#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/upload/UploadLedgerIndex.h"
#include "KorvaneHome/upload/UploadLedgerLine.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// Reading the file in pieces, so that a large ledger never sits in memory whole.
namespace UploadLedgerScan {

// Far beyond any line either program writes (a path of 4096 bytes, every byte escaped, is 25 KB),
// small enough that a file without line feeds, or with a gigabyte between two, is read in a
// buffer of a few megabytes.
inline constexpr std::size_t defaultLongestLine = 1 << 20;

// What each complete line from `from` up to `to` does to the index (its trimmed text read as
// UploadLedgerLine::parse reads it), blank lines left out, handed over a run of lines at a time:
// the parts of a run follow each other in file order, and `threads` is how many threads read
// them (a run of several parts is worth applying on as many), with the round's bytes from which
// they were read and where those lie in the file. A line of more than `longestLine`
// bytes is never held whole: it is passed over and becomes an `overlong` step, or nothing when
// it is blank. The result is the byte count read, up to and including the last line feed.
std::uint64_t
lines(const POSIX::ReadHandle& file, std::uint64_t from, std::uint64_t to,
      const std::function<void(std::vector<std::vector<UploadLedgerContents::Step>>& parts,
                               std::size_t threads, std::string_view round, std::uint64_t roundOffset)>& each,
      std::size_t longestLine = defaultLongestLine);

// The bytes of the line starting at the offset, up to its line feed; nothing when they cannot be
// read or there is no line feed within `longestLine` bytes.
std::optional<std::string> lineTextAt(const POSIX::ReadHandle& file, std::uint64_t offset,
                                      std::size_t longestLine);
// The same line read as UploadLedgerLine::parse reads it; nothing when it is invalid.
std::optional<UploadLedgerLine> lineAt(const POSIX::ReadHandle& file, std::uint64_t offset,
                                       std::size_t longestLine);

} // namespace UploadLedgerScan

} // namespace korvane
