#include "KorvaneDesktop/DesktopJSONFile.h"

#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"

namespace korvane {

namespace {

// Each file holds a handful of settings; anything near this size is not one of them.
constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;

} // namespace

std::optional<OrderedJSON> readJSONFile(const std::string& path) {
    try {
        auto bytes = POSIX::readFileIfExists(path, maximumFileSize);
        if (!bytes) {
            return std::nullopt;
        }
        return OrderedJSON::parse(std::span<const std::uint8_t>(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeJSONFile(const OrderedJSON& value, const std::string& path) {
    // The folder gets the default permissions (the umask decides), like any folder the user
    // makes; only the file itself is private.
    std::string folder = POSIX::deletingLastPathComponent(path);
    if (!folder.empty()) {
        POSIX::createDirectories(folder, 0777);
    }

    AtomicFile::replaceContents(OrderedJSON::text(value, 0), path);
}

} // namespace korvane
