#include "KorvaneCCAPI/endpoints/CCAPINetworkEndpoints.h"

#include "KorvaneCCAPI/endpoints/CCAPIAddressingEndpoints.h"
#include "KorvaneCCAPI/endpoints/CCAPIEndpointPath.h"
#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneCCAPI/models/CCAPINetworkConnectionAction.h"
#include "KorvaneCCAPI/models/CCAPIWiFiConnectionAction.h"
#include "KorvaneCCAPI/transport/CCAPITypedRequests.h"

#include <optional>
#include <utility>

namespace korvane {
namespace {

// Whether a body that does not decode may be shown in the log.
enum class Body { logged, withheld };

template <class T> T decodeAnswer(const std::string& body, Body shown) {
    if (shown == Body::logged) {
        return decodeCCAPIAnswer<T>(body);
    }
    try {
        return CCAPICoding::decodeBytes<T>(body);
    } catch (const CCAPIError& error) {
        CCAPILog::error(CCAPILogCategory::transport, [&] {
            return CCAPILogText::decodeFailure(CCAPITypeName<T>::value, error.description());
        });
        throw;
    }
}

// "functions/<name>" under its version, then "/<key>" when a key is given.
Async<std::string> functionsPath(std::shared_ptr<CCAPIClient> client, std::string name,
                                 std::optional<std::string> key) {
    if (key) {
        co_return co_await functionsItemPath(std::move(client), std::move(name), std::move(*key));
    }
    co_return co_await ccapiEndpointPath(std::move(client), "functions/" + name);
}

Async<void> command(std::shared_ptr<CCAPIClient> client, CCAPIHTTPMethod method, std::string name,
                    std::optional<std::string> key, std::optional<OrderedJSON> body) {
    const std::string path = co_await functionsPath(client, std::move(name), std::move(key));
    co_await client->sendCommand(method, path, {}, std::move(body));
}

template <class T>
Async<T> read(std::shared_ptr<CCAPIClient> client, std::string name, std::optional<std::string> key,
              Body shown) {
    const std::string path = co_await functionsPath(client, std::move(name), std::move(key));
    const CCAPIAnswer answer = co_await client->getJSON(path);
    co_return decodeAnswer<T>(answer.body, shown);
}

template <class T>
Async<T> send(std::shared_ptr<CCAPIClient> client, CCAPIHTTPMethod method, std::string name,
              std::optional<std::string> key, std::optional<OrderedJSON> body, Body shown) {
    const std::string path = co_await functionsPath(client, std::move(name), std::move(key));
    const CCAPIAnswer answer = co_await client->sendJSON(method, path, {}, std::move(body));
    co_return decodeAnswer<T>(answer.body, shown);
}

} // namespace

Async<CCAPIEndpointListing> networkSettingListing(std::shared_ptr<CCAPIClient> client) {
    const std::string path = co_await ccapiEndpointPath(client, "functions/networksetting");
    CCAPIEndpointListing listing = co_await client->getDecoded<CCAPIEndpointListing>(path);
    // Added to the table as it is now: the endpoints of the top listing keep resolving.
    co_await client->addVersions(listing);
    co_return listing;
}

Async<std::string> caCertificate(std::shared_ptr<CCAPIClient> client) {
    const std::string path = co_await ccapiEndpointPath(client, "functions/ssl/cacert");
    co_return (co_await client->getBytes(path)).data;
}

Async<void> networkConnection(std::shared_ptr<CCAPIClient> client, std::string action) {
    return command(std::move(client), CCAPIHTTPMethod::post, "networkconnection", std::nullopt,
                   CCAPINetworkConnectionAction{std::move(action)}.encodeJSON());
}

Async<CCAPISettingValue<std::string>> currentConnectionSetting(std::shared_ptr<CCAPIClient> client) {
    return read<CCAPISettingValue<std::string>>(std::move(client), "networksetting/currentconnectionsetting",
                                                std::nullopt, Body::logged);
}

Async<void> setCurrentConnectionSetting(std::shared_ptr<CCAPIClient> client, std::string value) {
    return command(std::move(client), CCAPIHTTPMethod::put, "networksetting/currentconnectionsetting",
                   std::nullopt, CCAPISettingPut<std::string>{std::move(value)}.encodeJSON());
}

Async<std::map<std::string, CCAPIConnectionSetting>> connectionSettings(std::shared_ptr<CCAPIClient> client) {
    return read<std::map<std::string, CCAPIConnectionSetting>>(
        std::move(client), "networksetting/connectionsetting", std::nullopt, Body::logged);
}

Async<CCAPIConnectionSetting> connectionSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return read<CCAPIConnectionSetting>(std::move(client), "networksetting/connectionsetting", std::move(key),
                                        Body::logged);
}

