#include "KorvaneHome/files/AtomicFile.h"

#include "Crypto/Crypto.h"
#include "KorvaneHome/files/POSIX.h"

namespace korvane::AtomicFile {

namespace {

std::span<const std::uint8_t> asBytes(std::string_view text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace

void write(std::span<const std::uint8_t> bytes, const std::string& path) {
    const std::string parent = POSIX::deletingLastPathComponent(path);
    POSIX::createDirectories(parent, 0700);
    // An existing folder may have been made with wider permissions; state files stay private.
    POSIX::changeMode(parent, 0700);
    replaceContents(bytes, path);
}

void write(std::string_view bytes, const std::string& path) {
    write(asBytes(bytes), path);
}

void replaceContents(std::span<const std::uint8_t> bytes, const std::string& path) {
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

void replaceContents(std::string_view bytes, const std::string& path) {
    replaceContents(asBytes(bytes), path);
}

} // namespace korvane::AtomicFile
