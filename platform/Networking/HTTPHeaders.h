#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// HTTP header fields in order, with names compared without regard to case.
class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    HTTPHeaders() = default;
    HTTPHeaders(std::initializer_list<Field> fields)
        : fields_(fields) {}

    // The first value of the name, or none.
    std::optional<std::string> value(std::string_view name) const;
    bool contains(std::string_view name) const { return value(name).has_value(); }
    // Replaces every field of the name with one field.
    void set(std::string_view name, std::string_view value);
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);

    const std::vector<Field>& fields() const noexcept { return fields_; }
    bool empty() const noexcept { return fields_.empty(); }

    static bool namesEqual(std::string_view a, std::string_view b);

    bool operator==(const HTTPHeaders&) const = default;

private:
    std::vector<Field> fields_;
};

} // namespace korvane