Async<CCAPIConnectionSetting> setConnectionSetting(std::shared_ptr<CCAPIClient> client, std::string key,
                                                   CCAPIConnectionSetting setting) {
    return send<CCAPIConnectionSetting>(std::move(client), CCAPIHTTPMethod::put,
                                        "networksetting/connectionsetting", std::move(key),
                                        setting.encodeJSON(), Body::logged);
}

Async<CCAPIConnectionSetting> deleteConnectionSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return send<CCAPIConnectionSetting>(std::move(client), CCAPIHTTPMethod::delete_,
                                        "networksetting/connectionsetting", std::move(key), std::nullopt,
                                        Body::logged);
}

Async<std::map<std::string, CCAPICommSetting>> commSettings(std::shared_ptr<CCAPIClient> client) {
    return read<std::map<std::string, CCAPICommSetting>>(std::move(client), "networksetting/commsetting",
                                                         std::nullopt, Body::withheld);
}

Async<CCAPICommSetting> commSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return read<CCAPICommSetting>(std::move(client), "networksetting/commsetting", std::move(key),
                                  Body::withheld);
}

Async<CCAPICommSetting> setCommSetting(std::shared_ptr<CCAPIClient> client, std::string key,
                                       CCAPICommSetting setting) {
    return send<CCAPICommSetting>(std::move(client), CCAPIHTTPMethod::put, "networksetting/commsetting",
                                  std::move(key), setting.encodeJSON(), Body::withheld);
}

Async<CCAPICommSetting> deleteCommSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return send<CCAPICommSetting>(std::move(client), CCAPIHTTPMethod::delete_, "networksetting/commsetting",
                                  std::move(key), std::nullopt, Body::withheld);
}

Async<std::map<std::string, CCAPIFunctionSetting>> functionSettings(std::shared_ptr<CCAPIClient> client) {
    return read<std::map<std::string, CCAPIFunctionSetting>>(
        std::move(client), "networksetting/functionsetting", std::nullopt, Body::logged);
}

Async<CCAPIFunctionSetting> functionSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return read<CCAPIFunctionSetting>(std::move(client), "networksetting/functionsetting", std::move(key),
                                      Body::logged);
}

Async<CCAPIFunctionSetting> setFunctionSetting(std::shared_ptr<CCAPIClient> client, std::string key,
                                               CCAPIFunctionSetting setting) {
    return send<CCAPIFunctionSetting>(std::move(client), CCAPIHTTPMethod::put,
                                      "networksetting/functionsetting", std::move(key), setting.encodeJSON(),
                                      Body::logged);
}

Async<CCAPIFunctionSetting> deleteFunctionSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return send<CCAPIFunctionSetting>(std::move(client), CCAPIHTTPMethod::delete_,
                                      "networksetting/functionsetting", std::move(key), std::nullopt,
                                      Body::logged);
}

Async<void> wifiConnection(std::shared_ptr<CCAPIClient> client, std::string action) {
    return command(std::move(client), CCAPIHTTPMethod::post, "wificonnection", std::nullopt,
                   CCAPIWiFiConnectionAction{std::move(action)}.encodeJSON());
}

Async<CCAPIWiFiSettingList> wifiSettings(std::shared_ptr<CCAPIClient> client) {
    return read<CCAPIWiFiSettingList>(std::move(client), "wifisetting", std::nullopt, Body::withheld);
}

Async<CCAPIWiFiSetting> wifiSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return read<CCAPIWiFiSetting>(std::move(client), "wifisetting", std::move(key), Body::withheld);
}

