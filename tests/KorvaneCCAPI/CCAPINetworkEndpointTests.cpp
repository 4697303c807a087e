/*
 * Runs the network, WiFi, certificate and CORS operations against an emulated camera and checks
 * the requests they send and the values they decode. The fixture gives the camera a top listing
 * under ver100 and a second listing, served by functions/networksetting, that adds ver110 paths. A
 * client starts with the first; reading the second through networkSettingListing extends its
 * table, and the operations for connection and function settings depend on that step. Further
 * tests follow this table through a failed read and a reload, take the certificate as raw bytes,
 * and search the captured log for passwords.
 */
#include "CCAPIEndpointTesting.h"
#include "KorvaneCCAPI/endpoints/CCAPINetworkEndpoints.h"
#include "KorvaneCCAPI/log/CCAPILog.h"
#include "KorvaneHome/logging/SystemLog.h"

#include <functional>
#include <gtest/gtest.h>
#include <variant>

namespace korvane {
namespace {

using namespace std::chrono_literals;
using testing::CameraEmulator;

using namespace testing_ccapi;

// Turns an operation with a typed answer into a Call that gives text, so that one table can hold
// them all. T is spelled out by the callers because it cannot be deduced from a plain function
// passed as a std::function. The lambda is a coroutine whose captures live in the closure and not
// in the coroutine frame, so the Call must outlive the run it starts.
template <class T, class Show> Call showing(std::function<Async<T>(Client)> call, Show show) {
    return [call, show](Client c) -> Async<std::string> { co_return show(co_await call(c)); };
}
// A setting to send: the network name and secret, the rest left out.
template <class Setting> Setting harbour() {
    // Works for any setting type with these two members. The rows that send it expect a body with
    // just these two keys, so a default value that got encoded for another member would show up
    // there.
    Setting setting;
    setting.ssid = "Harbour";
    setting.password = "tide";
    return setting;
}

// Joins the keys with commas and drops the values: LAN1 and LAN2 in a std::map give "LAN1,LAN2",
// in sorted order. An empty map gives an empty string.
std::string names(const auto& map) {
    std::string out;
    for (const auto& [name, value] : map) {
        out += (out.empty() ? "" : ",") + name;
    }
    return out;
}

// Keyed by version, like the top listing. The fixture also lists commsetting under ver100, so that
// suffix ends up with two versions, while connectionsetting and functionsetting are named only
// here.
const std::string networkListing =
    R"({"ver110":[)"
    R"({"path":"/ccapi/ver110/functions/networksetting/connectionsetting","get":true},)"
    R"({"path":"/ccapi/ver110/functions/networksetting/commsetting","get":true},)"
    R"({"path":"/ccapi/ver110/functions/networksetting/functionsetting","get":true}]})";

// A camera listing the network functions under ver100; its network-setting listing adds the
// connection, communication and function settings under ver110.
class CCAPINetworkEndpointTest : public CCAPIEndpointTest {
protected:
    CCAPINetworkEndpointTest() {
        std::vector<CameraEmulator::Endpoint> endpoints = {{"ver100", "deviceinformation"}};
        // No entry for connectionsetting or functionsetting: they have to be unknown until the
        // network listing is read. commsetting is here on purpose, to compete with its ver110
        // twin.
        for (const char* suffix :
             {"functions/networkconnection", "functions/networksetting",
              "functions/networksetting/currentconnectionsetting", "functions/networksetting/commsetting",
              "functions/wificonnection", "functions/wifisetting", "functions/ssl/cacert",
              "functions/ssl/servercert/commonname", "functions/cors/corssetting", "functions/cors/origin",
              "functions/connectsetting"}) {
            endpoints.push_back({"ver100", suffix, true, true, true, true});
        }
        camera.setEndpoints(endpoints);
        // Served in place of the emulator's own answer, so each client that reads this path learns
        // the ver110 entries.
        camera.override("/ccapi/ver100/functions/networksetting", {.status = 200, .body = networkListing});
        // The level is shared by the whole process. At trace the client logs the most it can,
        // which gives the passphrase test the widest output to search.
        CCAPILog::setLevel(CCAPILogLevel::trace);
    }
    // Turns the shared level off again so that tests run later do not inherit trace. This body
    // runs before the members are destroyed, so the sink is still there while the level changes.
    ~CCAPINetworkEndpointTest() override { CCAPILog::setLevel(CCAPILogLevel::off); }

