/*
 * Sorts files by extension, chooses media types for them and hashes their contents. The checks and
 * type lookups pass the path through fileExtension and match the result against constant tables,
 * built on first use and handed out by reference, so they never open the file. Only sha256Hex
 * reads from disk.
 */
#include "KorvaneCore/upload/UploadUtilities.h"

#include "Base/Error.h"
#include "Crypto/Crypto.h"
#include "Text/PathExtension.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace korvane {

const std::vector<std::string>& UploadConstants::rawExtensionList() {
    // rawExtensions is built from this list, so an entry added here is recognised at once, but it
    // also needs a row in mimeTable or mimeType will give the fallback for it.
    static const std::vector<std::string> list{"cr2", "cr3", "nef", "arw", "dng", "raf",
                                               "orf", "pef", "rw2", "srw", "x3f"};
    return list;
}

const std::vector<std::string>& UploadConstants::imageExtensionList() {
    static const std::vector<std::string> list{"jpg",  "jpeg", "png",  "webp", "gif", "tif",
                                               "tiff", "heic", "heif", "bmp",  "avif"};
    return list;
}

// The set sorts its entries, so it serves lookups while the list keeps the display order.
// std::less<> lets a string_view be looked up without building a string.
const std::set<std::string, std::less<>>& UploadConstants::rawExtensions() {
    static const std::set<std::string, std::less<>> set(rawExtensionList().begin(), rawExtensionList().end());
    return set;
}

const std::set<std::string, std::less<>>& UploadConstants::imageExtensions() {
    static const std::set<std::string, std::less<>> set(imageExtensionList().begin(),
                                                        imageExtensionList().end());
    return set;
}

const std::set<std::string, std::less<>>& UploadConstants::uploadMIMETypes() {
    // No RAW type appears here, and uploadMIMEType relies on that to send RAW files to its last
    // default.
    static const std::set<std::string, std::less<>> set{"image/jpeg", "image/png",  "image/webp",
                                                        "image/gif",  "image/tiff", "image/heic",
                                                        "image/heif", "image/bmp",  "image/avif"};
    return set;
}

namespace {

// Keys must be lower-case, since lookups use the lower-cased extension. Every entry of both
// extension lists has a row.
const std::map<std::string, std::string, std::less<>>& mimeTable() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"jpg", "image/jpeg"},          {"jpeg", "image/jpeg"},
        {"png", "image/png"},           {"webp", "image/webp"},
        {"gif", "image/gif"},           {"tif", "image/tiff"},
        {"tiff", "image/tiff"},         {"heic", "image/heic"},
        {"heif", "image/heif"},         {"bmp", "image/bmp"},
        {"avif", "image/avif"},         {"cr2", "image/x-canon-cr2"},
        {"cr3", "image/x-canon-cr3"},   {"nef", "image/x-nikon-nef"},
        {"arw", "image/x-sony-arw"},    {"dng", "image/x-adobe-dng"},
        {"raf", "image/x-fuji-raf"},    {"orf", "image/x-olympus-orf"},
        {"pef", "image/x-pentax-pef"},  {"rw2", "image/x-panasonic-rw2"},
        {"srw", "image/x-samsung-srw"}, {"x3f", "image/x-sigma-x3f"},
    };
    return table;
}

std::optional<std::string> tableType(std::string_view path) {
    auto it = mimeTable().find(UploadUtilities::fileExtension(path));
    if (it == mimeTable().end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace

std::string UploadUtilities::fileExtension(std::string_view path) {
    return Text::lowercasedPathExtension(path);
}

bool UploadUtilities::isRAW(std::string_view path) {
    return UploadConstants::rawExtensions().contains(fileExtension(path));
}

bool UploadUtilities::isSupportedImage(std::string_view path) {
    auto ext = fileExtension(path);
    return UploadConstants::rawExtensions().contains(ext) || UploadConstants::imageExtensions().contains(ext);
}

std::set<std::string, std::less<>> UploadUtilities::supportedExtensions() {
    // auto makes a copy here, so the insertion below leaves the shared RAW set unchanged.
    auto all = UploadConstants::rawExtensions();
    all.insert(UploadConstants::imageExtensions().begin(), UploadConstants::imageExtensions().end());
    return all;
}

std::string UploadUtilities::mimeType(std::string_view path, std::optional<std::string_view> fallback) {
    // The table outranks the fallback: "a.png" with the fallback "image/gif" is "image/png". The
    // fallback itself is returned unchecked.
    if (auto type = tableType(path)) {
        return *type;
    }
    if (fallback) {
        return std::string(*fallback);
    }
    return "application/octet-stream";
}

std::string UploadUtilities::uploadMIMEType(std::string_view path, std::optional<std::string_view> declared) {
    const auto& accepted = UploadConstants::uploadMIMETypes();
    // Here the caller's type comes before the extension, the reverse of mimeType. The comparison
    // is exact, so "image/PNG" is not accepted and the extension decides. For "a.cr2" with nothing
    // declared, the table gives "image/x-canon-cr2", which isn't accepted either, and the result
    // is "image/jpeg".
    if (declared && accepted.contains(*declared)) {
        return std::string(*declared);
    }
    if (auto type = tableType(path); type && accepted.contains(*type)) {
        return *type;
    }
    return "image/jpeg";
}

std::optional<std::string> UploadUtilities::sha256Hex(const std::filesystem::path& file, std::uint64_t size) {
    // A file of exactly 52428800 bytes is still hashed.
    if (size > UploadConstants::maximumDigestSize) {
        return std::nullopt;
    }
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw Error("The file “" + file.filename().string() + "” couldn’t be read: " + std::strerror(errno));
    }
    Crypto::SHA256 digest;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before it delivered a byte, so repeating it loses
            // nothing.
            if (errno == EINTR) {
                continue;
            }
            // close may overwrite errno, so the cause of the failed read is kept first for the
            // message.
            int saved = errno;
            ::close(fd);
            throw Error("The file “" + file.filename().string() +
                        "” couldn’t be read: " + std::strerror(saved));
        }
        // Zero marks the end of the file. A shorter read than asked for is normal, which is why
        // only n bytes go into the digest.
        if (n == 0) {
            break;
        }
        digest.update(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    ::close(fd);
    auto result = digest.finish();
    return Crypto::hexString(result);
}

} // namespace korvane
