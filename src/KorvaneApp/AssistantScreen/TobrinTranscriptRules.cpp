#include "KorvaneApp/AssistantScreen/TobrinTranscriptRules.h"

#include <algorithm>
#include <cmath>

namespace korvane::TobrinTranscriptRules {

std::optional<std::string> lastUserRowKey(const std::vector<TobrinTranscriptRow>& rows) {
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (std::holds_alternative<TobrinTranscriptRow::User>(row->value))
            return row->id();
    return std::nullopt;
}

RowPlan planRows(const std::set<std::string>& shownKeys, const std::vector<TobrinTranscriptRow>& rows) {
    RowPlan plan;
    std::set<std::string> kept;
    for (const TobrinTranscriptRow& row : rows) {
        std::string key = row.id();
        plan.reused.push_back(shownKeys.contains(key));
        kept.insert(key);
        plan.keys.push_back(std::move(key));
    }
    for (const std::string& key : shownKeys)
        if (!kept.contains(key))
            plan.dropped.push_back(key);
    return plan;
}

bool FollowBottom::noteRows(const std::optional<std::string>& chatID,
                            const std::vector<TobrinTranscriptRow>& rows) {
    bool forced = false;
    if (!chatShown_ || chatID != shownChatID_) {
        chatShown_ = true;
        shownChatID_ = chatID;
        forced = true;
    }
    std::optional<std::string> lastUser = lastUserRowKey(rows);
    if (lastUser != lastUserKey_) {
        lastUserKey_ = std::move(lastUser);
        forced = true;
    }
    if (forced)
        follows_ = true;
    return forced;
}

void FollowBottom::noteScrolled(double documentHeight, double visibleMaxY) {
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
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        const QString relative = url.toString();
        const QString joined =
            relative.startsWith(QLatin1Char('/')) ? base + relative : base + QLatin1Char('/') + relative;
        target = QUrl(joined, QUrl::StrictMode);
        if (!target.isValid() || target.scheme().isEmpty())
            return std::nullopt;
    }
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http") &&
        scheme != QLatin1String("mailto"))
        return std::nullopt;
    return target;
}

} // namespace korvane::TobrinTranscriptRules
