#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// One suite of the preference store: a JSON object in "<suite>.json" in the defaults folder.
// Every look-up reads the file, so a value another process wrote is seen at once; every write
// replaces the file atomically and keeps the other keys as they were. A missing, unreadable or
// unparsable file holds nothing. Safe to use from several threads.
class PreferenceStore {
public:
    static constexpr std::string_view standardSuite = "standard";

    // `suite` names the file; a name that is empty, ".", ".." or holds "/" is refused (Error).
    explicit PreferenceStore(std::string_view suite, std::filesystem::path folder = defaultFolder());
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The application's own suite in the default folder, made on first use.
    static PreferenceStore& standard();
    // "Korvane" in the user's configuration folder.
    static std::filesystem::path defaultFolder();

    const std::filesystem::path& file() const noexcept { return file_; }

    // The Boolean stored under the key; none when there is nothing under it or a value of another
    // type (the text "yes" is no Boolean).
    std::optional<bool> boolValue(std::string_view key) const;
    // The text stored under the key; none when there is nothing under it or a value of another type.
    std::optional<std::string> stringValue(std::string_view key) const;
    // Stores the Boolean under the key. Throws FileFailure when the file cannot be written, or when
    // it is there but cannot be read (its other keys would be lost).
    void set(std::string_view key, bool value);
    // Stores the text under the key; fails as `set` does.
    void setString(std::string_view key, std::string_view value);

private:
    // The file's bytes; none when it is missing or cannot be read.
    std::optional<std::string> contentsForLookUp() const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
};

} // namespace korvane
