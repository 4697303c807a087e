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

std::optional<ScreenRoute> ownLinkRoute(const QUrl& url, std::string_view webHost,
                                        std::string_view fallbackBase,
                                        const std::optional<std::string>& viewerSlug) {
    if (!viewerSlug || viewerSlug->empty())
        return std::nullopt;
    const std::optional<QUrl> target = openableLink(url, webHost, fallbackBase);
    const QUrl base(QString::fromUtf8(webHost.empty() ? fallbackBase : webHost), QUrl::StrictMode);
    if (!target || !base.isValid())
        return std::nullopt;
    const QString scheme = target->scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    const auto portOf = [](const QUrl& address) {
        return address.port(address.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    };
    if (target->host().isEmpty() || target->host().compare(base.host(), Qt::CaseInsensitive) != 0 ||
        portOf(*target) != portOf(base) || !target->userInfo().isEmpty())
        return std::nullopt;
    // The path's pieces decoded, so that an escaped slug (as the pages' own links write it)
    // compares with the slug itself.
    const QStringList pieces = target->path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() != 4 || pieces[0] != QLatin1String("users") ||
        pieces[1] != QString::fromStdString(*viewerSlug))
        return std::nullopt;
    const QString& id = pieces[3];
    const bool decimal = !id.isEmpty() && id.size() <= 18 &&
                         std::all_of(id.begin(), id.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!decimal)
        return std::nullopt;
    const std::string shownID = id.toStdString();
    if (pieces[2] == QLatin1String("images"))
        return ScreenRoute::photo(shownID);
    if (pieces[2] == QLatin1String("journey"))
        return ScreenRoute::journey(shownID);
    if (pieces[2] == QLatin1String("videos"))
        return ScreenRoute::video(shownID);
    return std::nullopt;
}

} // namespace korvane::TobrinTranscriptRules
