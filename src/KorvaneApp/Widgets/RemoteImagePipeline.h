#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Task.h"
#include "Imaging/Bitmap.h"
#include "KorvaneCore/cache/LRUCache.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace korvane {

class URLSession;

// The one loader of the service's pictures: downloads an image once per URL and size bucket
// however many callers wait, decodes it off the GUI thread into a bitmap no longer than the
// bucket on its longest side, and keeps bitmaps in memory and the downloaded bytes in a URL cache
// on disk. A download nobody waits for any more is cancelled. Only a picture that decoded is kept
// on disk: one refused (beyond its place's limits) or that is no picture is fetched anew the next
// time, and one the cache held from before is dropped from it. GUI thread only.
//
// The pictures are the signed-in account's own: when the account or the server environment
// changes, everything cached and loading is dropped. The owner is recorded beside the disk cache,
// so that a sign-out made while the application was closed purges at the next start.
class RemoteImagePipeline {
public:
    using Image = std::shared_ptr<const Bitmap>;

    struct Owner {
        std::optional<std::string> accountID; // none while signed out
        std::string environment;
        bool operator==(const Owner&) const = default;
    };

    struct Configuration {
        std::filesystem::path cacheDirectory;       // empty: defaultCacheDirectory()
        std::string userAgent;                      // empty: "korvane-desktop/" and the app version
        std::size_t memoryCostLimit = 268'435'456;  // bytes of decoded pixels
        std::size_t urlMemoryCapacity = 16'777'216; // downloaded bytes in memory
        std::size_t urlDiskCapacity = 536'870'912;  // downloaded bytes on disk
        // Downloaded bytes held at once by every load together, from before the first byte of a
        // download (the longest its place takes: six thumbnails at once, as many as one host's
        // connections) to the end of its decoding (its own size): a load beyond it waits its turn.
        std::uint64_t bodyBytesInFlight = std::uint64_t{96} << 20;
    };

    // Made on first use, lives for the rest of the process.
    static RemoteImagePipeline& shared();

    // The longest picture downloaded for a place that shows it at `maxPixel` pixels: a thumbnail,
    // a cover or a spot photo (at most 1024 pixels) is far below 16 MiB, and so is a 24-megapixel
    // camera's JPEG; a full-size original on the stage is below 64 MiB. A longer body (an endless
    // one) fails the load instead of filling memory.
    static constexpr std::uint64_t maximumDownloadSize(int maxPixel) {
        return maxPixel <= 1024 ? std::uint64_t{16} << 20 : std::uint64_t{64} << 20;
    }
    // The most pixels a picture's header may claim: above the originals of any camera or phone
    // (some 200 million), far below what a picture of a few bytes can claim.
    static constexpr std::uint64_t maximumPixels = 16384ull * 16384;

    RemoteImagePipeline();
    explicit RemoteImagePipeline(Configuration configuration);
    ~RemoteImagePipeline();
    RemoteImagePipeline(const RemoteImagePipeline&) = delete;
    RemoteImagePipeline& operator=(const RemoteImagePipeline&) = delete;

    // The wanted pixel size rounded up to a multiple of 256 between 256 and 4096; a size that is
    // not a number counts as the smallest, an infinite one as the largest.
    static int bucket(double wanted);
    static std::string key(std::string_view url, int maxPixel);
    // "Korvane/RemoteImages" in $XDG_CACHE_HOME (an absolute path), else in ~/.cache.
    static std::filesystem::path defaultCacheDirectory();
    // The owner record kept beside the cache folder.
    static std::filesystem::path ownerFile(const std::filesystem::path& cacheDirectory);

    // The decoded bitmap already in memory, without touching the network or the URL cache.
    Image cachedImage(const std::string& url, int maxPixel);
    // The bitmap, or none on any failure and when the calling task is cancelled. Never throws.
    Async<Image> image(std::string url, int maxPixel);

    // Tells whose pictures are shown from now on. A different owner than the recorded one (none
    // is recorded on the very first run) purges everything first; the same owner keeps the cache.
    void followOwner(const Owner& owner);
    // Drops every bitmap, every cached download and every load; a load already running never
    // stores what it brings.
    void purge();

    bool isLoading(const std::string& key) const;
    // Loads whose tasks still run, those nobody waits for any more included; zero once every
    // download and decoding has handed back.
    std::size_t runningLoads() const;
    std::size_t memoryCost() const;
    // The most downloaded bytes the loads ever held at once, room for the bodies still coming
    // included (`Configuration::bodyBytesInFlight`).
    std::uint64_t peakBodyBytes() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace korvane
