/*
 * Works out which API versions a camera offers for each endpoint and picks the highest. The
 * constructor reduces a listing to two maps keyed by the path behind the version, one with the
 * best version and one with all of them; lookups read these maps and add() merges in a further
 * listing.
 */
#include "KorvaneCCAPI/transport/CCAPIVersionResolver.h"

#include "KorvaneCCAPI/errors/CCAPIError.h"

#include <algorithm>
#include <charconv>
#include <regex>

namespace korvane {

// Reads "ver110" as 110 and "ver-1" as -1; "ver", "ver1a" and numbers beyond 64 bits give nothing.
// Comparing numbers matters because as text "ver1000" sorts before "ver110".
std::optional<std::int64_t> versionNumber(std::string_view key) {
    if (!key.starts_with("ver")) {
        return std::nullopt;
    }
    std::string_view digits = key.substr(3);
    bool negative = false;
    // The sign is handled by hand because std::from_chars takes no leading "+".
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // Read with the sign so that the most negative number still fits.
    const std::string text = (negative ? "-" : "") + std::string(digits);
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

CCAPIVersionResolver::CCAPIVersionResolver(const CCAPIEndpointListing& listing) {
    // The pointers refer to keys inside the listing, so they are valid only while it lives, which
    // covers this constructor.
    std::vector<std::pair<std::int64_t, const std::string*>> keys;
    for (const auto& [key, entries] : listing) {
        if (auto number = versionNumber(key)) {
            keys.emplace_back(*number, &key);
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    static const std::regex versioned("ccapi/ver[0-9]+/");
    for (const auto& [number, key] : keys) {
        for (const CCAPIRootEndpoint& entry : listing.at(*key)) {
            const auto text = entry.pathOrURL();
            if (!text) {
                continue;
            }
            std::smatch match;
            if (!std::regex_search(*text, match, versioned)) {
                continue;
            }
            // "/ccapi/ver100/shooting/settings/" leaves "shooting/settings". The version recorded
            // for it is the listing's key, not the digits in the path.
            std::string suffix = match.suffix().str();
            while (suffix.ends_with('/')) {
                suffix.pop_back();
            }
            if (suffix.empty()) {
                continue;
            }
            auto& versions = allBySuffix[suffix];
            if (std::find(versions.begin(), versions.end(), *key) == versions.end()) {
                versions.push_back(*key);
                std::stable_sort(versions.begin(), versions.end(),
                                 [](const std::string& a, const std::string& b) {
                                     return *versionNumber(a) < *versionNumber(b);
                                 });
            }
            // The list is sorted ascending, so its last element is the highest version.
            bySuffix[suffix] = versions.back();
        }
    }
}

std::string CCAPIVersionResolver::version(std::string_view suffix) const {
    // An empty map means no listing gave a usable endpoint, which is a different error from one
    // missing endpoint.
    if (bySuffix.empty()) {
        throw CCAPIError::notDiscovered();
    }
    if (auto found = bySuffix.find(suffix); found != bySuffix.end()) {
        return found->second;
    }
    throw CCAPIError::notActivated("This camera does not advertise the \"" + std::string(suffix) +
                                   "\" endpoint.");
}

// The result has no leading slash, and an unknown suffix throws as in version().
std::string CCAPIVersionResolver::path(std::string_view suffix) const {
    return "ccapi/" + version(suffix) + "/" + std::string(suffix);
}

std::vector<std::string> CCAPIVersionResolver::allVersions(std::string_view suffix) const {
    if (auto found = allBySuffix.find(suffix); found != allBySuffix.end() && !found->second.empty()) {
        return found->second;
    }
    // A miss goes through version(), so an unknown suffix throws here too instead of giving an
    // empty list.
    return {version(suffix)};
}

void CCAPIVersionResolver::add(const CCAPIEndpointListing& listing) {
    const CCAPIVersionResolver added(listing);
    for (const auto& [suffix, version] : added.bySuffix) {
        auto known = bySuffix.find(suffix);
        if (known == bySuffix.end()) {
            bySuffix.emplace(suffix, version);
        } else if (versionNumber(version) > versionNumber(known->second)) {
            known->second = version;
        }
    }
    for (const auto& [suffix, versions] : added.allBySuffix) {
        auto& all = allBySuffix[suffix];
        for (const auto& version : versions) {
            if (std::find(all.begin(), all.end(), version) == all.end()) {
                all.push_back(version);
            }
        }
        // New versions were appended at the end, so the ascending order has to be restored.
        std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
            return versionNumber(a) < versionNumber(b);
        });
    }
}

} // namespace korvane
