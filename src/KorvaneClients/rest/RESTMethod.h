#pragma once

#include <optional>
#include <string_view>

namespace korvane {

enum class RESTMethod { get, patch, post, put, delete_ };

constexpr std::string_view rawValue(RESTMethod method) {
    switch (method) {
    case RESTMethod::get:
        return "GET";
    case RESTMethod::patch:
        return "PATCH";
    case RESTMethod::post:
        return "POST";
    case RESTMethod::put:
        return "PUT";
    case RESTMethod::delete_:
        return "DELETE";
    }
    return "GET";
}

// The method of a raw value; exact, case-sensitive match only ("get" is no method).
constexpr std::optional<RESTMethod> restMethod(std::string_view raw) {
    for (auto m :
         {RESTMethod::get, RESTMethod::patch, RESTMethod::post, RESTMethod::put, RESTMethod::delete_}) {
        if (rawValue(m) == raw) {
            return m;
        }
    }
    return std::nullopt;
}

} // namespace korvane
