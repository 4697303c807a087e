/*
 * Works out where the transcript's rows stand, how tall an unmeasured row is likely to be, which
 * row views outlast an update, when the transcript sticks to its bottom and which links open.
 * RowLayout stores heights as given and rebuilds tops lazily: its setters only lower `validTops_`,
 * and each lookup by position passes through refreshTops before it reads a top. The link functions
 * build on each other, since ownLinkRoute resolves an address through openableLink before
 * comparing it with the viewer's pages. Apart from RowLayout and FollowBottom, nothing here keeps
 * state between calls.
 */
#include "KorvaneApp/AssistantScreen/TobrinTranscriptRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::TobrinTranscriptRules {

// Walks from the end, so the first user row met is the newest. Without one the answer is nullopt,
// which noteRows compares like any other key.
std::optional<std::string> lastUserRowKey(const std::vector<TobrinTranscriptRow>& rows) {
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (std::holds_alternative<TobrinTranscriptRow::User>(row->value)) {
            return row->id();
        }
    }
    return std::nullopt;
}

void RowLayout::assign(std::vector<int> heights) {
    heights_ = std::move(heights);
    // Zero marks all tops as stale, even when the new list is as long as the old one and the sizes
    // alone would look up to date.
    validTops_ = 0;
}

void RowLayout::setHeight(std::size_t row, int height) {
    if (heights_[row] == height) {
        return;
    }
    heights_[row] = height;
    // A row's own top depends only on the rows above it, so it stays valid: with 10 valid tops, a
    // new height for row 3 keeps tops 0 to 3 and makes those from 4 on stale. The minimum keeps an
    // earlier, lower mark from being raised.
    validTops_ = std::min(validTops_, row + 1);
}

void RowLayout::refreshTops() const {
    // The sizes are compared too: after an empty list is assigned, the mark 0 already equals the
    // new size while the old tops are still stored.
    if (validTops_ >= heights_.size() && tops_.size() == heights_.size()) {
        return;
    }
    tops_.resize(heights_.size());
    std::size_t row = std::min(validTops_, heights_.size());
    if (row == 0 && !heights_.empty()) {
        tops_[0] = 0;
        row = 1;
    }
    for (; row < heights_.size(); ++row) {
        // With spacing 10 and heights 100 and 50, the tops are 0 and 110, and a third row would
        // start at 170.
        tops_[row] = tops_[row - 1] + heights_[row - 1] + spacing_;
    }
    validTops_ = heights_.size();
}

int RowLayout::top(std::size_t row) const {
    refreshTops();
    return tops_[row];
}

int RowLayout::total() const {
    // Ends at the last row's bottom, so no spacing is counted after it: heights 100 and 50 with
    // spacing 10 come to 160.
    return heights_.empty() ? 0 : bottom(heights_.size() - 1);
}

