/*
 * Names the HTTP methods of REST calls and gives their uppercase request names.
 */
#pragma once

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
    // Reached only by a value outside the enumerators, such as one from a cast.
    return "GET";
}

} // namespace korvane
