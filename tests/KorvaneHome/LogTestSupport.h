/*
 * Reads, writes and splits text files for the logging tests and reports their permission bits.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

// Small file helpers of the logging tests.
namespace korvane::testing_support {

// A file that cannot be opened reads as an empty string.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces earlier content; the temporary stream closes at the end of the statement, so the text
// can be read back on return.
inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// The mask keeps the set-user-ID, set-group-ID and sticky bits too. The result is 0 when stat
// fails, the same as for a file with no bits set.
inline unsigned permissions(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

} // namespace korvane::testing_support