RowLayout::Span RowLayout::rowsWithin(int from, int to) const {
    if (heights_.empty() || to <= from) {
        return {};
    }
    refreshTops();
    // The first row whose bottom is past `from`, then the first whose top is at `to` or past it.
    std::size_t first = 0, count = heights_.size();
    // Halving works because bottoms do not decrease down the column, given heights and spacing
    // that are not negative. With rows at 0 to 100 and 110 to 160, a `from` of 100 skips the first
    // row, so [100, 110) lies in the gap and gives the empty span {1, 1}.
    while (count > 0) {
        const std::size_t half = count / 2;
        if (tops_[first + half] + heights_[first + half] <= from) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    const auto last =
        std::size_t(std::lower_bound(tops_.begin() + std::ptrdiff_t(first), tops_.end(), to) - tops_.begin());
    return {first, std::max(first, last)};
}

std::size_t RowLayout::rowAt(int y) const {
    if (heights_.empty()) {
        return 0;
    }
    // With the end left open, only the bottoms decide. A `y` in a gap gives the row below the gap;
    // one past all rows finds none, hence the fallback to the last.
    const Span span = rowsWithin(y, std::numeric_limits<int>::max());
    return span.first < heights_.size() ? span.first : heights_.size() - 1;
}

namespace {

// What a line of the body's text takes, and its letters on average, at 14 points with a line
// height of 1.55 and 3 points between paragraphs.
constexpr int lineHeight = 22;
constexpr double letterWidth = 7.2;

// The lines `text` wraps to at `width`, each paragraph on lines of its own.
int linesOf(std::string_view text, double width) {
    // The floor of 8 keeps the divisor below positive however narrow, or even negative, the width
    // is. At 564.8 a line holds 78 letters, so 100 letters take 2 lines.
    const int perLine = std::max(8, int(width / letterWidth));
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // Letters, not the bytes of their UTF-8.
        int letters = 0;
        for (std::size_t i = start; i < end; ++i) {
            letters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        }
        // Rounds up, and gives an empty paragraph a line as well, including the empty piece after
        // a final newline.
        lines += std::max(1, (letters + perLine - 1) / perLine);
        if (end >= text.size()) {
            return lines;
        }
        start = end + 1;
    }
}

int estimatedUser(const AssistantUIMessage& message, int width) {
    int height = 0;
    int attachments = 0;
    bool chips = false;
    std::size_t textBytes = 0;
    for (const AssistantMessagePart& part : message.parts) {
        if (part.as<AssistantFilePart>()) {
            ++attachments;
        } else if (part.as<AssistantContextRefData>()) {
            chips = true;
        } else if (const auto* text = part.as<AssistantTextPart>()) {
            textBytes += text->text.size();
        }
    }
    // The upload cards, then the row of chips (or the photo card a chip becomes), 8 apart.
    height += attachments * (56 + 8) + (chips ? 30 + 8 : 0);
    // The byte count only tells whether there is text; the lines are counted on message.text().
    // The text's width stops growing at 564.8, which a column 760 wide reaches.
    if (textBytes > 0) {
        height += 20 + lineHeight * linesOf(message.text(), std::min(564.8, 0.78 * width - 28));
    }
    return std::max(height, lineHeight);
}

// A reply without parts still comes to 58: 26 for the header, then 12 + 20 for the end.
int estimatedReply(const AssistantUIMessage& message, int width) {
    constexpr int blockSpacing = 12;
    // The header with the persona's name.
    int height = 26;
    int steps = 0;
    for (const AssistantMessagePart& part : message.parts) {
        if (const auto* text = part.as<AssistantTextPart>()) {
            if (!text->text.empty()) {
                height += blockSpacing + lineHeight * linesOf(text->text, width) + 3;
            }
        } else if (const auto* reasoning = part.as<AssistantReasoningPart>()) {
            // Closed until the user opens it: its toggle alone.
            if (!reasoning->text.empty() || reasoning->isStreaming) {
                height += blockSpacing + 18;
            }
        } else if (part.toolPart()) {
            ++steps;
        } else if (part.as<AssistantFilePart>()) {
            height += blockSpacing + 200;
        }
    }
    // The steps' lines, and a row of found photos now and then.
    if (steps > 0) {
        // Whole division gives one row of photos for up to 5 steps and two from 6. Three steps at
        // width 630 add 12 + 54 + 12 + 100 = 178.
        height += blockSpacing + steps * 18 + blockSpacing + int((width - 30) / 6.0) * std::max(1, steps / 3);
    }
    // The copy row of a finished reply.
    return height + blockSpacing + 20;
}

} // namespace

int estimatedHeight(const TobrinTranscriptRow& row, int width) {
    if (const auto* user = std::get_if<TobrinTranscriptRow::User>(&row.value)) {
        return estimatedUser(user->message, width);
    }
    if (const auto* reply = std::get_if<TobrinTranscriptRow::Reply>(&row.value)) {
        return estimatedReply(reply->message, width);
    }
    return lineHeight;
}

RowPlan planRows(const std::set<std::string>& shownKeys, const std::vector<TobrinTranscriptRow>& rows) {
    RowPlan plan;
    std::set<std::string> kept;
    for (const TobrinTranscriptRow& row : rows) {
        std::string key = row.id();
        plan.reused.push_back(shownKeys.contains(key));
        // Copied into `kept` before the move below, after which `key` can no longer be read.
        kept.insert(key);
        plan.keys.push_back(std::move(key));
    }
    for (const std::string& key : shownKeys) {
        if (!kept.contains(key)) {
            plan.dropped.push_back(key);
        }
    }
    return plan;
}

