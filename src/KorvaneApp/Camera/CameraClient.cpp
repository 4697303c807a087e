#include "KorvaneApp/Camera/CameraClient.h"

#include "Text/Collator.h"
#include "Text/Regex.h"

#include <algorithm>
#include <map>
#include <set>

namespace korvane {

std::vector<CameraEndpointSummary> summarizeCameraEndpoints(const CCAPIEndpointListing& listing) {
    // Anchored at the start, the lazy prefix finds the first place the versioned path begins.
    static const Text::Regex versioned("(?s).*?/ccapi/ver\\d+/(.+?)/?$");
    struct Entry {
        bool get = false, post = false, put = false, del = false;
        std::set<std::string> versions;
    };
    std::map<std::string, Entry> bySuffix;
    for (const auto& [version, endpoints] : listing) {
        for (const auto& endpoint : endpoints) {
            const auto text = endpoint.pathOrURL();
            if (!text) {
                continue;
            }
            const auto groups = versioned.matchAtStart(*text);
            if (!groups || groups->size() < 2 || !(*groups)[1]) {
                continue;
            }
            Entry& entry = bySuffix[*(*groups)[1]];
            entry.versions.insert(version);
            entry.get = entry.get || endpoint.get.value_or(false);
            entry.post = entry.post || endpoint.post.value_or(false);
            entry.put = entry.put || endpoint.put.value_or(false);
            entry.del = entry.del || endpoint.delete_.value_or(false);
        }
    }
    std::vector<CameraEndpointSummary> summaries;
    for (const auto& [suffix, entry] : bySuffix) {
        CameraEndpointSummary summary{suffix, {}, {entry.versions.begin(), entry.versions.end()}};
        if (entry.get) {
            summary.methods.push_back("GET");
        }
        if (entry.post) {
            summary.methods.push_back("POST");
        }
        if (entry.put) {
            summary.methods.push_back("PUT");
        }
        if (entry.del) {
            summary.methods.push_back("DELETE");
        }
        summaries.push_back(std::move(summary));
    }
    const auto english = Text::Collator::forLocale("en");
    std::stable_sort(summaries.begin(), summaries.end(),
                     [&](const CameraEndpointSummary& a, const CameraEndpointSummary& b) {
                         return english.ordersBefore(a.path, b.path);
                     });
    return summaries;
}

} // namespace korvane
