#include "KorvaneClients/rest/ServerVersionService.h"

#include "KorvaneCore/client/KorvaneClient.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "Networking/HTTPClient.h"
#include "Networking/URLComponents.h"
#include "Networking/URLError.h"

namespace korvane {

std::string ServerVersion::displayVersion() const {
    if (commit.empty()) {
        return version;
    }
    // Commits are hexadecimal, so seven bytes are seven characters.
    return version + " (" + commit.substr(0, 7) + ")";
}

ServerVersion JSONCoder<ServerVersion>::decode(const JSONValue& value) {
    auto text = [&](const char* key) {
        const JSONValue* member = value[key];
        if (!member || !member->stringValue()) {
            throw JSONValue::DecodingError(std::string("The data couldn’t be read because “") + key +
                                           "” is missing or not text.");
        }
        return *member->stringValue();
    };
    if (!value.objectValue()) {
        throw JSONValue::DecodingError("The data couldn’t be read because it isn’t in the correct format.");
    }
    return ServerVersion{text("version"), text("commit"), text("buildTime"), text("goVersion")};
}

Async<ServerVersion> ServerVersionService::fetch(double timeoutSeconds) {
    std::string url = KorvaneClient::endpoints().apiBaseURL + "/api/v1/app/version";
    if (!URLComponents::parse(url)) {
        throw URLError(URLError::Code::badURL);
    }
    HTTPRequest request;
    request.url = url;
    request.idleTimeout = std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000));
    KorvaneClientIdentity::apply(request);
    HTTPData answer = co_await HTTPClient::shared().data(std::move(request));
    JSONValue json = JSONValue::fromJSONData(answer.body);
    const JSONValue* data = json["data"];
    if (!data) {
        throw JSONValue::DecodingError("The data couldn’t be read because “data” is missing.");
    }
    co_return data->decode<ServerVersion>();
}

} // namespace korvane
