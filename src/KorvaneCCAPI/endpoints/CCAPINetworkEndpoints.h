#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCCAPI/models/CCAPICORSOrigin.h"
#include "KorvaneCCAPI/models/CCAPICommSetting.h"
#include "KorvaneCCAPI/models/CCAPICommonName.h"
#include "KorvaneCCAPI/models/CCAPIConnectSetting.h"
#include "KorvaneCCAPI/models/CCAPIConnectionSetting.h"
#include "KorvaneCCAPI/models/CCAPIFunctionSetting.h"
#include "KorvaneCCAPI/models/CCAPIRootEndpoint.h"
#include "KorvaneCCAPI/models/CCAPISettingPut.h"
#include "KorvaneCCAPI/models/CCAPISettingValue.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSetting.h"
#include "KorvaneCCAPI/models/CCAPIWiFiSettingList.h"
#include "KorvaneCCAPI/transport/CCAPIClient.h"
#include "KorvaneCCAPI/transport/CCAPIVersionResolver.h"

#include <map>
#include <memory>
#include <string>

namespace korvane {

// The camera's network configuration under "functions/": connection, communication and function
// settings, Wi-Fi settings, certificates, CORS and the connect setting. The operations taking a
// key address one named item ("functions/<…>/<key>", the key as the camera's list gives it). An
// answer that can carry a network passphrase that does not decode is logged by its type and
// error only, never with its body.

// The network-setting listing, added to the client's endpoint table as it is (see
// CCAPIVersionResolver::add); the table changes only once the listing decodes.
Async<CCAPIEndpointListing> networkSettingListing(std::shared_ptr<CCAPIClient> client);

// The camera's CA certificate, its bytes only.
Async<std::string> caCertificate(std::shared_ptr<CCAPIClient> client);

Async<void> networkConnection(std::shared_ptr<CCAPIClient> client, std::string action);
Async<CCAPISettingValue<std::string>> currentConnectionSetting(std::shared_ptr<CCAPIClient> client);
Async<void> setCurrentConnectionSetting(std::shared_ptr<CCAPIClient> client, std::string value);
Async<std::map<std::string, CCAPIConnectionSetting>> connectionSettings(std::shared_ptr<CCAPIClient> client);
Async<CCAPIConnectionSetting> connectionSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<CCAPIConnectionSetting> setConnectionSetting(std::shared_ptr<CCAPIClient> client, std::string key,
                                                   CCAPIConnectionSetting setting);
Async<CCAPIConnectionSetting> deleteConnectionSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<std::map<std::string, CCAPICommSetting>> commSettings(std::shared_ptr<CCAPIClient> client);
Async<CCAPICommSetting> commSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<CCAPICommSetting> setCommSetting(std::shared_ptr<CCAPIClient> client, std::string key,
                                       CCAPICommSetting setting);
Async<CCAPICommSetting> deleteCommSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<std::map<std::string, CCAPIFunctionSetting>> functionSettings(std::shared_ptr<CCAPIClient> client);
Async<CCAPIFunctionSetting> functionSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<CCAPIFunctionSetting> setFunctionSetting(std::shared_ptr<CCAPIClient> client, std::string key,
                                               CCAPIFunctionSetting setting);
Async<CCAPIFunctionSetting> deleteFunctionSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<void> wifiConnection(std::shared_ptr<CCAPIClient> client, std::string action);
Async<CCAPIWiFiSettingList> wifiSettings(std::shared_ptr<CCAPIClient> client);
Async<CCAPIWiFiSetting> wifiSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<CCAPIWiFiSetting> setWiFiSetting(std::shared_ptr<CCAPIClient> client, std::string key,
                                       CCAPIWiFiSetting setting);
Async<CCAPIWiFiSetting> deleteWiFiSetting(std::shared_ptr<CCAPIClient> client, std::string key);
Async<CCAPICommonName> serverCertificateCommonName(std::shared_ptr<CCAPIClient> client);
Async<CCAPICommonName> setServerCertificateCommonName(std::shared_ptr<CCAPIClient> client,
                                                      std::string commonname);
Async<CCAPICommonName> deleteServerCertificateCommonName(std::shared_ptr<CCAPIClient> client);
Async<CCAPISettingValue<std::string>> corsSetting(std::shared_ptr<CCAPIClient> client);
Async<CCAPISettingPut<std::string>> setCORSSetting(std::shared_ptr<CCAPIClient> client, std::string value);
Async<CCAPICORSOrigin> corsOrigin(std::shared_ptr<CCAPIClient> client);
Async<CCAPICORSOrigin> setCORSOrigin(std::shared_ptr<CCAPIClient> client, std::string origin);
Async<CCAPICORSOrigin> deleteCORSOrigin(std::shared_ptr<CCAPIClient> client);
Async<CCAPIConnectSetting> connectSetting(std::shared_ptr<CCAPIClient> client);
Async<CCAPIConnectSetting> setConnectSetting(std::shared_ptr<CCAPIClient> client,
                                             CCAPIConnectSetting setting);
Async<CCAPIConnectSetting> deleteConnectSetting(std::shared_ptr<CCAPIClient> client);

} // namespace korvane
