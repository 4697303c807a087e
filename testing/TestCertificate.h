#pragma once

#include <string>

namespace korvane::testing {

// A self-signed certificate for 127.0.0.1 and localhost with its private key, made anew for each
// run so that no key is ever committed.
struct TestCertificate {
    std::string certificatePEM;
    std::string privateKeyPEM;

    static TestCertificate make();
};

} // namespace korvane::testing
