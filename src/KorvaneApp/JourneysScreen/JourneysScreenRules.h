#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneApp/Journeys/JourneyDraft.h"

#include <QDate>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace korvane {

namespace Text {
class Locale;
class TimeZone;
} // namespace Text

// How a journey grid lays its tiles out at a width.
struct JourneyGridShape {
    std::function<int(double width)> columns;
    double gap = 0;
    double rowGap = 0;
    std::function<double(double tileWidth)> height;
};

struct JourneyGridMetrics {
    int columns = 1;
    int rows = 0;
    double tileWidth = 1;
    double tileHeight = 1;
    // Every row with the gaps between them; 0 without items.
    double contentHeight = 0;
    bool operator==(const JourneyGridMetrics&) const = default;
};

JourneyGridMetrics journeyGridMetrics(const JourneyGridShape& shape, double width, std::size_t count);
// True when a view whose last visible row is `lastVisibleRow` has come near enough the end of
// `rows` to load the next page.
bool journeyGridNearEnd(int lastVisibleRow, int rows);

// The list's columns: 2 below 620 pt, 3 below 980 pt, else 4.
int journeyGridColumns(double width);
// The list's side margins for a view width: 24 below 760 pt, else 32, and the column centred at
// most 1240 − 64 pt wide.
double journeysListMargin(double viewWidth);
JourneyGridShape journeyCardShape();
JourneyGridShape journeySkeletonShape();
// The add-media sheet's square tiles, 5 a row.
JourneyGridShape journeyPickShape();

// The list page's message for an empty or failed list.
struct JourneysListMessage {
    std::string title;
    std::string message;
    std::string button; // empty: none
    bool operator==(const JourneysListMessage&) const = default;
};

// The form's modes and what each reads.
enum class JourneyFormMode { create, edit };
struct JourneyFormTexts {
    std::string title;
    std::string saveButton;
    std::string failureFallback;
    std::string secretConfirmButton;
};
JourneyFormTexts journeyFormTexts(JourneyFormMode mode);
// A day of a date in a zone, and the first moment of a day there.
QDate journeyDayOf(JourneyInstant instant, const Text::TimeZone& zone);
std::optional<JourneyInstant> journeyStartOfDay(QDate day, const Text::TimeZone& zone);
// The zone a draft's days are read in: its own, else the computer's.
Text::TimeZone journeyDraftZone(const JourneyDraft& draft);
// What a date picker starts on: its own date, else the draft's first day, else its last, else now.
JourneyInstant journeyPickerStart(std::optional<JourneyInstant> own, const JourneyDraft& draft,
                                  JourneyInstant now);
// What the form's problem line says (none: hidden) and whether Save may be pressed.
struct JourneyFormState {
    std::optional<std::string> problem;
    bool saveEnabled = false;
    bool operator==(const JourneyFormState&) const = default;
};
JourneyFormState journeyFormState(const JourneyDraft& draft, bool saving);

// The add-media sheet's message for a tab's load state; none keeps the grid alone.
std::optional<std::string> journeyPickLoadMessage(bool pending, bool failedWithoutPages,
                                                  const std::optional<std::string>& error, std::size_t count,
                                                  const std::string& noun);
std::string journeyPickFooter(bool fetchingNext, bool nextFailed);

// The add-to-journey sheet's texts.
std::string addToJourneyTitle(std::size_t photoCount, const Text::Locale& locale);
// What an empty list of journeys says: none match the keyword, or there are none yet (made with
// "New Journey" when the sheet can make one, else on the journeys screen).
std::string addToJourneyEmptyText(const std::string& keyword, bool canMake);
std::string journeyChoiceCountText(std::int64_t photoCount, bool secret, const Text::Locale& locale);

// A text that waits for a pause in typing: each change cancels the pending one, and the last
// reaches `search` after `delay` on the clock; `now` sends at once. GUI thread only.
class JourneySearchPause {
public:
    static constexpr Clock::Duration delay = std::chrono::milliseconds(300);

    JourneySearchPause(Clock& clock, std::function<void(std::string)> search);
    ~JourneySearchPause();
    JourneySearchPause(const JourneySearchPause&) = delete;
    JourneySearchPause& operator=(const JourneySearchPause&) = delete;

    void changed(std::string text);
    void now(std::string text);
    bool pending() const { return pending_.has_value(); }

private:
    Clock& clock_;
    std::shared_ptr<std::function<void(std::string)>> search_;
    std::optional<Task<void>> pending_;
};

} // namespace korvane
