#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One file part of a multipart/form-data body.
struct MultipartUploadPart {
    std::string fieldName;
    std::string filename;
    std::string mimeType;
    std::string data; // raw bytes

    bool operator==(const MultipartUploadPart&) const = default;
};

// Writes multipart/form-data bodies byte for byte.
struct MultipartFormDataBuilder {
    // The body of the parts, in order, separated by the boundary. Field and file names have CR, LF
    // and double quotes replaced by "_" so that they cannot break out of their header line.
    static std::string build(const std::vector<MultipartUploadPart>& parts, std::string_view boundary);

    // The prefix and a new random UUID in upper-case hexadecimal (8-4-4-4-12): a fresh one for
    // every body.
    static std::string newBoundary(std::string_view prefix = "KorvaneBoundary-");
    // "multipart/form-data; boundary=" and the boundary.
    static std::string contentType(std::string_view boundary);
};

} // namespace korvane