bool FollowBottom::noteRows(const std::optional<std::string>& chatID,
                            const std::vector<TobrinTranscriptRow>& rows) {
    bool forced = false;
    // `chatShown_` is needed because a first chat without an id would equal the initial empty
    // `shownChatID_` and force nothing.
    if (!chatShown_ || chatID != shownChatID_) {
        chatShown_ = true;
        shownChatID_ = chatID;
        forced = true;
    }
    std::optional<std::string> lastUser = lastUserRowKey(rows);
    // Any difference counts, so losing the last user row forces following too. A reply that merely
    // grows leaves the key alone, and `follows_` stays as scrolling left it.
    if (lastUser != lastUserKey_) {
        lastUserKey_ = std::move(lastUser);
        forced = true;
    }
    if (forced) {
        follows_ = true;
    }
    return forced;
}

void FollowBottom::noteScrolled(double documentHeight, double visibleMaxY) {
    // In a document 1000 high, a visible end at 930 leaves 70 and keeps following; one at 920
    // leaves exactly 80 and stops it.
    follows_ = documentHeight - visibleMaxY < followDistance;
}

double FollowBottom::bottomTarget(double documentHeight, double viewportHeight) {
    return std::max(0.0, documentHeight - viewportHeight);
}

bool FollowBottom::needsScroll(double currentY, double target) {
    return std::abs(currentY - target) > scrollSlack;
}

std::optional<QUrl> openableLink(const QUrl& url, std::string_view webHost, std::string_view fallbackBase) {
    QUrl target = url;
    if (url.scheme().isEmpty()) {
        QString base = QString::fromUtf8(webHost.empty() ? fallbackBase : webHost);
        while (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        const QString relative = url.toString();
        const QString joined =
            relative.startsWith(QLatin1Char('/')) ? base + relative : base + QLatin1Char('/') + relative;
        target = QUrl(joined, QUrl::StrictMode);
        // A base that brings no scheme of its own cannot make the link absolute, so the link does
        // not open.
        if (!target.isValid() || target.scheme().isEmpty()) {
            return std::nullopt;
        }
    }
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") &&
        scheme != QLatin1String("mailto")) {
        return std::nullopt;
    }
    return target;
}

std::optional<ScreenRoute> ownLinkRoute(const QUrl& url, std::string_view webHost,
                                        std::string_view fallbackBase,
                                        const std::optional<std::string>& viewerSlug) {
    if (!viewerSlug || viewerSlug->empty()) {
        return std::nullopt;
    }
    const std::optional<QUrl> target = openableLink(url, webHost, fallbackBase);
    const QUrl base(QString::fromUtf8(webHost.empty() ? fallbackBase : webHost), QUrl::StrictMode);
    if (!target || !base.isValid()) {
        return std::nullopt;
    }
    const QString scheme = target->scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        return std::nullopt;
    }
    const auto portOf = [](const QUrl& address) {
        // A missing port counts as the scheme's default, so https matches with or without 443
        // written out, while http and https on one host differ (80 against 443).
        return address.port(address.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    };
    if (target->host().isEmpty() || target->host().compare(base.host(), Qt::CaseInsensitive) != 0 ||
        portOf(*target) != portOf(base) || !target->userInfo().isEmpty()) {
        return std::nullopt;
    }
    // The path's pieces decoded, so that an escaped slug (as the pages' own links write it)
    // compares with the slug itself.
    const QStringList pieces = target->path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Skipping empty pieces makes a trailing slash harmless. Exactly four must remain: "users",
    // the slug (case matters), the kind and the id.
    if (pieces.size() != 4 || pieces[0] != QLatin1String("users") ||
        pieces[1] != QString::fromStdString(*viewerSlug)) {
        return std::nullopt;
    }
    const QString& id = pieces[3];
    // Only the digits 0 to 9 pass, and at most 18 of them, a number that still fits a signed
    // 64-bit integer.
    const bool decimal = !id.isEmpty() && id.size() <= 18 &&
                         std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!decimal) {
        return std::nullopt;
    }
    const std::string shownID = id.toStdString();
    if (pieces[2] == QLatin1String("images")) {
        return ScreenRoute::photo(shownID);
    }
    if (pieces[2] == QLatin1String("journey")) {
        return ScreenRoute::journey(shownID);
    }
    if (pieces[2] == QLatin1String("videos")) {
        return ScreenRoute::video(shownID);
    }
    return std::nullopt;
}

} // namespace korvane::TobrinTranscriptRules
