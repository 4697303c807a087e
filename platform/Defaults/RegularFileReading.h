#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// Reading the small files that settings and state live in, which anyone who can write the
// folder may have replaced with something else: a FIFO (whose open waits for a writer, for
// ever), a device such as /dev/zero (which never ends), a directory, or a file far larger
// than anything this program writes. Every failure is thrown as a FileFailure.
namespace korvane::RegularFile {

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// Opens a regular file for reading, links followed, without ever waiting in the open; the
// descriptor blocks as usual afterwards. Anything else is refused with "open" and EISDIR (a
// directory) or ENXIO (a FIFO, socket or device), what the system itself answers for those.
// -1 when the path does not exist (ENOENT) and `missingIsNothing` is set. `flags` adds what a
// caller needs beyond reading (O_WRONLY | O_CREAT | O_APPEND with `mode` to append; O_NOFOLLOW
// to refuse a link in the file's place).
int open(const std::filesystem::path& path, bool missingIsNothing, int flags = 0, unsigned mode = 0);

// The whole file; more than `limit` bytes, by the size it states or by what reading gives
// (a file that grows meanwhile), is refused with "read" and EFBIG before the rest is read.
// Nothing when the path does not exist and `missingIsNothing` is set.
template <class Buffer>
std::optional<Buffer> read(const std::filesystem::path& path, std::size_t limit, bool missingIsNothing);

extern template std::optional<std::string> read(const std::filesystem::path&, std::size_t, bool);
extern template std::optional<std::vector<std::uint8_t>> read(const std::filesystem::path&, std::size_t,
                                                              bool);

} // namespace korvane::RegularFile
