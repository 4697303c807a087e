#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/EnumValue.h"
#include "KorvaneGraphQL/SelectionSetType.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::KorvaneAPI {

class ResponseObject;

// The base of every generated selection-set type: a read-only view of one object of a checked
// answer. Nested sets, fragments and inline fragments of the same object share its data.
class SelectionSet {
public:
    explicit SelectionSet(std::shared_ptr<const ResponseObject> object);

    const std::shared_ptr<const ResponseObject>& responseObject() const noexcept { return object_; }
    std::size_t hashValue() const;
    friend bool operator==(const SelectionSet& a, const SelectionSet& b);

protected:
    // Defined in SelectionSetRead.h, which only generated sources include.
    template <class T> T read(std::string_view key) const;
    template <class Set> std::optional<Set> readInlineFragment() const;

private:
    std::shared_ptr<const ResponseObject> object_;
};

std::shared_ptr<const ResponseObject> decodeResponseData(const JSONValue& data, const SelectionSetType& root);

} // namespace korvane::KorvaneAPI
