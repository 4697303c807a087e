#include "KorvaneCCAPI/log/CCAPILog.h"

#include "Text/Text.h"

#include <atomic>

namespace korvane {

namespace {

std::atomic<CCAPILogLevel>& levelBox() {
    static std::atomic<CCAPILogLevel> box{CCAPILogLevel::off};
    return box;
}

} // namespace

std::optional<CCAPILogLevel> ccapiLogLevel(int raw) noexcept {
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return static_cast<CCAPILogLevel>(raw);
}

std::string_view rawValue(CCAPILogCategory category) noexcept {
    switch (category) {
    case CCAPILogCategory::transport:
        return "transport";
    case CCAPILogCategory::tls:
        return "tls";
    case CCAPILogCategory::auth:
        return "auth";
    case CCAPILogCategory::lifecycle:
        return "lifecycle";
    }
    return "transport";
}

std::optional<CCAPILogCategory> ccapiLogCategory(std::string_view raw) noexcept {
    for (auto category : {CCAPILogCategory::transport, CCAPILogCategory::tls, CCAPILogCategory::auth,
                          CCAPILogCategory::lifecycle})
        if (rawValue(category) == raw)
            return category;
    return std::nullopt;
}

namespace CCAPILog {

CCAPILogLevel level() noexcept {
    return levelBox().load(std::memory_order_acquire);
}

void setLevel(CCAPILogLevel level) noexcept {
    levelBox().store(level, std::memory_order_release);
}

void write(CCAPILogLevel, CCAPILogCategory, const std::string&) {
    // TODO(log): the system-log writer.
}

std::string bodyPreview(std::string_view bytes, std::size_t limit) {
    if (bytes.empty())
        return "<empty>";
    std::string text = Text::repairedUTF8(bytes.substr(0, limit));
    if (bytes.size() > limit)
        text += "\u2026(" + std::to_string(bytes.size()) + " bytes total)";
    return text;
}

} // namespace CCAPILog

namespace CCAPILogText {

std::string implausibleUnitSize(std::uint64_t size, int type) {
    return "binary unit: implausible size " + std::to_string(size) + " (type=" + std::to_string(type) +
           ") \u2014 resyncing";
}

std::string missingUnitEndMarker(std::uint64_t size, int type) {
    return "binary unit: end marker missing after " + std::to_string(size) +
           "-byte payload (type=" + std::to_string(type) + ") \u2014 resyncing";
}

std::string jpegFrameExceeded(std::uint64_t limit) {
    return "jpeg stream: frame exceeded " + std::to_string(limit) + " bytes \u2014 resyncing";
}

std::string multipartOverflow(std::uint64_t buffered) {
    return "multipart: " + std::to_string(buffered) +
           " bytes buffered without a complete part \u2014 dropping";
}

} // namespace CCAPILogText

} // namespace korvane
