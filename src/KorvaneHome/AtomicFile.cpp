#include "KorvaneHome/AtomicFile.h"

#include "Crypto/Crypto.h"
#include "KorvaneHome/POSIX.h"

namespace korvane::AtomicFile {

void write(std::span<const std::uint8_t> bytes, const std::string& path) {
    const std::string parent = POSIX::deletingLastPathComponent(path);
    POSIX::createDirectories(parent, 0700);
    // An existing folder may have been made with wider permissions; state files stay private.
    POSIX::changeMode(parent, 0700);

    // Process identifier and a random UUID keep concurrent writers, here or in the
    // command-line tool, from ever sharing a temporary file.
    const std::string temporary =
        path + "." + std::to_string(POSIX::processID()) + "." + Crypto::randomUUID() + ".tmp";
    try {
        POSIX::writeFile(temporary, bytes, 0600);
        POSIX::changeMode(temporary, 0600);
        POSIX::rename(temporary, path);
    } catch (...) {
        try {
            POSIX::removeFile(temporary);
        } catch (...) {
        }
        throw;
    }
}

void write(std::string_view bytes, const std::string& path) {
    write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
          path);
}

} // namespace korvane::AtomicFile
