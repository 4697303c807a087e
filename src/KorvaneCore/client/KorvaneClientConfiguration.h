#pragma once

#include "KorvaneCore/client/KorvaneAuthRecovery.h"
#include "KorvaneCore/client/KorvaneEndpoints.h"
#include "KorvaneCore/client/KorvaneSessionStore.h"

#include <memory>
#include <optional>
#include <string>

namespace korvane {

// Who is calling, where the service is, and how tokens are read and renewed.
struct KorvaneClientConfiguration {
    std::string source = "unknown";
    std::string version = "unknown";
    std::optional<std::string> userAgent;
    KorvaneEndpoints endpoints = KorvaneEndpoints::production();
    std::shared_ptr<KorvaneSessionStore> session = std::make_shared<EmptySessionStore>();
    std::shared_ptr<KorvaneAuthRecovery> recovery = std::make_shared<NoRecovery>();
};

} // namespace korvane
