/*
 * Keeps the fields in a plain list searched from the front, so a name may stand in it several
 * times.
 */
#include "Networking/HTTPHeaders.h"

#include "Text/ASCIICase.h"

namespace korvane {

bool HTTPHeaders::namesEqual(std::string_view a, std::string_view b) {
    return Text::asciiCaseInsensitiveEqual(a, b);
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
    for (const auto& [k, v] : fields_) {
        if (namesEqual(k, name)) {
            return v;
        }
    }
    return std::nullopt;
}

void HTTPHeaders::set(std::string_view name, std::string_view value) {
    // The old fields go first, so the replacement stands at the end of the list, not in their
    // place.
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
