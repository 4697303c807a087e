#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/SelectionSetType.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::KorvaneAPI {

class ResponseObject;

// One value of a checked answer: null, a scalar as it came (numbers already in the field's kind),
// a nested object or a list.
struct ResponseValue {
    enum class Kind { null, scalar, object, list };

    Kind kind = Kind::null;
    JSONValue scalar;
    std::shared_ptr<const ResponseObject> object;
    std::vector<ResponseValue> list;

    JSONValue json() const;
    bool operator==(const ResponseValue& other) const;
    std::size_t hash() const;
};

// The data of one object of a checked answer: its fields by response key and the selection sets
// that it fulfils (its own, the fragments spread into it and the inline fragments whose type
// condition its `__typename` met). Shared, never changed, by every set value that views it.
class ResponseObject {
public:
    ResponseObject(std::vector<std::pair<std::string, ResponseValue>> fields,
                   std::vector<const SelectionSetType*> fulfilled)
        : fields_(std::move(fields))
        , fulfilled_(std::move(fulfilled)) {}

    const ResponseValue* field(std::string_view key) const;
    const std::vector<std::pair<std::string, ResponseValue>>& fields() const noexcept { return fields_; }
    bool fulfills(const SelectionSetType& type) const;

    // The fields as a JSON object, nested objects included.
    JSONValue json() const;
    bool operator==(const ResponseObject& other) const { return fields_ == other.fields_; }
    std::size_t hash() const;

private:
    std::vector<std::pair<std::string, ResponseValue>> fields_;
    std::vector<const SelectionSetType*> fulfilled_;
};

// Checks an answer's "data" against a root selection set and keeps it. The whole answer is
// refused with GraphQLDecodingError when a non-null field is missing or null, when an object or
// list is expected and something else came, or when a scalar cannot be read as its type.
std::shared_ptr<const ResponseObject> decodeResponseData(const JSONValue& data, const SelectionSetType& root);

} // namespace korvane::KorvaneAPI
