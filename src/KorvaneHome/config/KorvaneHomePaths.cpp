#include "KorvaneHome/config/KorvaneHomePaths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

std::string appendingPathComponent(std::string_view folder, std::string_view name) {
    std::string result(folder);
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    while (!name.empty() && name.front() == '/') {
        name.remove_prefix(1);
    }
    if (name.empty()) {
        return result;
    }
    if (result.empty()) {
        return std::string(name);
    }
    if (result.back() != '/') {
        result += '/';
    }
    result += name;
    return result;
}

std::string systemHomeDirectory() {
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (found && found->pw_dir && *found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

} // namespace

std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) {
        return home;
    }
    return systemHomeDirectory();
}

std::string KorvaneHomePaths::defaultDirectory() {
    // A run against a stand-in of the service keeps its sign-in and upload records apart from the
    // real account's without moving the whole home, so that the user's own folders, where the
    // photos are, stay where the chooser and every path shown have them.
    if (const char* configured = std::getenv("KORVANE_HOME"); configured && configured[0] == '/') {
        return configured;
    }
    return appendingPathComponent(homeDirectory(), ".korvane");
}

std::string KorvaneHomePaths::expandTilde(std::string_view path) {
    if (path == "~") {
        return homeDirectory();
    }
    if (path.starts_with("~/")) {
        return appendingPathComponent(homeDirectory(), path.substr(2));
    }
    return std::string(path);
}

std::string KorvaneHomePaths::path(std::string_view fileName) const {
    return appendingPathComponent(directory, fileName);
}

bool KorvaneEnvironmentName::isValid(std::string_view name) noexcept {
    auto isAlphanumeric = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (name.empty() || !isAlphanumeric(name.front())) {
        return false;
    }
    for (char c : name) {
        if (!isAlphanumeric(c) && c != '.' && c != '-' && c != '_') {
            return false;
        }
    }
    return true;
}

} // namespace korvane
