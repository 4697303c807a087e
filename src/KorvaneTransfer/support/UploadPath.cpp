/*
 * Works on slash-separated paths as text: one function makes a path absolute, and the others walk
 * or cut its components without changing it.
 */
#include "KorvaneTransfer/support/UploadPath.h"

#include "KorvaneHome/files/POSIX.h"

namespace korvane {

std::string standardizePath(std::string_view path, std::string_view base) {
    // An absolute path, as a scan's are, is standardized where it lies, not copied first.
    if (path.starts_with('/')) {
        return POSIX::standardizePath(path);
    }
    // "a" against "/Users/x" becomes "/Users/x/a" before folding.
    std::string absolute;
    absolute.append(base).append("/").append(path);
    // Always rooted, so the home folder's path rules fold "." and ".." and never expand "~".
    if (!absolute.starts_with('/')) {
        // Reached when the base itself is relative: "work" and "a" give "work/a", then "/work/a".
        absolute.insert(absolute.begin(), '/');
    }
    return POSIX::standardizePath(absolute);
}

bool hasHiddenComponent(std::string_view path) {
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        // "." and ".." begin with a dot too, so "a/../b" counts as hidden.
        if (end > start && path[start] == '.') {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::string_view pathBaseNameView(std::string_view path) {
    // Stopping at one character keeps "/" for the search below, which then cuts after it and gives
    // an empty name.
    while (path.size() > 1 && path.ends_with('/')) {
        path.remove_suffix(1);
    }
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isStandardPath(std::string_view path) {
    if (!path.starts_with('/')) {
        return false;
    }
    if (path.size() == 1) {
        return true;
    }
    // The bound includes path.size() so that a closing slash is seen: in "/a/" the last round
    // starts at 3, finds an empty component and refuses the path.
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::string pathBaseName(std::string_view path) {
    return std::string(pathBaseNameView(path));
}

} // namespace korvane
