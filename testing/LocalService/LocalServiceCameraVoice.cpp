// The camera's voice commands: the answers a test scripts, else the current settings unchanged.

#include "testing/LocalService/LocalServiceHTTP.h"
#include "testing/LocalService/LocalServiceState.h"

namespace korvane::testing {

using namespace localservice;

// Only a body of the command's shape is taken: the text, the three current values and the
// three lists of offered ones.
bool LocalService::State::isVoiceCommand(const std::optional<OrderedJSON>& body) {
    // Without a body all three pointers are null, so the one condition below also turns down a
    // request that held no JSON.
    const OrderedJSON* text = body ? body->member("text") : nullptr;
    const OrderedJSON* current = body ? body->member("current") : nullptr;
    const OrderedJSON* offered = body ? body->member("options") : nullptr;
    if (!text || !text->stringValue() || !current || !offered) {
        return false;
    }
    // Each setting needs a string as its current value and a list of strings on offer. An empty
    // list passes, and the current value need not be among those offered.
    for (const char* setting : {"shutter", "aperture", "iso"}) {
        const OrderedJSON* value = current->member(setting);
        const OrderedJSON* list = offered->member(setting);
        if (!value || !value->stringValue() || !list || !list->arrayValue()) {
            return false;
        }
        for (const OrderedJSON& item : *list->arrayValue()) {
            if (!item.stringValue()) {
                return false;
            }
        }
    }
    return true;
}

// The method, the bearer and the body's shape are checked before the scripted answers are touched,
// so a refused request does not use one up.
ScriptedResponse LocalService::State::cameraVoice(const RecordedRequest& request) {
    if (request.method != "POST") {
        return refused(405, "Method not allowed");
    }
    if (!authorized(request)) {
        return refused(401, "Unauthorized");
    }
    const auto body = parseBody(request.body);
    if (!isVoiceCommand(body)) {
        return refused(400, "Bad request");
    }
    {
        // The lock covers the queue alone. An answer is moved out before its slot is popped, and
        // each one is given once, in the order it was queued.
        std::lock_guard lock(mutex);
        if (!cameraVoiceAnswers.empty()) {
            LocalServiceAnswer next = std::move(cameraVoiceAnswers.front());
            cameraVoiceAnswers.pop_front();
            return ScriptedResponse::json(next.status, std::move(next.body));
        }
    }
    // The shape check above makes these dereferences hold. The three values go back just as they
    // came.
    const OrderedJSON& current = *body->member("current");
    return ok(OrderedJSON::Object{{"shutter", *current.member("shutter")},
                                  {"aperture", *current.member("aperture")},
                                  {"iso", *current.member("iso")},
                                  {"changed", OrderedJSON::Array{}},
                                  {"explanation", "Nothing to change."},
                                  {"transcript", *body->member("text")}});
}

} // namespace korvane::testing
