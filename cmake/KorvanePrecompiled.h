// The standard library's headers most files of a target include, compiled once per target in a
// grouped build (KORVANE_PRECOMPILED_HEADERS) instead of once per group of files. Qt's are left
// out: they would bring their keywords (signals, slots, emit) into files that name such things
// without Qt.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>
