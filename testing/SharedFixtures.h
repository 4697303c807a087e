#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Fixtures that many test processes of a run make alike (the rows of a table are processes of
// their own), made once for the run: where KORVANE_TEST_PICTURES names a folder (scripts/test
// sets one for its run), the first process that needs one makes it there under its key's lock
// while the others wait, and later ones take what it made. Without the variable each process makes
// its own. A key names the maker and every argument that decides the bytes: two fixtures under one
// key must be the same bytes.
namespace korvane::testing {

// The bytes `make` returns when given a folder of its own to work in (removed after), or what
// another process made under the same key.
std::string madeOrShared(const std::string& key, const std::function<std::string(const std::string&)>& make);

// The file `make(folder, name)` writes and names, at `folder + "/" + name`. Without a shared folder
// it is made there; with one it is made once for the run (in a folder of the shared one, removed
// after) and copied here, so that each test owns its own file to change, move or remove. Only that
// file reaches `folder`.
std::string fileMadeOrShared(const std::string& key, const std::string& folder, const std::string& name,
                             const std::function<std::string(const std::string&, const std::string&)>& make);

// A key: the maker's name, then each argument that decides the bytes, by name; a text with its
// length, so that no two lists of arguments read alike.
class FixtureKey {
public:
    explicit FixtureKey(std::string_view maker);
    FixtureKey& text(std::string_view name, std::string_view value);
    FixtureKey& whole(std::string_view name, long long value);
    // Every digit a double holds: two values that differ anywhere are two keys.
    FixtureKey& real(std::string_view name, double value);
    FixtureKey& flag(std::string_view name, bool value);
    // The extension of a file's name, which picks the format the programs write.
    FixtureKey& extensionOf(const std::string& name);
    // The number of processors this process may use: an encoder that splits its work by them (x264
    // at a set bit rate) writes other bytes on another number.
    FixtureKey& processors();
    FixtureKey& textOrNone(std::string_view name, const std::optional<std::string>& value);
    FixtureKey& wholeOrNone(std::string_view name, const std::optional<int>& value);
    const std::string& key() const { return key_; }

private:
    FixtureKey& add(std::string_view name, std::string_view value);
    std::string key_;
};

} // namespace korvane::testing
