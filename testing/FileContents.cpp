/*
 * Copies whole files byte for byte through binary streams and reads a file's mode with stat.
 */
#include "testing/FileContents.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace korvane::testing {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

unsigned permissions(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return 0;
    }
    // The mask drops the file type: a regular file's 0100644 comes back as 0644.
    return status.st_mode & 07777;
}

} // namespace korvane::testing
