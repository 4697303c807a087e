/*
 * Holds the sums, wording and typing delay behind the journey screens and sheets, apart from any
 * widget. A grid shape supplies column and height functions, and journeyGridMetrics turns it, a
 * width and an item count into sizes. The form functions derive days, picker starts and the Save
 * state from a draft, while the text functions pick one message by a fixed precedence. Only
 * JourneySearchPause keeps state: a task that sleeps on the clock before it calls the search.
 */
#include "KorvaneApp/JourneysScreen/JourneysScreenRules.h"

#include "Concurrency/GuiThread.h"
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace korvane {

JourneyGridMetrics journeyGridMetrics(const JourneyGridShape& shape, double width, std::size_t count) {
    JourneyGridMetrics m;
    // A missing column function, or an answer below 2, gives one column, so the divisions below
    // never meet zero.
    const int wanted = shape.columns ? shape.columns(width) : 1;
    m.columns = wanted >= 2 ? wanted : 1;
    // Only the gaps between tiles are taken off: four columns with a gap of 20 in a width of 1000
    // give (1000 - 60) / 4 = 235. The floor of 1 keeps a very narrow view from giving zero or
    // negative tiles.
    m.tileWidth = std::max(1.0, (width - shape.gap * (m.columns - 1)) / m.columns);
    // Rounds up, so a part-filled last row counts: 10 items in 4 columns give 13 / 4 = 3 rows, and
    // no items give 0.
    m.rows = static_cast<int>((count + std::size_t(m.columns) - 1) / std::size_t(m.columns));
    m.tileHeight = std::max(1.0, std::round(shape.height ? shape.height(m.tileWidth) : m.tileWidth));
    m.contentHeight = m.rows > 0 ? m.tileHeight * m.rows + shape.rowGap * (m.rows - 1) : 0;
    return m;
}

bool journeyGridNearEnd(int lastVisibleRow, int rows) {
    // Rows count from 0: with 10 rows this turns true at row 8, the last but one. An empty grid
    // never asks for more.
    return rows > 0 && lastVisibleRow >= rows - 2;
}

int journeyGridColumns(double width) {
    return width < 620 ? 2 : width < 980 ? 3 : 4;
}

double journeysListMargin(double viewWidth) {
    const double base = viewWidth < 760 ? 24 : 32;
    // Past 1240 the surplus is split between both sides: a view of 1400 gets 32 + 80 = 112 each
    // side, leaving 1176.
    return base + std::max(0.0, (viewWidth - std::min(viewWidth, 1240.0)) * 0.5);
}

JourneyGridShape journeyCardShape() {
    return {journeyGridColumns, 20, 28, [](double w) { return std::round(w * 0.75) + 70; }};
}

JourneyGridShape journeySkeletonShape() {
    // Same columns and gaps as the cards, without the fixed 70 they add below the picture's
    // height.
    return {journeyGridColumns, 20, 28, [](double w) { return std::round(w * 0.75); }};
}

JourneyGridShape journeyPickShape() {
    return {[](double) { return 5; }, 6, 6, [](double w) { return w; }};
}

JourneyFormTexts journeyFormTexts(JourneyFormMode mode) {
    if (mode == JourneyFormMode::create) {
        return {"New Journey", "Create", "Couldn't make the journey", "Create"};
    }
    return {"Edit Journey", "Save", "Couldn't save the journey", "Make Secret"};
}

QDate journeyDayOf(JourneyInstant instant, const Text::TimeZone& zone) {
    const auto fields = zone.gregorianFields(instant);
    // An instant the zone can't break into fields becomes an invalid QDate, which
    // journeyStartOfDay answers with none.
    return fields ? QDate(fields->year, fields->month, fields->day) : QDate();
}

std::optional<JourneyInstant> journeyStartOfDay(QDate day, const Text::TimeZone& zone) {
    if (!day.isValid()) {
        return std::nullopt;
    }
    return zone.startOfDay(day.year(), day.month(), day.day());
}

Text::TimeZone journeyDraftZone(const JourneyDraft& draft) {
    // A zone name that isn't recognised falls back to the current zone.
    if (auto zone = Text::TimeZone::named(draft.timeZone)) {
        return *zone;
    }
    return Text::TimeZone::current();
}

JourneyInstant journeyPickerStart(std::optional<JourneyInstant> own, const JourneyDraft& draft,
                                  JourneyInstant now) {
    if (own) {
        return *own;
    }
    if (draft.dateFrom) {
        return *draft.dateFrom;
    }
    if (draft.dateTo) {
        return *draft.dateTo;
    }
    return now;
}

namespace {

bool blank(const std::string& text) {
    // True for an empty string too. The unsigned char parameter matters, because isspace is
    // undefined for the negative values that UTF-8 bytes can have as plain char.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

} // namespace

JourneyFormState journeyFormState(const JourneyDraft& draft, bool saving) {
    JourneyFormState state;
    const auto message = draft.validationMessage();
    // An empty name disables Save without a word: the user has not typed anything wrong yet.
    if (!blank(draft.name)) {
        state.problem = message;
    }
    // Uses the message itself, not the shown problem, so a message held back for a blank name
    // still disables Save.
    state.saveEnabled = !message && !saving;
    return state;
}

std::optional<std::string> journeyPickLoadMessage(bool pending, bool failedWithoutPages,
                                                  const std::optional<std::string>& error, std::size_t count,
                                                  const std::string& noun) {
    // The order decides: loading hides an earlier failure, and a failure is told before the list
    // is called empty.
    if (pending) {
        return "Loading your " + noun + "\u2026";
    }
    if (failedWithoutPages) {
        return error && !error->empty() ? *error : "Couldn't load your " + noun + ".";
    }
    if (count == 0) {
        return "You have no " + noun + " yet.";
    }
    return std::nullopt;
}

std::string journeyPickFooter(bool fetchingNext, bool nextFailed) {
    // Checked first, so a retry after a failed page reads as loading.
    if (fetchingNext) {
        return "Loading more\u2026";
    }
    if (nextFailed) {
        return "Couldn't load more. Scroll to try again.";
    }
    return {};
}

std::string addToJourneyTitle(std::size_t photoCount, const Text::Locale& locale) {
    if (photoCount == 1) {
        return "Add Photo to a Journey";
    }
    return "Add " + locale.groupedInteger(static_cast<std::int64_t>(photoCount)) + " Photos to a Journey";
}

std::string addToJourneyEmptyText(const std::string& keyword, bool canMake) {
    if (!keyword.empty()) {
        return "No journeys match \u201c" + keyword + "\u201d.";
    }
    return canMake ? "No journeys yet. Make one with New Journey."
                   : "No journeys yet. Make one in Journeys first.";
}

std::string journeyChoiceCountText(std::int64_t photoCount, bool secret, const Text::Locale& locale) {
    std::string text = DisplayFormat::formatPhotoCount(photoCount, locale);
    if (secret) {
        text += " \u00b7 Secret";
    }
    return text;
}

JourneySearchPause::JourneySearchPause(Clock& clock, std::function<void(std::string)> search)
    : clock_(clock)
    , search_(std::make_shared<std::function<void(std::string)>>(std::move(search))) {}

JourneySearchPause::~JourneySearchPause() {
    // Cancelling comes first, then the shared function is emptied, so a task that resumes anyway
    // has nothing to call.
    if (pending_) {
        pending_->cancel();
    }
    // The task may still be asleep: it finds no search to call when it wakes.
    *search_ = nullptr;
}

void JourneySearchPause::changed(std::string text) {
    if (pending_) {
        pending_->cancel();
    }
    // The task holds the function weakly, so a sleeping task doesn't keep it alive after this
    // object has gone.
    std::weak_ptr<std::function<void(std::string)>> weak = search_;
    pending_ = spawn(GuiThread::executor(), [&clock = clock_, weak, text = std::move(text)]() -> Async<void> {
        // Cancellation is asked about twice: it may end the sleep, or arrive after the sleep ended
        // but before the task resumed.
        if (co_await clock.sleepReporting(delay) == SleepEnd::cancelled || isCancelled()) {
            co_return;
        }
        if (auto search = weak.lock(); search && *search) {
            (*search)(text);
        }
    });
}

void JourneySearchPause::now(std::string text) {
    if (pending_) {
        // Without this, an older text still waiting could reach the search after this one and
        // replace its results.
        pending_->cancel();
    }
    pending_.reset();
    if (*search_) {
        (*search_)(std::move(text));
    }
}

} // namespace korvane
