#include "Networking/HTTPHeaders.h"

#include <algorithm>

namespace korvane {

bool HTTPHeaders::namesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
    for (const auto& [k, v] : fields_) {
        if (namesEqual(k, name))
            return v;
    }
    return std::nullopt;
}

void HTTPHeaders::set(std::string_view name, std::string_view value) {
    remove(name);
    add(name, value);
}

void HTTPHeaders::add(std::string_view name, std::string_view value) {
    fields_.emplace_back(name, value);
}

void HTTPHeaders::remove(std::string_view name) {
    std::erase_if(fields_, [&](const Field& f) { return namesEqual(f.first, name); });
}

} // namespace korvane
