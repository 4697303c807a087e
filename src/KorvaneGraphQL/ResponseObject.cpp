#include "KorvaneGraphQL/ResponseObject.h"

#include "KorvaneGraphQL/GraphQLDecodingError.h"
#include "KorvaneGraphQL/SchemaMetadata.h"

#include <algorithm>

namespace korvane::KorvaneAPI {

namespace {

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

std::string_view expectedName(const OutputType& type) {
    switch (type.scalarKind) {
    case ScalarKind::integer:
        return "Int";
    case ScalarKind::floatingPoint:
        return "Float";
    case ScalarKind::boolean:
        return "Boolean";
    case ScalarKind::string:
    case ScalarKind::enumeration:
    case ScalarKind::custom:
        return "String"; // enumerations and custom scalars travel as text
    }
    return "String";
}

class Decoder {
public:
    std::shared_ptr<const ResponseObject> object(const JSONValue::Object& json,
                                                 const std::vector<const SelectionSetType*>& sets) {
        std::optional<ObjectType> objectType;
        if (auto it = json.find("__typename"); it != json.end()) {
            if (const auto* name = it->second.stringValue()) {
                objectType = SchemaMetadata::objectType(*name);
            }
        }

        std::vector<const SelectionSetType*> fulfilled;
        std::vector<std::pair<std::string_view, std::vector<const OutputType*>>> collected;
        auto collect = [&](auto& self, const SelectionSetType& set) -> void {
            if (std::find(fulfilled.begin(), fulfilled.end(), &set) != fulfilled.end()) {
                return;
            }
            fulfilled.push_back(&set);
            for (const auto& selection : set.selections) {
                if (selection.kind == Selection::Kind::field) {
                    auto it = std::find_if(collected.begin(), collected.end(),
                                           [&](const auto& entry) { return entry.first == selection.name; });
                    if (it == collected.end()) {
                        collected.push_back({selection.name, {selection.type}});
                    } else {
                        it->second.push_back(selection.type);
                    }
                    continue;
                }
                const auto& sub = selection.set();
                // A fragment on the set's own parent type applies by construction; any other
                // type condition is judged by the object's typename.
                if (sub.parent == set.parent || sub.parent.isSatisfiedBy(objectType)) {
                    self(self, sub);
                }
            }
        };
        for (const auto* set : sets) {
            collect(collect, *set);
        }

        std::vector<std::pair<std::string, ResponseValue>> fields;
        fields.reserve(collected.size());
        for (const auto& [key, types] : collected) {
            path_.emplace_back(key);
            auto it = json.find(key);
            fields.emplace_back(std::string(key), value(it == json.end() ? nullptr : &it->second, types));
            path_.pop_back();
        }
        return std::make_shared<const ResponseObject>(std::move(fields), std::move(fulfilled));
    }

    ResponseValue value(const JSONValue* json, const std::vector<const OutputType*>& types) {
        const OutputType& type = *types.front();
        if (type.kind == OutputType::Kind::nonNull) {
            if (!json) {
                fail(GraphQLDecodingError::Kind::missingValue);
            }
            if (json->isNull()) {
                fail(GraphQLDecodingError::Kind::unexpectedNull);
            }
            return value(json, inner(types));
        }
        if (!json || json->isNull()) {
            return {};
        }
        switch (type.kind) {
        case OutputType::Kind::list: {
            const auto* array = json->arrayValue();
            if (!array) {
                fail(GraphQLDecodingError::Kind::wrongType, *json, "a list");
            }
            ResponseValue out;
            out.kind = ResponseValue::Kind::list;
            out.list.reserve(array->size());
            auto elementTypes = inner(types);
            for (std::size_t i = 0; i < array->size(); ++i) {
                path_.push_back(std::to_string(i));
                out.list.push_back(value(&(*array)[i], elementTypes));
                path_.pop_back();
            }
            return out;
        }
        case OutputType::Kind::object: {
            const auto* members = json->objectValue();
            if (!members) {
                fail(GraphQLDecodingError::Kind::wrongType, *json, "an object");
            }
            std::vector<const SelectionSetType*> sets;
            for (const auto* t : types) {
                if (t->kind == OutputType::Kind::object) {
                    sets.push_back(&t->set());
                }
            }
            ResponseValue out;
            out.kind = ResponseValue::Kind::object;
            out.object = object(*members, sets);
            return out;
        }
        case OutputType::Kind::scalar:
            return scalar(*json, type);
        case OutputType::Kind::nonNull:
            break;
        }
        return {};
    }

