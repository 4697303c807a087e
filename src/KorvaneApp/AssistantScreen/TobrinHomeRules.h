#pragma once

#include "KorvaneAppCore/assistant/ChatSessionModel.h"
#include "KorvaneCore/assistant/AssistantTurnError.h"
#include "KorvaneCore/assistant/PhotoEntity.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The home's geometry and the footer's choice of notices, without widgets.
struct TobrinHomeRules {
    static constexpr double columnLimit = 720;
    static constexpr double columnMargin = 64; // the home's width the column leaves free
    static constexpr std::size_t photoLimit = 8;
    // How far a pressed photo moves before it is a drag rather than a click.
    static constexpr double dragDistance = 4;

    // The content column's width in a home that wide: 720, less on a narrow home.
    static double columnWidth(double homeWidth);
    // The suggestions in rows of two, by index; a row of one card ends with none, an empty place
    // that keeps the card at half the width.
    static std::vector<std::vector<std::optional<std::size_t>>> suggestionRows(std::size_t count);
    // The photos the home shows: the first eight.
    static std::vector<PhotoEntity> shownPhotos(const std::vector<PhotoEntity>& photos);
    // The empty places after that many tiles so that each keeps an eighth of the row.
    static std::size_t emptyPlaces(std::size_t tiles);
    // Whether a press moved that far (in both directions, in points) is a drag.
    static bool isDrag(double dx, double dy);

    // One row of the notices column.
    struct Notice {
        enum class Tint { secondary, red, amber };
        enum class Action { none, retryLoad, retryTurn, enableAI };
        std::string symbol;
        Tint tint = Tint::secondary;
        std::string text;
        Action action = Action::none;
        bool operator==(const Notice&) const = default;
    };
    // What the notices column shows, in order: the store's notice, a chat that failed to load or
    // is missing, a failed turn, the assistant switched off.
    struct NoticeInputs {
        std::optional<std::string> notice{};
        std::optional<ChatSessionModel::LoadError> loadError{};
        std::optional<AssistantTurnError> turnError{};
        bool canSubmit = false;
        bool assistantOff = false;

        static NoticeInputs of(const ChatSessionModel& session, std::optional<std::string> notice);
    };
    // A failed turn offers "Retry" when it is worth trying again and a turn could start; the
    // assistant switched off offers the way to the settings that turn it on.
    static std::vector<Notice> notices(const NoticeInputs& inputs);
    // The title of a row's button: the text of "chat.notice.retry" or "chat.notice.enableAI".
    static std::string actionTitle(Notice::Action action);
};

} // namespace korvane
