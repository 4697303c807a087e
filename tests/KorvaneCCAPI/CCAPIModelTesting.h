#pragma once

#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace korvane::testing_ccapi {

template <class T> T decodeText(std::string_view json) {
    return CCAPICoding::decode<T>(JSONValue::fromJSONData(json));
}

// True when the text fails to decode as T with the client's decoding error.
template <class T> bool failsToDecode(std::string_view json) {
    try {
        CCAPICoding::decodeBytes<T>(json);
    } catch (const CCAPIError& error) {
        return error.kind() == CCAPIError::Kind::decoding && !error.description().empty();
    }
    return false;
}

template <class T> std::string encodedText(const T& value) {
    return CCAPICoding::encodeBytes(value);
}

} // namespace korvane::testing_ccapi