    std::shared_ptr<const ResponseObject> root(const JSONValue& data, const SelectionSetType& set) {
        const auto* members = data.objectValue();
        if (!members) {
            fail(GraphQLDecodingError::Kind::wrongType, data, "an object");
        }
        return object(*members, {&set});
    }

private:
    ResponseValue scalar(const JSONValue& json, const OutputType& type) {
        ResponseValue out;
        out.kind = ResponseValue::Kind::scalar;
        switch (type.scalarKind) {
        case ScalarKind::integer:
            if (json.kind() == JSONValue::Kind::int_ || json.kind() == JSONValue::Kind::double_) {
                if (auto i = json.intValue()) {
                    out.scalar = JSONValue(*i);
                    return out;
                }
            }
            break;
        case ScalarKind::floatingPoint:
            if (json.kind() == JSONValue::Kind::int_ || json.kind() == JSONValue::Kind::double_) {
                out.scalar = JSONValue(*json.doubleValue());
                return out;
            }
            break;
        case ScalarKind::boolean:
            if (json.kind() == JSONValue::Kind::bool_) {
                out.scalar = json;
                return out;
            }
            break;
        case ScalarKind::string:
        case ScalarKind::enumeration:
        case ScalarKind::custom:
            if (json.kind() == JSONValue::Kind::string) {
                out.scalar = json;
                return out;
            }
            break;
        }
        fail(GraphQLDecodingError::Kind::couldNotConvert, json, std::string(expectedName(type)));
    }

    static std::vector<const OutputType*> inner(const std::vector<const OutputType*>& types) {
        std::vector<const OutputType*> out;
        out.reserve(types.size());
        for (const auto* t : types) {
            out.push_back(t->inner ? t->inner : t);
        }
        return out;
    }

    [[noreturn]] void fail(GraphQLDecodingError::Kind kind, std::optional<JSONValue> value = std::nullopt,
                           std::string expected = {}) {
        throw GraphQLDecodingError(kind, path_, std::move(value), std::move(expected));
    }

    std::vector<std::string> path_;
};

} // namespace

JSONValue ResponseValue::json() const {
    switch (kind) {
    case Kind::null:
        return JSONValue();
    case Kind::scalar:
        return scalar;
    case Kind::object:
        return object->json();
    case Kind::list: {
        JSONValue::Array out;
        out.reserve(list.size());
        for (const auto& v : list) {
            out.push_back(v.json());
        }
        return out;
    }
    }
    return JSONValue();
}

bool ResponseValue::operator==(const ResponseValue& other) const {
    if (kind != other.kind) {
        return false;
    }
    switch (kind) {
    case Kind::null:
        return true;
    case Kind::scalar:
        return scalar == other.scalar;
    case Kind::object:
        return object == other.object || *object == *other.object;
    case Kind::list:
        return list == other.list;
    }
    return false;
}

std::size_t ResponseValue::hash() const {
    std::size_t seed = static_cast<std::size_t>(kind);
    switch (kind) {
    case Kind::null:
        break;
    case Kind::scalar:
        combine(seed, scalar.hash());
        break;
    case Kind::object:
        combine(seed, object->hash());
        break;
    case Kind::list:
        combine(seed, list.size());
        for (const auto& v : list) {
            combine(seed, v.hash());
        }
        break;
    }
    return seed;
}

const ResponseValue* ResponseObject::field(std::string_view key) const {
    for (const auto& [k, v] : fields_) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

bool ResponseObject::fulfills(const SelectionSetType& type) const {
    return std::find(fulfilled_.begin(), fulfilled_.end(), &type) != fulfilled_.end();
}

JSONValue ResponseObject::json() const {
    JSONValue::Object out;
    for (const auto& [k, v] : fields_) {
        out.emplace(k, v.json());
    }
    return out;
}

std::size_t ResponseObject::hash() const {
    std::size_t seed = fields_.size();
    for (const auto& [k, v] : fields_) {
        combine(seed, std::hash<std::string_view>{}(k));
        combine(seed, v.hash());
    }
    return seed;
}

std::shared_ptr<const ResponseObject> decodeResponseData(const JSONValue& data,
                                                         const SelectionSetType& root) {
    return Decoder().root(data, root);
}

} // namespace korvane::KorvaneAPI
