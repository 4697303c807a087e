#include "KorvaneTransfer/history/UploadStoreFile.h"

#include "KorvaneHome/files/POSIX.h"

namespace korvane {

std::optional<OrderedJSON::Object> readUploadStoreSection(const std::string& path, std::string_view key) {
    // Far above what a library of several hundred thousand uploads keeps here, as for the photo
    // queue's state; a larger file is not one of ours and is never read whole.
    constexpr std::size_t maximumFileSize = 256 * 1024 * 1024;
    OrderedJSON root;
    try {
        std::optional<POSIX::Bytes> bytes = POSIX::readFileIfExists(path, maximumFileSize);
        if (!bytes) {
            return std::nullopt;
        }
        root =
            OrderedJSON::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const OrderedJSON* version = root.member("version");
    if (!root.objectValue() || !version || version->numberValue() != 1.0) {
        return std::nullopt;
    }
    const OrderedJSON* section = root.member(key);
    if (!section || !section->objectValue()) {
        return std::nullopt;
    }
    return *section->objectValue();
}

} // namespace korvane
