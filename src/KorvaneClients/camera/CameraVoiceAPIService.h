#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/camera/CameraVoiceAPIError.h"
#include "KorvaneClients/camera/CameraVoiceRecords.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "Networking/HTTPClient.h"

#include <functional>
#include <string>

namespace korvane {

// Asks the service's assistant to turn a spoken camera command into exposure settings: the
// command's text goes with the camera's current shutter speed, aperture and ISO and the values it
// offers, and the settings the service chose come back. Keeps no state between calls, so any
// number may run at once on one instance.
class CameraVoiceAPIService {
public:
    // Sends one request and answers whatever comes back; the shared HTTP client by default.
    using Loader = std::function<Async<HTTPData>(HTTPRequest)>;

    struct Options {
        Loader session{};
    };

    static constexpr const char* voicePath = "/api/v1/ai/camera/voice";

    CameraVoiceAPIService();
    explicit CameraVoiceAPIService(Options options);

    static CameraVoiceAPIService& shared();

    Async<CameraVoiceResponse> interpret(std::string text, CameraVoiceSettings current,
                                         CameraVoiceOptions options) const;

    // The body as JSON to the API base's text with `path` appended as it is (a base ending in a
    // slash gives a doubled one), as the signed-in user; a 401 is answered by one token refresh and
    // one resend. A refresh that finds the session gone fails with unauthorized; transport errors
    // and other refresh failures pass through unchanged.
    Async<CameraVoiceResponse> post(std::string path, CameraVoiceRequest body) const;

    // One answer judged: a success status needs an envelope whose "data" decodes (a body that does
    // not decode fails with the decoding error; "data" absent or null is a serverError with the
    // envelope's "msg"); any other status is a serverError with the envelope's "msg" when it has
    // one, else "Request failed with status <status>".
    static CameraVoiceResponse decode(const HTTPData& answer);

private:
    Options options_;
    AuthorizedSend authorized_;
};

} // namespace korvane
