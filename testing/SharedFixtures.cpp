#include "testing/SharedFixtures.h"

#include "testing/ChildProcess.h"
#include "testing/FileContents.h"
#include "testing/TemporaryDirectory.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace korvane::testing {

namespace {

// The folder a run of many test processes shares its fixtures in, or none: each process makes
// its own.
std::optional<std::filesystem::path> sharedFolder() {
    const char* folder = std::getenv("KORVANE_TEST_PICTURES");
    if (folder == nullptr || *folder == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

// The key's letters and digits, for a reader of the folder, and its FNV-1a hash, for the rest.
std::string sharedName(const std::string& key) {
    std::uint64_t hash = 14695981039346656037ull;
    std::string readable;
    for (const char c : key) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        if (readable.size() < 64) {
            readable.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '-');
        }
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return readable + "." + hex;
}

// The lock of one key's fixture in the shared folder, held while it lives: one process makes the
// fixture while the others wait, then read it.
class KeyLock {
public:
    explicit KeyLock(const std::filesystem::path& fixture)
        : fd_(::open((fixture.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
        if (fd_ < 0) {
            throw std::runtime_error("cannot open the lock of " + fixture.string());
        }
        const int fd = fd_;
        if (!waitUntil([fd] { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }, std::chrono::seconds(240))) {
            ::close(fd_);
            throw std::runtime_error("another test process kept " + fixture.string() + " for four minutes");
        }
    }
    KeyLock(const KeyLock&) = delete;
    KeyLock& operator=(const KeyLock&) = delete;
    ~KeyLock() { ::close(fd_); }

private:
    int fd_;
};

} // namespace

FixtureKey::FixtureKey(std::string_view maker)
    : key_(maker) {}

FixtureKey& FixtureKey::add(std::string_view name, std::string_view value) {
    key_ += ' ';
    key_ += name;
    key_ += '=';
    key_ += value;
    return *this;
}

FixtureKey& FixtureKey::text(std::string_view name, std::string_view value) {
    return add(name, std::to_string(value.size()) + ":" + std::string(value));
}

FixtureKey& FixtureKey::whole(std::string_view name, long long value) {
    return add(name, std::to_string(value));
}

FixtureKey& FixtureKey::real(std::string_view name, double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.17g", value);
    return add(name, digits);
}

FixtureKey& FixtureKey::flag(std::string_view name, bool value) {
    return add(name, value ? "yes" : "no");
}

FixtureKey& FixtureKey::extensionOf(const std::string& name) {
    return text("extension", std::filesystem::path(name).extension().string());
}

FixtureKey& FixtureKey::processors() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (::sched_getaffinity(0, sizeof usable, &usable) != 0) {
        throw std::runtime_error("cannot tell the processors this process may use");
    }
    return whole("processors", CPU_COUNT(&usable));
}

FixtureKey& FixtureKey::textOrNone(std::string_view name, const std::optional<std::string>& value) {
    return value ? text(name, *value) : add(name, "none");
}

FixtureKey& FixtureKey::wholeOrNone(std::string_view name, const std::optional<int>& value) {
    return value ? whole(name, *value) : add(name, "none");
}

std::string madeOrShared(const std::string& key, const std::function<std::string(const std::string&)>& make) {
    const auto shared = sharedFolder();
    if (!shared) {
        const TemporaryDirectory folder;
        return make(folder.path());
    }
    std::filesystem::create_directories(*shared);
    const std::filesystem::path path = *shared / sharedName(key);
    const KeyLock lock(path);
    if (std::filesystem::exists(path)) {
        return readText(path.string());
    }
    const TemporaryDirectory folder;
    std::string bytes = make(folder.path());
    // Only a whole fixture is shared: written beside, then renamed into place.
    if (!bytes.empty()) {
        const std::string written = path.string() + ".written";
        writeText(written, bytes);
        std::filesystem::rename(written, path);
    }
    return bytes;
}

std::string fileMadeOrShared(const std::string& key, const std::string& folder, const std::string& name,
                             const std::function<std::string(const std::string&, const std::string&)>& make) {
    const auto shared = sharedFolder();
    if (!shared) {
        return make(folder, name);
    }
    std::filesystem::create_directories(*shared);
    const std::filesystem::path path = *shared / sharedName(key);
    const std::string copy = folder + "/" + name;
    const KeyLock lock(path);
    if (!std::filesystem::exists(path)) {
        // Made in a folder of the shared one (not the caller's, nor the temporary folder a test
        // may be watching), left by no killed process, then renamed into place whole.
        const std::filesystem::path making = path.string() + ".making";
        std::filesystem::remove_all(making);
        std::filesystem::create_directories((making / name).parent_path());
        const std::string made = make(making.string(), name);
        std::filesystem::rename(made, path);
        std::filesystem::remove_all(making);
    }
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

} // namespace korvane::testing
