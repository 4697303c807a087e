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

    // "KorvaneBoundary-" and a new random upper-case UUID: a fresh one for every body.
    static std::string newBoundary();
    // "multipart/form-data; boundary=" and the boundary.
    static std::string contentType(std::string_view boundary);
};

} // namespace korvane
