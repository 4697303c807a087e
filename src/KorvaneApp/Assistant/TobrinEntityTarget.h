#pragma once

#include "KorvaneApp/Runtime/ScreenRoute.h"
#include "KorvaneAppCore/assistant/ChatLink.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace korvane {

class AssistantEntity;

// Where an entity the assistant shows opens: a screen of the application, a page of the service's
// web site, or nowhere.
struct TobrinEntityTarget {
    struct None {
        bool operator==(const None&) const = default;
    };
    std::variant<ScreenRoute, ChatLink, None> value = None{};

    // Photos, owned journeys and videos open their screens; places, dreams, people and articles
    // (by their journey) their web pages; a journey of somebody else's and a generated picture
    // open nowhere.
    static TobrinEntityTarget of(const AssistantEntity& entity);

    const ScreenRoute* screen() const { return std::get_if<ScreenRoute>(&value); }
    const ChatLink* web() const { return std::get_if<ChatLink>(&value); }
    bool isNone() const { return std::holds_alternative<None>(value); }

    bool operator==(const TobrinEntityTarget&) const = default;
};

// Where the service's web site shows a link's page: the web host (the production site when the
// host is empty) without its trailing "/", followed by the link's path. None without a path, for
// an address that is not a URL, and for a scheme other than http and https.
std::optional<std::string> webURL(const std::optional<std::string>& linkPath, std::string_view webHost);

} // namespace korvane
