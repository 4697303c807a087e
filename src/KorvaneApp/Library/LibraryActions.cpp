#include "KorvaneApp/Library/LibraryActions.h"

#include "Concurrency/Task.h"
#include "KorvaneHome/files/POSIX.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Networking/HTTPClient.h"
#include "Text/Text.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>

namespace korvane {

namespace {

std::string lowercased(std::string_view text) {
    return Text::lowercased(text);
}

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The next name not yet taken, reserved in `taken`.
std::string reserveName(std::string_view name, std::set<std::string>& taken) {
    std::string chosen = uniqueFileName(name, taken);
    taken.insert(lowercased(chosen));
    return chosen;
}

} // namespace

std::string addResultMessage(std::string_view journeyName, std::int64_t requested, std::int64_t failed) {
    const std::string name(journeyName);
    if (requested - failed < 1) {
        if (requested == 1) {
            return "Couldn't add the photo to " + name;
        }
        return "Couldn't add these " + std::to_string(requested) + " photos to " + name;
    }
    if (failed > 0) {
        return "Added " + std::to_string(requested - failed) + " of " + std::to_string(requested) +
               " photos to " + name + "; " + std::to_string(failed) + " couldn't be added";
    }
    return "Added " + std::to_string(requested) + (requested == 1 ? " photo" : " photos") + " to " + name;
}

std::string sanitizedFileName(std::string_view name) {
    // The last path component; a name ending in "/" is that component without the slash.
    std::string_view last = name;
    while (!last.empty() && last.back() == '/') {
        last.remove_suffix(1);
    }
    if (const auto slash = last.rfind('/'); slash != std::string_view::npos) {
        last.remove_prefix(slash + 1);
    }
    std::string replaced(last);
    std::replace(replaced.begin(), replaced.end(), ':', '-');
    std::string_view trimmed = trimWhiteSpaceAndNewlines(replaced);
    while (!trimmed.empty() && trimmed.front() == '.') {
        trimmed.remove_prefix(1);
    }
    return trimmed.empty() ? "Photo" : std::string(trimmed);
}

std::string uniqueFileName(std::string_view name, const std::set<std::string>& taken) {
    const std::string sanitized = sanitizedFileName(name);
    if (!taken.contains(lowercased(sanitized))) {
        return sanitized;
    }
    const auto dot = sanitized.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < sanitized.size();
    const std::string base = hasExtension ? sanitized.substr(0, dot) : sanitized;
    const std::string extension = hasExtension ? sanitized.substr(dot + 1) : std::string();
    for (std::int64_t k = 2;; ++k) {
        std::string candidate = base + " " + std::to_string(k) + (extension.empty() ? "" : "." + extension);
        if (!taken.contains(lowercased(candidate))) {
            return candidate;
        }
    }
}

Async<DownloadOutcome> downloadOriginals(std::vector<DownloadItem> items, std::string folder) {
    std::set<std::string> taken;
    try {
        for (const auto& entry : POSIX::listDirectory(folder)) {
            taken.insert(lowercased(entry));
        }
    } catch (const std::exception&) {
        // An unreadable folder only loses the check against the names already there; the moves
        // below still never replace a file.
    }
    DownloadOutcome outcome;
    for (const auto& item : items) {
        if (isCancelled()) {
            break;
        }
        // A name with NUL would be cut short by every file call and name another file.
        if (item.fileName.find('\0') != std::string::npos) {
            outcome.failed.push_back(item.fileName);
            continue;
        }
        // Inside the target folder, so the move is a rename on one file system, and under a name
        // no other user of a shared temporary folder could have prepared.
        std::string partial;
        try {
            partial = POSIX::makeTemporaryFile(folder, ".korvane-download-");
        } catch (const std::exception&) {
            outcome.failed.push_back(item.fileName);
            continue;
        }
        HTTPRequest request;
        request.url = item.url;
        request.totalTimeout = std::chrono::seconds(60);
        std::optional<HTTPResponseHead> head;
        try {
            head = co_await HTTPClient::shared().download(std::move(request), partial);
        } catch (...) {
            // The transfer failed or was cancelled: the item is not saved (a cancelled run stops
            // at the next item).
        }
        if (!head || head->status < 200 || head->status > 299) {
            removeQuietly(partial);
            outcome.failed.push_back(item.fileName);
            continue;
        }
        bool moved = false;
        try {
            // A file may have been made under the chosen name since the listing: take the next
            // name rather than replace it.
            for (;;) {
                const std::string target = folder + "/" + reserveName(item.fileName, taken);
                if (POSIX::renameNoReplace(partial, target)) {
                    outcome.saved.push_back(target);
                    moved = true;
                    break;
                }
            }
        } catch (const std::exception&) {
        }
        if (!moved) {
            removeQuietly(partial);
            outcome.failed.push_back(item.fileName);
        }
    }
    co_return outcome;
}

} // namespace korvane
