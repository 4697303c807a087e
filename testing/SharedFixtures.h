#pragma once

#include <functional>
#include <string>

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

} // namespace korvane::testing
