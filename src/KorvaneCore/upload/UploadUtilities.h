#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// What the service accepts as photo uploads, by file extension and media type.
struct UploadConstants {
    static const std::set<std::string, std::less<>>& rawExtensions();
    static const std::set<std::string, std::less<>>& imageExtensions();
    // The same extensions in the order the upload screens list them: images, then RAW formats.
    static const std::vector<std::string>& imageExtensionList();
    static const std::vector<std::string>& rawExtensionList();
    static const std::set<std::string, std::less<>>& uploadMIMETypes();
    // Files above this size are not hashed for upload.
    static constexpr std::uint64_t maximumDigestSize = 52428800;
};

struct UploadUtilities {
    // The text after the last "." of the last path component, lower-cased; empty when none.
    static std::string fileExtension(std::string_view path);
    static bool isRAW(std::string_view path);
    static bool isSupportedImage(std::string_view path);
    static std::set<std::string, std::less<>> supportedExtensions();
    // The media type for the path's extension, else the fallback, else "application/octet-stream".
    static std::string mimeType(std::string_view path,
                                std::optional<std::string_view> fallback = std::nullopt);
    // A media type the service takes for an upload: the declared one when acceptable, else the one
    // of the extension when acceptable, else "image/jpeg" (so RAW files go up as JPEG).
    static std::string uploadMIMEType(std::string_view path,
                                      std::optional<std::string_view> declared = std::nullopt);
    // The SHA-256 of the file as 64 lower-case hexadecimal digits; none when the size the caller
    // knows is above the limit (the file is then not read). Read failures throw.
    static std::optional<std::string> sha256Hex(const std::filesystem::path& file, std::uint64_t size);
};

} // namespace korvane
