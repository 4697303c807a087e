// The sign-in of the one seeded account: passwords and second factors, refreshed tokens, and the
// device sign-in a person approves on the service's web page.

#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceState.h"
#include "testing/SSHServer.h"

#include <chrono>
#include <ctime>

namespace korvane::testing {

using namespace localservice;

namespace {

// An ISO-8601 UTC date-time to the second, as the service writes its dates.
std::string isoTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // The reentrant call fills this local struct instead of a buffer shared between threads. The
    // text it leads to is 20 characters long, as in 2026-01-01T00:00:00Z.
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

} // namespace

// Takes no lock of its own, since issueTokens calls it while holding the lock.
OrderedJSON LocalService::State::userRecord() const {
    return OrderedJSON::Object{{"id", accountID},
                               {"name", "Ann"},
                               {"email", options.email},
                               {"avatar", ""},
                               {"slug", slug()},
                               {"tier", "pro"},
                               {"storageUsedBytes", storageUsed},
                               {"emailVerificationRequired", false}};
}

// A new access and refresh pair; the caller holds the lock.
OrderedJSON LocalService::State::issueTokens() {
    // Both tokens enter their sets before the pair is handed out, so the client can use them at
    // once. The expiresIn of 3600 is only told to the client: authorized looks at membership and
    // at no clock.
    std::string access = newToken();
    std::string refresh = newToken();
    accessTokens.insert(access);
    refreshTokens.insert(refresh);
    return OrderedJSON::Object{
        {"user", userRecord()}, {"accessToken", access}, {"refreshToken", refresh}, {"expiresIn", 3600}};
}

// Takes the lock itself, so call it without holding the lock, as dispatch does.
bool LocalService::State::authorized(const RecordedRequest& request) const {
    std::string token = request.header("Authorization").value_or("");
    if (!token.starts_with("Bearer ")) {
        return false;
    }
    std::lock_guard lock(mutex);
    // Seven is the length of "Bearer " with its space, so "Bearer abc" is looked up as abc.
    return accessTokens.contains(token.substr(7));
}

// Handles the four steps that dispatch lets through. The method and body are checked before the
// lock is taken; after that the lock is held to the end, as issueTokens requires.
ScriptedResponse LocalService::State::signIn(const RecordedRequest& request, const std::string& step) {
    auto body = parseBody(request.body);
    if (request.method != "POST" || !body) {
        return refused(400, "Bad request");
    }
    std::lock_guard lock(mutex);
    if (step == "/login") {
        // A wrong address and a wrong password get the same refusal, so the answer does not tell
        // which of them failed.
        if (textMember(&*body, "email") != options.email || textMember(&*body, "password") != password) {
            return refused(401, "Invalid email or password", "invalid_credentials");
        }
        // With a second factor set, the right password earns only a challenge token. The client
        // has to bring it back with the code to /login/2fa to get its tokens.
        if (options.secondFactorCode) {
            std::string challenge = newToken();
            challenges.insert(challenge);
            return ok(OrderedJSON::Object{
                {"twoFactorChallenge", OrderedJSON::Object{{"token", challenge},
                                                           {"expiresIn", 300},
                                                           {"methods", OrderedJSON::Array{"totp"}}}}});
        }
        return ok(issueTokens());
    }
    if (step == "/login/2fa") {
        if (!challenges.contains(textMember(&*body, "challengeToken"))) {
            return refused(401, "The sign-in took too long", "two_factor_challenge_expired");
        }
        if (!options.secondFactorCode || textMember(&*body, "code") != *options.secondFactorCode) {
            // A wrong code leaves the challenge in place, so the client can try again with the
            // same one. The number of attempts is a fixed 4 and is not counted down.
            return refused(401, "Invalid code", "two_factor_invalid_code",
                           OrderedJSON::Object{{"attemptsRemaining", 4}});
        }
        // Removed only after the right code, which makes each challenge good for one sign-in.
        challenges.erase(textMember(&*body, "challengeToken"));
        return ok(issueTokens());
    }
    if (step == "/login/methods") {
        const bool known = textMember(&*body, "email") == options.email;
        return ok(OrderedJSON::Object{{"exists", known},
                                      {"password", known},
                                      {"passkey", false},
                                      {"magicLink", false},
                                      {"loginApproval", false}});
    }
    // The refresh: the old pair is spent, a new one answered.
    const std::string refresh = textMember(&*body, "refreshToken");
    if (!refreshTokens.contains(refresh)) {
        return refused(401, "Invalid refresh token", "invalid_refresh_token");
    }
    // Taken out before the new pair is issued, so a second use of the same refresh token is
    // refused with 401.
    refreshTokens.erase(refresh);
    return ok(issueTokens());
}

// A session is opened here, approved through devicePageAnswer, and then collected by one poll. The
// id names it in paths, while the poll token goes only to the client that opened it and proves
// that the poll comes from there.
ScriptedResponse LocalService::State::device(const RecordedRequest& request,
                                             const std::vector<std::string>& segments) {
    // /api/v1/auth/device/sessions[/<id>/token]
    std::lock_guard lock(mutex);
    if (segments.size() == 5) {
        std::string id = randomToken(16);
        DeviceSession session{newToken(), std::chrono::system_clock::now() + options.deviceSignInLifetime};
        deviceSessions[id] = session;
        return ok(OrderedJSON::Object{{"sessionId", id},
                                      {"pollToken", session.pollToken},
                                      {"expiresAt", isoTime(session.expiresAt)},
                                      {"pollIntervalSeconds", 1}});
    }
    // The dispatcher admits five or seven segments only, so segments[5] exists here. The test for
    // a missing session has to come first in the condition below, because the others read through
    // the iterator. All the failures share one 404.
    auto found = deviceSessions.find(segments[5]);
    auto body = parseBody(request.body);
    // An expired request is gone, as the service forgets it.
    if (found == deviceSessions.end() || found->second.collected || found->second.expired() || !body ||
        textMember(&*body, "pollToken") != found->second.pollToken) {
        return refused(404, "Session not found", "device_session_not_found");
    }
    // Waiting is not an error: the client gets a normal answer and asks again.
    if (!found->second.approved) {
        return ok(OrderedJSON::Object{{"status", "pending"}});
    }
    // Marks the session as used, so the tokens go out once and a later poll gets the 404 above.
    found->second.collected = true;
    OrderedJSON tokens = issueTokens();
    // Points into tokens, so setting the status changes the very object that is returned.
    OrderedJSON::Object* answer = tokens.objectValue();
    answer->setValue("status", "approved");
    return ok(tokens);
}

// The web page where the person approves a device sign-in with the account's password.
ScriptedResponse LocalService::State::devicePageAnswer(const RecordedRequest& request,
                                                       const std::string& id) {
    std::lock_guard lock(mutex);
    auto found = deviceSessions.find(id);
    if (found == deviceSessions.end() || found->second.expired()) {
        return ScriptedResponse::text(404, "No such sign-in, or it expired.\n");
    }
    // A failed attempt changes nothing, so the person can try again until the session expires.
    if (request.method == "POST") {
        if (formValue(request.body, "email") == options.email &&
            formValue(request.body, "password") == password) {
            // This flag is what the polling in device waits for; the tokens are issued there, not
            // on the page.
            found->second.approved = true;
            return ScriptedResponse::text(200, "Signed in. Return to Korvane.\n");
        }
        return ScriptedResponse::text(403, "Wrong e-mail or password.\n");
    }
    // The form has no action, so the browser posts it back to the same address, which carries the
    // session's id.
    auto page =
        ScriptedResponse::text(200, "<!doctype html><title>Korvane sign-in</title><form method=post>"
                                    "<input name=email placeholder=E-mail><input name=password type=password>"
                                    "<button>Sign in</button></form>\n");
    // Replaces the headers as a whole, so that the browser shows a form and not its source.
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    return page;
}

} // namespace korvane::testing
