#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korvane::AtomicFile {

// Replaces the file as a whole: the bytes go to a private temporary sibling that is then
// renamed over the target, so every reader sees either the old or the new complete file.
// The file ends with mode 0600 in a folder of mode 0700. Throws POSIXFailure.
void write(std::span<const std::uint8_t> bytes, const std::string& path);
void write(std::string_view bytes, const std::string& path);

// The replacing step alone, for callers that look after the folder themselves: the bytes go to
// a temporary sibling of mode 0600 that is renamed over the target. On a failure the temporary
// file is removed and the target stays as it was. Throws POSIXFailure.
void replaceContents(std::span<const std::uint8_t> bytes, const std::string& path);
void replaceContents(std::string_view bytes, const std::string& path);

// The same replacing step for a file written a piece at a time, so that its text is never held
// whole: the temporary sibling is opened when it is made, every `append` goes straight into it,
// and `commit` renames it over the target. Left without a commit (a failure on the way), the
// temporary file is removed and the target stays as it was. Throws POSIXFailure.
class Replacement {
public:
    explicit Replacement(std::string path);
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement();

    void append(std::string_view bytes);
    void commit();

private:
    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
    bool committed_ = false;
};

} // namespace korvane::AtomicFile