Async<CCAPIWiFiSetting> setWiFiSetting(std::shared_ptr<CCAPIClient> client, std::string key,
                                       CCAPIWiFiSetting setting) {
    return send<CCAPIWiFiSetting>(std::move(client), CCAPIHTTPMethod::put, "wifisetting", std::move(key),
                                  setting.encodeJSON(), Body::withheld);
}

Async<CCAPIWiFiSetting> deleteWiFiSetting(std::shared_ptr<CCAPIClient> client, std::string key) {
    return send<CCAPIWiFiSetting>(std::move(client), CCAPIHTTPMethod::delete_, "wifisetting", std::move(key),
                                  std::nullopt, Body::withheld);
}

Async<CCAPICommonName> serverCertificateCommonName(std::shared_ptr<CCAPIClient> client) {
    return read<CCAPICommonName>(std::move(client), "ssl/servercert/commonname", std::nullopt, Body::logged);
}

Async<CCAPICommonName> setServerCertificateCommonName(std::shared_ptr<CCAPIClient> client,
                                                      std::string commonname) {
    return send<CCAPICommonName>(std::move(client), CCAPIHTTPMethod::put, "ssl/servercert/commonname",
                                 std::nullopt, CCAPICommonName{std::move(commonname)}.encodeJSON(),
                                 Body::logged);
}

Async<CCAPICommonName> deleteServerCertificateCommonName(std::shared_ptr<CCAPIClient> client) {
    return send<CCAPICommonName>(std::move(client), CCAPIHTTPMethod::delete_, "ssl/servercert/commonname",
                                 std::nullopt, std::nullopt, Body::logged);
}

Async<CCAPISettingValue<std::string>> corsSetting(std::shared_ptr<CCAPIClient> client) {
    return read<CCAPISettingValue<std::string>>(std::move(client), "cors/corssetting", std::nullopt,
                                                Body::logged);
}

Async<CCAPISettingPut<std::string>> setCORSSetting(std::shared_ptr<CCAPIClient> client, std::string value) {
    return send<CCAPISettingPut<std::string>>(
        std::move(client), CCAPIHTTPMethod::put, "cors/corssetting", std::nullopt,
        CCAPISettingPut<std::string>{std::move(value)}.encodeJSON(), Body::logged);
}

Async<CCAPICORSOrigin> corsOrigin(std::shared_ptr<CCAPIClient> client) {
    return read<CCAPICORSOrigin>(std::move(client), "cors/origin", std::nullopt, Body::logged);
}

Async<CCAPICORSOrigin> setCORSOrigin(std::shared_ptr<CCAPIClient> client, std::string origin) {
    return send<CCAPICORSOrigin>(std::move(client), CCAPIHTTPMethod::put, "cors/origin", std::nullopt,
                                 CCAPICORSOrigin{std::move(origin)}.encodeJSON(), Body::logged);
}

Async<CCAPICORSOrigin> deleteCORSOrigin(std::shared_ptr<CCAPIClient> client) {
    return send<CCAPICORSOrigin>(std::move(client), CCAPIHTTPMethod::delete_, "cors/origin", std::nullopt,
                                 std::nullopt, Body::logged);
}

Async<CCAPIConnectSetting> connectSetting(std::shared_ptr<CCAPIClient> client) {
    return read<CCAPIConnectSetting>(std::move(client), "connectsetting", std::nullopt, Body::withheld);
}

Async<CCAPIConnectSetting> setConnectSetting(std::shared_ptr<CCAPIClient> client,
                                             CCAPIConnectSetting setting) {
    return send<CCAPIConnectSetting>(std::move(client), CCAPIHTTPMethod::put, "connectsetting", std::nullopt,
                                     setting.encodeJSON(), Body::withheld);
}

Async<CCAPIConnectSetting> deleteConnectSetting(std::shared_ptr<CCAPIClient> client) {
    return send<CCAPIConnectSetting>(std::move(client), CCAPIHTTPMethod::delete_, "connectsetting",
                                     std::nullopt, std::nullopt, Body::withheld);
}

} // namespace korvane