    // Being a member, it exists before the constructor body raises the level, so entries written
    // from then on can be captured.
    SystemLog::CapturingSink sink;
};

using Row = EndpointRow;

// Must equal the number of rows below; a new operation needs both a row and a higher count.
constexpr std::size_t networkOperations = 33;

TEST_F(CCAPINetworkEndpointTest, EveryOperationSendsItsRequestUnderTheListedVersion) {
    const std::string v100 = "/ccapi/ver100/functions/";
    const std::string v110 = "/ccapi/ver110/functions/networksetting/";
    const std::string connection = R"({"commsetting":["NW1"],"functionsetting":["FTP1"]})";
    const std::string comm = R"({"ssid":"Harbour","password":"tide"})";
    const CCAPIConnectionSetting connectionValue{.commsetting = {{"NW1"}}, .functionsetting = {{"FTP1"}}};
    // Shows the first entry of both lists, as in "NW1/FTP1". A missing list becomes an empty one,
    // and at(0) then throws instead of reading past the end, so an answer that lost a member
    // cannot pass.
    const auto connectionText = [](const CCAPIConnectionSetting& s) {
        return s.commsetting.value_or(std::vector<std::string>{}).at(0) + "/" +
               s.functionsetting.value_or(std::vector<std::string>{}).at(0);
    };
    // A dash stands for a member that was absent from the answer, which keeps it apart from one
    // that was present.
    const auto ssid = [](const auto& s) { return s.ssid.value_or("-"); };
    const auto value = [](const auto& s) { return s.value; };
    // A row holds the name, the call, the method, the path, the body to be sent, the camera's
    // answer and the text the call must give. Order matters: networkSettingListing has to come
    // before the rows under v110, since its answer is what adds those paths to the client's table.
    // Without it connectionsetting would be refused, and commsetting would go to ver100.
    const std::vector<Row> rows = {
        {"networkConnection", [](Client c) { return done(networkConnection(c, "connect")); }, "POST",
         v100 + "networkconnection", R"({"action":"connect"})", "{}", "done"},
        {"networkSettingListing",
         showing<CCAPIEndpointListing>(networkSettingListing,
                                       [](const CCAPIEndpointListing& l) { return names(l); }),
         "GET", v100 + "networksetting", "", networkListing, "ver110"},
        {"currentConnectionSetting", showing<CCAPISettingValue<std::string>>(currentConnectionSetting, value),
         "GET", v100 + "networksetting/currentconnectionsetting", "", R"({"value":"LAN1"})", "LAN1"},
        {"setCurrentConnectionSetting", [](Client c) { return done(setCurrentConnectionSetting(c, "LAN2")); },
         "PUT", v100 + "networksetting/currentconnectionsetting", R"({"value":"LAN2"})", "", "done"},
        {"connectionSettings",
         showing<std::map<std::string, CCAPIConnectionSetting>>(connectionSettings,
                                                                [](const auto& m) { return names(m); }),
         "GET", v110 + "connectionsetting", "", R"({"LAN1":{},"LAN2":{"commsetting":[]}})", "LAN1,LAN2"},
        {"connectionSetting",
         [=](Client c) -> Async<std::string> {
             co_return connectionText(co_await connectionSetting(c, "LAN1"));
         },
         "GET", v110 + "connectionsetting/LAN1", "", connection, "NW1/FTP1"},
        {"setConnectionSetting",
         [=](Client c) -> Async<std::string> {
             // The answer repeats the body that was sent, but the text shown is built from the
             // decoded result of the call, so both encoding and decoding are covered.
             co_return connectionText(co_await setConnectionSetting(c, "LAN1", connectionValue));
         },
         "PUT", v110 + "connectionsetting/LAN1", connection, connection, "NW1/FTP1"},
        {"deleteConnectionSetting",
         [=](Client c) -> Async<std::string> {
             co_return connectionText(co_await deleteConnectionSetting(c, "LAN1"));
         },
         "DELETE", v110 + "connectionsetting/LAN1", "", connection, "NW1/FTP1"},
        {"commSettings",
         showing<std::map<std::string, CCAPICommSetting>>(commSettings,
                                                          [](const auto& m) { return names(m); }),
         "GET", v110 + "commsetting", "", R"({"NW1":{"ssid":"Harbour"}})", "NW1"},
        {"commSetting",
         [=](Client c) -> Async<std::string> { co_return ssid(co_await commSetting(c, "NW1")); }, "GET",
         v110 + "commsetting/NW1", "", comm, "Harbour"},
        {"setCommSetting",
         [=](Client c) -> Async<std::string> {
             co_return ssid(co_await setCommSetting(c, "NW1", harbour<CCAPICommSetting>()));
         },
         "PUT", v110 + "commsetting/NW1", comm, comm, "Harbour"},
        {"deleteCommSetting",
         [=](Client c) -> Async<std::string> { co_return ssid(co_await deleteCommSetting(c, "NW1")); },
         "DELETE", v110 + "commsetting/NW1", "", comm, "Harbour"},
        {"functionSettings",
         showing<std::map<std::string, CCAPIFunctionSetting>>(functionSettings,
                                                              [](const auto& m) { return names(m); }),
         "GET", v110 + "functionsetting", "", R"({"FTP1":{"commfunction":"ftp"}})", "FTP1"},
        {"functionSetting",
         [](Client c) -> Async<std::string> {
             co_return (co_await functionSetting(c, "FTP1")).commfunction.value_or("-");
         },
         "GET", v110 + "functionsetting/FTP1", "", R"({"commfunction":"ftp"})", "ftp"},
        {"setFunctionSetting",
         [](Client c) -> Async<std::string> {
             // Only commfunction is set, and the expected body has that key alone, so unset
             // members must be left out of the request.
             co_return (co_await setFunctionSetting(c, "FTP1", {.commfunction = "ftp"}))
                 .commfunction.value_or("-");
         },
         "PUT", v110 + "functionsetting/FTP1", R"({"commfunction":"ftp"})", R"({"commfunction":"ftp"})",
         "ftp"},
        {"deleteFunctionSetting",
         [](Client c) -> Async<std::string> {
             // The answer is an empty object: it must still decode, with commfunction absent and
             // therefore shown as a dash.
             co_return (co_await deleteFunctionSetting(c, "FTP1")).commfunction.value_or("-");
         },
         "DELETE", v110 + "functionsetting/FTP1", "", R"({})", "-"},
        {"wifiConnection", [](Client c) { return done(wifiConnection(c, "disconnect")); }, "POST",
         v100 + "wificonnection", R"({"action":"disconnect"})", "{}", "done"},
        {"wifiSettings",
         [](Client c) -> Async<std::string> {
             // Kept in a local because set1 is tested first and read after. "none" would mean that
             // the whole set was missing, a dash that only its ssid was. The member set1 is filled
             // from the key wifisetting_set1.
             auto list = co_await wifiSettings(c);
             co_return list.set1 ? list.set1->ssid.value_or("-") : "none";
         },
         "GET", v100 + "wifisetting", "", R"({"wifisetting_set1":{"ssid":"Quay"}})", "Quay"},
        {"wifiSetting",
         [=](Client c) -> Async<std::string> { co_return ssid(co_await wifiSetting(c, "set2")); }, "GET",
         v100 + "wifisetting/set2", "", comm, "Harbour"},
        {"setWiFiSetting",
         [=](Client c) -> Async<std::string> {
             co_return ssid(co_await setWiFiSetting(c, "set2", harbour<CCAPIWiFiSetting>()));
         },
         "PUT", v100 + "wifisetting/set2", comm, comm, "Harbour"},
        {"deleteWiFiSetting",
         [=](Client c) -> Async<std::string> { co_return ssid(co_await deleteWiFiSetting(c, "set2")); },
         "DELETE", v100 + "wifisetting/set2", "", comm, "Harbour"},
        {"caCertificate", [](Client c) { return caCertificate(c); }, "GET", v100 + "ssl/cacert", "",
         "-----BEGIN CERTIFICATE-----", "-----BEGIN CERTIFICATE-----"},
        {"serverCertificateCommonName",
         [](Client c) -> Async<std::string> {
             co_return (co_await serverCertificateCommonName(c)).commonname;
         },
         "GET", v100 + "ssl/servercert/commonname", "", R"({"commonname":"cam.local"})", "cam.local"},
        {"setServerCertificateCommonName",
         [](Client c) -> Async<std::string> {
             co_return (co_await setServerCertificateCommonName(c, "cam.home")).commonname;
         },
         "PUT", v100 + "ssl/servercert/commonname", R"({"commonname":"cam.home"})",
         R"({"commonname":"cam.home"})", "cam.home"},
        {"deleteServerCertificateCommonName",
         [](Client c) -> Async<std::string> {
             co_return (co_await deleteServerCertificateCommonName(c)).commonname;
         },
         "DELETE", v100 + "ssl/servercert/commonname", "", R"({"commonname":""})", ""},
        {"corsSetting", showing<CCAPISettingValue<std::string>>(corsSetting, value), "GET",
         v100 + "cors/corssetting", "", R"({"value":"disable","ability":["enable","disable"]})", "disable"},
        {"setCORSSetting",
         [](Client c) -> Async<std::string> { co_return (co_await setCORSSetting(c, "enable")).value; },
         "PUT", v100 + "cors/corssetting", R"({"value":"enable"})", R"({"value":"enable"})", "enable"},
        {"corsOrigin", [](Client c) -> Async<std::string> { co_return (co_await corsOrigin(c)).origin; },
         "GET", v100 + "cors/origin", "", R"({"origin":"https://a.example"})", "https://a.example"},
        {"setCORSOrigin",
         [](Client c) -> Async<std::string> {
             co_return (co_await setCORSOrigin(c, "https://b.example")).origin;
         },
         "PUT", v100 + "cors/origin", R"({"origin":"https://b.example"})",
         R"({"origin":"https://b.example"})", "https://b.example"},
        {"deleteCORSOrigin",
         [](Client c) -> Async<std::string> { co_return (co_await deleteCORSOrigin(c)).origin; }, "DELETE",
         v100 + "cors/origin", "", R"({"origin":""})", ""},
        {"connectSetting",
         [=](Client c) -> Async<std::string> { co_return ssid(co_await connectSetting(c)); }, "GET",
         v100 + "connectsetting", "", comm, "Harbour"},
        {"setConnectSetting",
         [=](Client c) -> Async<std::string> {
             co_return ssid(co_await setConnectSetting(c, harbour<CCAPIConnectSetting>()));
         },
         "PUT", v100 + "connectsetting", comm, comm, "Harbour"},
        {"deleteConnectSetting",
         [=](Client c) -> Async<std::string> { co_return ssid(co_await deleteConnectSetting(c)); }, "DELETE",
         v100 + "connectsetting", "", comm, "Harbour"},
    };
    // Stops the test before any request is sent if a row was added or dropped without the count.
    ASSERT_EQ(rows.size(), networkOperations);

    auto cam = listed();
    runTable(cam, rows, {.keepAnswer = true, .contentType = true});
}

TEST_F(CCAPINetworkEndpointTest, TheNetworkListingAddsToTheTableWithoutEmptyingIt) {
    auto cam = listed();
    // Run four times below while the client's table changes, so each result tells whether
    // connectionsetting is known at that moment.
    const Call one = [](Client c) -> Async<std::string> {
        co_return (co_await connectionSetting(c, "LAN1"))
            .commsetting.value_or(std::vector<std::string>{})
            .at(0);
    };
    // Taken before the refused call; the equal count after it shows that the client decided from
    // its table alone and sent nothing to the camera.
    const std::size_t before = camera.requests().size();
    EXPECT_EQ(
        std::get<CCAPIError>(outcome(cam, one)),
        CCAPIError::notActivated(
            "This camera does not advertise the \"functions/networksetting/connectionsetting\" endpoint."));
    EXPECT_EQ(camera.requests().size(), before);

    // A listing that does not decode changes nothing.
    camera.override("/ccapi/ver100/functions/networksetting", {.status = 200, .body = "[]"});
    // An array stands where an object keyed by version is expected, so decoding throws before the
    // table is touched. The next check shows that connectionsetting is still unknown.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam,
                                           [](Client c) -> Async<std::string> {
                                               co_return names(co_await networkSettingListing(c));
                                           }))
                  .kind(),
              CCAPIError::Kind::decoding);
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, one)).kind(), CCAPIError::Kind::notActivated);

    camera.override("/ccapi/ver100/functions/networksetting", {.status = 200, .body = networkListing});
    // The returned listing is not used; the call is made for its effect on the client's table.
    loop.run([&] { return networkSettingListing(cam); }, 20s);
    camera.override("/ccapi/ver110/functions/networksetting/connectionsetting/LAN1",
                    {.status = 200, .body = R"({"commsetting":["NW9"]})"});
    // NW9 occurs only in the answer set just above, so this text proves that the request went to
    // the ver110 path.
    EXPECT_EQ(std::get<std::string>(outcome(cam, one)), "NW9");
    // What the top listing named still resolves; a suffix both name keeps the greater version.
    EXPECT_EQ(resolved(cam, "deviceinformation"), "ccapi/ver100/deviceinformation");
    EXPECT_EQ(resolved(cam, "functions/cors/origin"), "ccapi/ver100/functions/cors/origin");
    // Listed under ver100 by the camera and under ver110 by the network listing; a lookup of a
    // single path takes the greater.
    EXPECT_EQ(resolved(cam, "functions/networksetting/commsetting"),
              "ccapi/ver110/functions/networksetting/commsetting");
    // The lower version is not overwritten: both paths stay in the table, lowest first.
    EXPECT_EQ(loop.run([&] { return cam->paths("functions/networksetting/commsetting"); }),
              (std::vector<std::string>{"ccapi/ver100/functions/networksetting/commsetting",
                                        "ccapi/ver110/functions/networksetting/commsetting"}));
    // Reading the top listing again replaces the table.
    loop.run([&] { return cam->loadEndpointListing(); }, 20s);
    // The top listing does not name connectionsetting, so the entry added by the network listing
    // is gone and the call is refused again. After such a reload networkSettingListing has to be
    // read anew.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam, one)).kind(), CCAPIError::Kind::notActivated);
}

