#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

class URLSession;

// The one way the application makes a session of cached anonymous GETs (pictures, map tiles): a
// URL cache of its own in `directory` bounded in memory and on disk (least recently used out), six
// connections per host, the application's user agent, and nothing else of the program's headers.
// A load whose task is cancelled aborts its transfer.
struct CachedGETSession {
    std::filesystem::path directory;
    std::size_t memoryCapacity = 16'777'216;
    std::size_t diskCapacity = 536'870'912;
    std::string userAgent; // empty: "korvane-desktop/" and the application's version
    // The longest answer taken, none for the network layer's default; a longer one fails its load
    // at once.
    std::optional<std::uint64_t> maximumAnswerSize{};

    std::shared_ptr<URLSession> make() const;
};

} // namespace korvane
