#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The update feed: an RSS 2.0 document whose items each offer one build of the application.
//
//     <rss version="2.0" xmlns:korvane="https://korvane.com/xml/updates">
//       <channel>
//         <item>
//           <title>Korvane 2.1</title>
//           <korvane:version>210</korvane:version>                       build number
//           <korvane:shortVersionString>2.1</korvane:shortVersionString> shown to the user
//           <enclosure url="https://…/Korvane-2.1.deb" length="51234567"
//                      type="application/vnd.debian.binary-package"
//                      korvane:edSignature="…base64 of the 64-byte Ed25519 signature…"/>
//         </item>
//       </channel>
//     </rss>
//
// The signature is made over the enclosure's file exactly as served, with the private half of the
// public key the build carries (`openssl pkeyutl -sign -rawin`). Items without a version, an
// enclosure URL or a signature are skipped; the display version falls back to the version.
struct UpdateItem {
    std::string version;
    std::string displayVersion;
    std::string url;
    std::optional<std::int64_t> length;
    std::string signature; // base64, as the feed carries it
    bool operator==(const UpdateItem&) const = default;
};

// The items of the feed in document order; throws korvane::Error when it is no RSS document.
std::vector<UpdateItem> parseUpdateFeed(std::string_view xml);

// Compares dot-separated version texts part by part, numbers as numbers ("2.10" > "2.9"); a
// missing part counts as 0. Negative, zero or positive.
int compareVersions(std::string_view a, std::string_view b);

// The highest item above the running build number, if any.
std::optional<UpdateItem> newestUpdate(const std::vector<UpdateItem>& items, std::string_view buildNumber);

} // namespace korvane
