#include "Defaults/PreferenceStore.h"

#include "Base/Error.h"
#include "Defaults/ConfigurationFolder.h"
#include "Defaults/FileReplacement.h"
#include "Defaults/RegularFileReading.h"

#include <boost/json.hpp>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korvane {

namespace {

// A few window frames and switches; anything near this size is not a defaults file.
constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;

// The file's bytes; none when it does not exist. Throws FileFailure when it is there but cannot
// be read, and never waits on whatever else may have been put there.
std::optional<std::string> contentsOf(const std::filesystem::path& file) {
    try {
        return RegularFile::read<std::string>(file, maximumFileSize, true);
    } catch (const FileFailure& failure) {
        if (failure.operation() == "open" && failure.code() == ENOTDIR) {
            return std::nullopt;
        }
        throw;
    }
}

// The suite's object; empty when the file holds none.
boost::json::object objectIn(const std::optional<std::string>& contents) {
    if (!contents) {
        return {};
    }
    boost::system::error_code error;
    boost::json::value value = boost::json::parse(*contents, error);
    if (error || !value.is_object()) {
        return {};
    }
    return std::move(value.as_object());
}

} // namespace

PreferenceStore::PreferenceStore(std::string_view suite, std::filesystem::path folder) {
    if (suite.empty() || suite == "." || suite == ".." || suite.find('/') != std::string_view::npos ||
        suite.find('\0') != std::string_view::npos) {
        throw Error("A defaults suite is named by a plain file name, not \"" + std::string(suite) + "\".");
    }
    file_ = std::move(folder) / (std::string(suite) + ".json");
}

PreferenceStore& PreferenceStore::standard() {
    static PreferenceStore defaults(standardSuite);
    return defaults;
}

std::filesystem::path PreferenceStore::defaultFolder() {
    return configurationFolder() / "Korvane";
}

std::optional<std::string> PreferenceStore::contentsForLookUp() const {
    std::lock_guard lock(mutex_);
    try {
        return contentsOf(file_);
    } catch (const FileFailure&) {
        return std::nullopt; // unreadable: nothing stored, as far as a look-up can tell
    }
}

std::optional<bool> PreferenceStore::boolValue(std::string_view key) const {
    const boost::json::object suite = objectIn(contentsForLookUp());
    const boost::json::value* value = suite.if_contains(boost::json::string_view(key.data(), key.size()));
    if (!value || !value->is_bool()) {
        return std::nullopt;
    }
    return value->as_bool();
}

std::optional<std::string> PreferenceStore::stringValue(std::string_view key) const {
    const boost::json::object suite = objectIn(contentsForLookUp());
    const boost::json::value* value = suite.if_contains(boost::json::string_view(key.data(), key.size()));
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return std::string(value->as_string());
}

void PreferenceStore::set(std::string_view key, bool value) {
    std::lock_guard lock(mutex_);
    boost::json::object suite = objectIn(contentsOf(file_));
    suite[boost::json::string_view(key.data(), key.size())] = value;
    replaceFile(file_, boost::json::serialize(suite) + "\n", 0600);
}

void PreferenceStore::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    boost::json::object suite = objectIn(contentsOf(file_));
    suite[boost::json::string_view(key.data(), key.size())] =
        boost::json::string_view(value.data(), value.size());
    replaceFile(file_, boost::json::serialize(suite) + "\n", 0600);
}

} // namespace korvane
