/*
 * Fetches a server's version document over HTTP and turns the outcome into one display row.
 * `fetch` sends the request and hands the body of a successful answer to `rowForBody`, which reads
 * the strings under `data`. `buildText` words the build time in the viewer's own time zone and
 * locale. Nothing is kept between calls except one compiled pattern.
 */
#include "KorvaneApp/Settings/ServerVersionProbe.h"

#include "Concurrency/CancellationError.h"
#include "KorvaneApp/Runtime/AppInformation.h"
#include "KorvaneHome/json/OrderedJSON.h"
#include "Networking/HTTPClient.h"
#include "Networking/URLComponents.h"
#include "Networking/URLError.h"

#include <QDateTime>
#include <QLocale>
#include <regex>

namespace korvane {

namespace {

ServerVersionProbe::Row unreachable(std::string detail) {
    return {"Unreachable", std::move(detail)};
}

std::string buildText(const std::string& buildTime) {
    if (buildTime.empty() || buildTime == "unknown") {
        return {};
    }
    const QString text = QString::fromStdString(buildTime);
    // When the first parse fails, the plain ISO form is tried; text that neither accepts is shown
    // as the server sent it.
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid()) {
        date = QDateTime::fromString(text, Qt::ISODate);
    }
    // An internet date-time names its offset; a bare local time is no such date.
    if (!date.isValid() || date.timeSpec() == Qt::LocalTime) {
        return "Built " + buildTime;
    }
    // Date and time both come from the converted value, so the day can roll over: 23:30 UTC reads
    // as 1:30 on the next day at UTC+2.
    const QDateTime local = date.toLocalTime();
    const QLocale locale = QLocale::system();
    // The medium date style: the abbreviated month, the day and the year, in the locale's words.
    const QString day = locale.toString(local.date(), QStringLiteral("MMM d, yyyy"));
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    return "Built " + (day + QStringLiteral(" at ") + time).toStdString();
}

} // namespace

ServerVersionProbe::Row ServerVersionProbe::rowForBody(const std::string& host, const std::string& body) {
    const Row unexpected = unreachable(host + " returned an unexpected version response");
    // Declared outside the `try` because the lookups below still need it.
    OrderedJSON json;
    try {
        json = OrderedJSON::parse(body);
    } catch (...) {
        // Any unparsable body is the unexpected answer the row reports.
        return unexpected;
    }
    // Each step passes a null on instead of following it, so a body that is an array, or lacks
    // `data` or `version`, ends at the single check below.
    const OrderedJSON::Object* top = json.objectValue();
    const OrderedJSON* dataValue = top ? top->value("data") : nullptr;
    const OrderedJSON::Object* data = dataValue ? dataValue->objectValue() : nullptr;
    const OrderedJSON* version = data ? data->value("version") : nullptr;
    if (!version || !version->stringValue()) {
        return unexpected;
    }
    // These fields are optional: a missing one, or one that is not a string, reads as empty and
    // does not spoil the row.
    auto text = [&](std::string_view key) {
        const OrderedJSON* value = data->value(key);
        return value && value->stringValue() ? *value->stringValue() : std::string();
    };
    const std::string commit = text("commit");
    // Commits are hexadecimal; cutting by bytes cuts by characters.
    const std::string shortCommit = commit == "unknown" ? commit : commit.substr(0, 7);
    // Turns "go version go1.22.1 linux/amd64" into "go1.22.1 linux/amd64". The pattern is static,
    // so it is compiled once.
    static const std::regex goPrefix(R"(^go version\s+)");
    const std::string toolchain =
        std::regex_replace(text("goVersion"), goPrefix, "", std::regex_constants::format_first_only);
    const std::string built = buildText(text("buildTime"));

    Row row;
    row.value = *version->stringValue();
    // Version "1.4.0" with commit "a1b2c3d4e5" gives "1.4.0 (a1b2c3d)"; without a commit the
    // brackets are left out.
    if (!shortCommit.empty()) {
        row.value += " (" + shortCommit + ")";
    }
    std::string detail;
    for (const std::string& part : {built, toolchain}) {
        if (part.empty() || part == "unknown") {
            continue;
        }
        if (!detail.empty()) {
            detail += " · ";
        }
        detail += part;
    }
    // With neither part known, the detail stays unset rather than becoming an empty string.
    if (!detail.empty()) {
        row.detail = detail;
    }
    return row;
}

// `host` is put before the path as it stands, so it must bring its scheme and no trailing slash.
// It is taken by value because the coroutine still uses it after the request has been awaited.
Async<ServerVersionProbe::Row> ServerVersionProbe::fetch(std::string host, std::chrono::milliseconds limit) {
    const std::string url = host + "/api/v1/app/version";
    // A host that makes no valid URL is answered here, before a request is built.
    if (!URLComponents::parse(url)) {
        co_return unreachable("Unable to reach " + host);
    }
    HTTPRequest request;
    request.url = url;
    request.totalTimeout = limit;
    // Only these three: the probe identifies the program and nothing about the user.
    request.headers.set("Accept", "application/json");
    request.headers.set("X-Korvane-Client-Source", "desktop");
    request.headers.set("X-Korvane-Client-Version", appVersion());
    HTTPData answer;
    try {
        answer = co_await HTTPClient::shared().data(std::move(request));
    } catch (const URLError& error) {
        if (error.code() == URLError::Code::timedOut) {
            co_return unreachable("No answer from " + host + " within 5s");
        }
        co_return unreachable("Unable to reach " + host);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        // Any other failure is reported as unreachable on the row.
        co_return unreachable("Unable to reach " + host);
    }
    if (!answer.head.isSuccess()) {
        co_return unreachable(host + " answered HTTP " + std::to_string(answer.head.status));
    }
    co_return rowForBody(host, answer.body);
}

} // namespace korvane
