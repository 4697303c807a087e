/*
 * Checks how a filled form turns into a connect request, and how camera rows are worded. submit
 * returns one of three things: the request, FocusHost when the host is blank, or an empty
 * monostate when nothing is to be sent. Found and saved cameras skip submit and build their
 * request from their own address.
 */
#include "KorvaneApp/CameraScreen/CameraConnectForm.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(CameraConnectFormTest, ThePortKeepsItsDigitsAndFollowsTheSchemeOnlyWhileADefault) {
    EXPECT_EQ(CameraConnectForm::portDigits("80a8 0"), "8080");
    EXPECT_EQ(CameraConnectForm::portDigits("-44\u0663 3+"), "443") << "only ASCII digits stay";
    EXPECT_EQ(CameraConnectForm::portDigits("abc"), "");
    struct Case {
        bool https;
        const char* before;
        const char* after;
    };
    // The port is replaced when it is empty or the other scheme's default: 8080 becomes 443 on the
    // way to HTTPS, while a typed 8443 stays.
    for (const auto& c : {Case{true, "8080", "443"}, Case{false, "443", "8080"}, Case{true, "8443", "8443"},
                          Case{false, "8443", "8443"}, Case{true, "", "443"}, Case{false, "", "8080"}}) {
        EXPECT_EQ(CameraConnectForm::portAfterSchemeChange(c.https, c.before), c.after)
            << c.before << (c.https ? " to HTTPS" : " to HTTP");
    }
}

TEST(CameraConnectFormTest, SubmittingSendsTheTrimmedHostAndTheLoginAsTyped) {
    CameraConnectForm form;
    form.host = " \n192.168.1.2\t ";
    form.port = "443";
    form.useTLS = true;
    form.username = "  ";
    form.password = " pw ";
    form.remember = false;
    // std::get throws if submit returned another alternative, which fails the test.
    auto request = std::get<CameraConnectRequest>(form.submit(false));
    EXPECT_EQ(request.host, "192.168.1.2");
    EXPECT_EQ(request.port, 443);
    EXPECT_TRUE(request.useTLS);
    EXPECT_EQ(request.username, "  ");
    EXPECT_EQ(request.password, " pw ");
    EXPECT_FALSE(request.remember);

    // Only an empty login field is left out; the two spaces above were sent.
    form.username.clear();
    form.password.clear();
    request = std::get<CameraConnectRequest>(form.submit(false));
    EXPECT_EQ(request.username, std::nullopt);
    EXPECT_EQ(request.password, std::nullopt);

    // Eleven nines don't fit in 32 bits, and must not wrap round into a valid port.
    form.port = "99999999999";
    EXPECT_GT(std::get<CameraConnectRequest>(form.submit(false)).port, 65535) << "the service refuses it";
}

TEST(CameraConnectFormTest, ABlankHostTakesTheFocusAndNothingElseIsSent) {
    CameraConnectForm form;
    form.host = "   \n";
    EXPECT_TRUE(std::holds_alternative<CameraConnectForm::FocusHost>(form.submit(false)));
    form.host = "cam.local";
    // Twenty nines exceed even 64 bits, so no request is made.
    for (const char* port : {"", "99999999999999999999"}) {
        form.port = port;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(form.submit(false))) << port;
    }
    // The port is valid again, so only the flag holds the request back.
    form.port = "8080";
    EXPECT_TRUE(std::holds_alternative<std::monostate>(form.submit(true))) << "while connecting";
}

TEST(CameraConnectFormTest, FoundAndRememberedCamerasConnectWithTheirOwnAddress) {
    CameraConnectForm form;
    // The found camera's port and TLS win over these; login and remember come from the form.
    form.port = "1234";
    form.useTLS = false;
    form.username = "user";
    form.password = "secret";
    form.remember = false;
    const auto found = form.requestFor(FoundCamera{"10.0.0.5", 443, true, std::string("EOS R6")});
    EXPECT_EQ(found, (CameraConnectRequest{"10.0.0.5", 443, true, "user", "secret", false}));

    SavedCameraConnection saved;
    saved.host = "10.0.0.7";
    saved.port = 8080;
    saved.username = "kept";
    // The request carries no password, though one is marked as saved.
    saved.hasPassword = true;
    EXPECT_EQ(requestFor(saved),
              (CameraConnectRequest{"10.0.0.7", 8080, false, std::nullopt, std::nullopt, true}));

    EXPECT_EQ(cameraRowTitle(std::string("EOS R6"), "10.0.0.5"), "EOS R6");
    EXPECT_EQ(cameraRowTitle(std::nullopt, "10.0.0.5"), "10.0.0.5");
    EXPECT_EQ(cameraRowDetail("10.0.0.5", 443, true), "10.0.0.5:443 \u00B7 HTTPS");
    EXPECT_EQ(cameraRowDetail("10.0.0.7", 8080, false, true), "10.0.0.7:8080 \u00B7 HTTP \u00B7 saved login");
}

} // namespace