TEST_F(CCAPINetworkEndpointTest, TheCACertificateIsTakenAsBytesWithoutAContentType) {
    auto cam = listed();
    // Reads the same path directly, because caCertificate returns only the text and would not show
    // whether a content type came with it.
    const auto answer = loop.run([&] { return cam->getBytes("ccapi/ver100/functions/ssl/cacert"); }, 20s);
    EXPECT_EQ(answer.contentType, std::nullopt);
    const auto pem = loop.run([&] { return caCertificate(cam); }, 20s);
    // Both ends are checked with their line ends, so text that was trimmed on the way would fail.
    EXPECT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----\n")) << pem;
    EXPECT_TRUE(pem.ends_with("-----END CERTIFICATE-----\n")) << pem;
}

TEST_F(CCAPINetworkEndpointTest, AnAnswerThatMayHoldAPassphraseNeverReachesTheLog) {
    auto cam = listed();
    // A number stands where ssid should be text, so decoding fails while the body holds a
    // password. That is the moment when logging the body would be tempting for diagnosis, and the
    // password would go with it.
    camera.override("/ccapi/ver100/functions/wifisetting/set1",
                    {.status = 200, .body = R"({"ssid":7,"password":"hunter2-wifi"})"});
    // The same trap for another type, now with the password ahead of the bad member and an array
    // as the wrong value.
    camera.override("/ccapi/ver100/functions/connectsetting",
                    {.status = 200, .body = R"({"password":"hunter2-connect","ssid":[1]})"});
    // Both calls must really fail to decode; after a success there would be no failure entry to
    // examine.
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam,
                                           [](Client c) -> Async<std::string> {
                                               co_return (co_await wifiSetting(c, "set1")).ssid.value_or("-");
                                           }))
                  .kind(),
              CCAPIError::Kind::decoding);
    EXPECT_EQ(std::get<CCAPIError>(outcome(cam,
                                           [](Client c) -> Async<std::string> {
                                               co_return (co_await connectSetting(c)).ssid.value_or("-");
                                           }))
                  .kind(),
              CCAPIError::Kind::decoding);
    bool named = false;
    for (const auto& entry : sink.entries()) {
        // The text searched for begins both passwords, so one check covers the two answers.
        EXPECT_EQ(entry.text.find("hunter2"), std::string::npos) << entry.text;
        EXPECT_FALSE(entry.text.starts_with("decode failed body")) << entry.text;
        // The failure must still be reported by type name. This also proves that the sink captured
        // something: with no entries the loop would pass without checking anything.
        named = named || entry.text.starts_with("decode CCAPIWiFiSetting failed: ");
    }
    EXPECT_TRUE(named);
}

} // namespace
} // namespace korvane
