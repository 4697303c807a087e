#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The path made absolute against the base (callers pass the current directory), with "." left
// out and ".." taking back one component (none above the root): "../a/./b" against "/Users/x"
// gives "/Users/a/b".
std::string standardizePath(std::string_view path, std::string_view base);

// Whether some component of the path begins with ".".
bool hasHiddenComponent(std::string_view path);

// The last component after trailing slashes are dropped: "/a/b/" gives "b", "/" and "" give "".
std::string pathBaseName(std::string_view path);
// Whether `path` is absolute and already what standardizePath makes of it: no empty, "." or ".."
// component and no slash at its end.
bool isStandardPath(std::string_view path);
// The same, lying in `path`.
std::string_view pathBaseNameView(std::string_view path);

} // namespace korvane
