#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The camera client's own threshold. Comparison follows the raw value.
enum class CCAPILogLevel : int { off = 0, error = 1, warning = 2, info = 3, debug = 4, trace = 5 };

// 0 to 5; nothing for any other integer.
std::optional<CCAPILogLevel> ccapiLogLevel(int raw) noexcept;

enum class CCAPILogCategory { transport, tls, auth, lifecycle };

// "transport", "tls", "auth", "lifecycle".
std::string_view rawValue(CCAPILogCategory category) noexcept;
// The four texts exactly, case included; nothing for any other text.
std::optional<CCAPILogCategory> ccapiLogCategory(std::string_view raw) noexcept;

// The camera client's diagnostic log, apart from the application's JSON-lines logger: every
// message one text, written to the system log under the subsystem "app.korvane.ccapi" and one
// of four categories, behind one process-wide level that starts at off. A message below the
// level costs one load and one comparison: its producer never runs.
namespace CCAPILog {

inline constexpr std::string_view subsystem = "app.korvane.ccapi";

CCAPILogLevel level() noexcept;
void setLevel(CCAPILogLevel level) noexcept;

// Whether a message of this level is written at the current threshold.
inline bool passes(CCAPILogLevel messageLevel) noexcept {
    return messageLevel != CCAPILogLevel::off && static_cast<int>(level()) >= static_cast<int>(messageLevel);
}

// Writes a built text at a level (the level test already passed).
void write(CCAPILogLevel messageLevel, CCAPILogCategory category, const std::string& text);

template <class Producer>
void message(CCAPILogLevel messageLevel, CCAPILogCategory category, Producer&& producer) {
    if (passes(messageLevel))
        write(messageLevel, category, producer());
}

template <class Producer> void error(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::error, category, producer);
}
template <class Producer> void warning(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::warning, category, producer);
}
template <class Producer> void info(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::info, category, producer);
}
template <class Producer> void debug(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::debug, category, producer);
}
template <class Producer> void trace(CCAPILogCategory category, Producer&& producer) {
    message(CCAPILogLevel::trace, category, producer);
}

// The text shown for an answer body: "<empty>", else the first `limit` bytes as UTF-8 with
// every invalid or cut sequence as U+FFFD, and "…(N bytes total)" when the body is longer.
std::string bodyPreview(std::string_view bytes, std::size_t limit);

} // namespace CCAPILog

// The texts of the stream parsers' warnings.
namespace CCAPILogText {

// "binary unit: implausible size N (type=T) — resyncing"
std::string implausibleUnitSize(std::uint64_t size, int type);
// "binary unit: end marker missing after N-byte payload (type=T) — resyncing"
std::string missingUnitEndMarker(std::uint64_t size, int type);
// "jpeg stream: frame exceeded 16777216 bytes — resyncing"
std::string jpegFrameExceeded(std::uint64_t limit);
// "multipart: N bytes buffered without a complete part — dropping"
std::string multipartOverflow(std::uint64_t buffered);

} // namespace CCAPILogText

} // namespace korvane
