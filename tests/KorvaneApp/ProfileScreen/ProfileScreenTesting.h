#pragma once

#include "KorvaneApp/SignIn/MacUser.h"

namespace korvane::testing {

// The signed-in account the profile's views are built for.
inline MacUser profileUser() {
    MacUser user;
    user.id = "7";
    user.name = "Ann Example";
    user.email = "ann@example.com";
    user.tier = "pro";
    return user;
}

} // namespace korvane::testing
