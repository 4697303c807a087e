/*
 * Computes the home's sizes and rows and picks the notices, as static functions that keep no
 * state. TobrinHomeView uses the geometry when it places and rebuilds its content. For notices,
 * NoticeInputs::of first copies what matters from the session, and notices then decides from that
 * copy alone.
 */
#include "KorvaneApp/AssistantScreen/TobrinHomeRules.h"

#include "KorvaneAppCore/assistant/TobrinTexts.h"

#include <algorithm>

namespace korvane {

// A home 900 wide gives 720, one 600 wide gives 536, and one narrower than the margin gives 0
// rather than a negative width.
double TobrinHomeRules::columnWidth(double homeWidth) {
    return std::max(0.0, std::min(columnLimit, homeWidth - columnMargin));
}

// Three suggestions give {0, 1} and {2, none}; zero give no rows.
std::vector<std::vector<std::optional<std::size_t>>> TobrinHomeRules::suggestionRows(std::size_t count) {
    std::vector<std::vector<std::optional<std::size_t>>> rows;
    for (std::size_t first = 0; first < count; first += 2) {
        rows.push_back({first, first + 1 < count ? std::optional(first + 1) : std::nullopt});
    }
    return rows;
}

std::vector<PhotoEntity> TobrinHomeRules::shownPhotos(const std::vector<PhotoEntity>& photos) {
    return {photos.begin(),
            photos.begin() + static_cast<std::ptrdiff_t>(std::min(photos.size(), photoLimit))};
}

// Three tiles leave five places. The early zero for a full row also keeps the unsigned subtraction
// from wrapping.
std::size_t TobrinHomeRules::emptyPlaces(std::size_t tiles) {
    return tiles == 0 || tiles >= photoLimit ? 0 : photoLimit - tiles;
}

// Compares squares to spare the root. Exactly 4 points is still a click, while (3, 3) gives 18 >
// 16, a drag.
bool TobrinHomeRules::isDrag(double dx, double dy) {
    return dx * dx + dy * dy > dragDistance * dragDistance;
}

TobrinHomeRules::NoticeInputs TobrinHomeRules::NoticeInputs::of(const ChatSessionModel& session,
                                                                std::optional<std::string> notice) {
    // Filled by position, so the order must match the fields of NoticeInputs.
    return {std::move(notice), session.loadError(), session.turnError(), session.canSubmit(),
            session.isAITurnedOff()};
}

std::vector<TobrinHomeRules::Notice> TobrinHomeRules::notices(const NoticeInputs& inputs) {
    using Tint = Notice::Tint;
    using Action = Notice::Action;
    std::vector<Notice> rows;
    // The checks are independent, so several rows can show at once.
    if (inputs.notice) {
        rows.push_back({"info.circle", Tint::secondary, *inputs.notice, Action::none});
    }
    if (inputs.loadError) {
        if (inputs.loadError->kind == ChatSessionModel::LoadError::Case::missing) {
            rows.push_back({"questionmark.bubble", Tint::secondary,
                            TobrinTexts::text("chat.missing.description"), Action::none});
        } else {
            std::string text = TobrinTexts::text("chat.missing.error");
            if (inputs.loadError->detail) {
                text += "\n" + *inputs.loadError->detail;
            }
            rows.push_back({"exclamationmark.triangle", Tint::red, std::move(text), Action::retryLoad});
        }
    }
    if (inputs.turnError) {
        // If either condition fails, the row still shows, without a button.
        const bool retry = inputs.canSubmit && inputs.turnError->isRetryable();
        rows.push_back({"exclamationmark.triangle", Tint::red,
                        TobrinTexts::text(inputs.turnError->noticeKey()),
                        retry ? Action::retryTurn : Action::none});
    }
    if (inputs.assistantOff) {
        rows.push_back(
            {"sparkles", Tint::amber, TobrinTexts::text("chat.notice.aiDisabled"), Action::enableAI});
    }
    return rows;
}

std::string TobrinHomeRules::actionTitle(Notice::Action action) {
    return TobrinTexts::text(action == Notice::Action::enableAI ? "chat.notice.enableAI"
                                                                : "chat.notice.retry");
}

} // namespace korvane
