#pragma once

#include "KorvaneCore/client/AccountGates.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneCore/json/JSONValue.h"
#include "Networking/HTTPRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The service's REST envelope {code, data, msg, reason}.
template <class T> struct APIResponse {
    std::int64_t code = 0;
    std::optional<T> data;
    std::string msg;
    std::optional<std::string> reason;

    // None when "code" is missing or not an integer, "msg" missing or not text, "reason" not
    // text, or "data" present (not null) and not a T. Other keys are ignored.
    static std::optional<APIResponse> decode(const JSONValue& value) {
        try {
            return decoded(value);
        } catch (const Error&) {
            return std::nullopt;
        }
    }

    // The same rules, throwing JSONValue::DecodingError with what did not fit.
    static APIResponse decoded(const JSONValue& value) {
        if (!value.objectValue()) {
            throw JSONValue::DecodingError(
                "The data couldn’t be read because it isn’t in the correct format.");
        }
        APIResponse r;
        const JSONValue* code = value["code"];
        const JSONValue* msg = value["msg"];
        if (!code || !code->intValue() || code->kind() == JSONValue::Kind::bool_) {
            throw JSONValue::DecodingError(
                "The data couldn’t be read because “code” is missing or not an integer.");
        }
        if (!msg || !msg->stringValue()) {
            throw JSONValue::DecodingError("The data couldn’t be read because “msg” is missing or not text.");
        }
        r.code = *code->intValue();
        r.msg = *msg->stringValue();
        if (const JSONValue* reason = value["reason"]; reason && !reason->isNull()) {
            if (!reason->stringValue()) {
                throw JSONValue::DecodingError("The data couldn’t be read because “reason” is not text.");
            }
            r.reason = *reason->stringValue();
        }
        if (const JSONValue* data = value["data"]; data && !data->isNull()) {
            r.data = data->decode<T>();
        }
        return r;
    }

    // The envelope in an answer's bytes; none when they are not JSON or not such an envelope.
    static std::optional<APIResponse> fromBody(std::string_view body) {
        auto json = JSONValue::fromJSONString(body);
        if (!json) {
            return std::nullopt;
        }
        return decode(*json);
    }

    // The same, throwing JSONValue::DecodingError for bytes that are not such an envelope.
    static APIResponse decodedBody(std::string_view body) {
        auto json = JSONValue::fromJSONString(body);
        if (!json) {
            throw JSONValue::DecodingError(
                "The data couldn’t be read because it isn’t in the correct format.");
        }
        return decoded(*json);
    }

    // "code" and "msg" always, "data" and "reason" only when present.
    JSONValue encode() const {
        JSONValue::Object o;
        o.emplace("code", code);
        o.emplace("msg", msg);
        if (data) {
            o.emplace("data", JSONValue::encoding(*data));
        }
        if (reason) {
            o.emplace("reason", *reason);
        }
        return o;
    }
};

// What an answer in the envelope comes to.
template <class T> struct APIOutcome {
    enum class Kind { success, refusal, invalidAnswer, noData };
    Kind kind = Kind::invalidAnswer;
    std::optional<T> payload;
    // Refusals: the HTTP status (never the envelope's code), the message, reason and trace id.
    int status = 0;
    std::string message;
    std::optional<std::string> reason;
    std::optional<std::string> traceID;
};

struct APIEnvelope {
    // The lower-case standard text of an HTTP status ("not found" for 404).
    static std::string standardStatusText(int status);

    // Judges an answer: success needs an HTTP status and an envelope code of 200 to 299 and a
    // payload. Refusals run the account gates first. `prepare` lets the caller adapt the JSON
    // (key conventions) before the payload is read.
    template <class T>
    static APIOutcome<T> evaluate(std::string_view body, const HTTPResponseHead& head,
                                  JSONValue (*prepare)(const JSONValue&) = nullptr) {
        APIOutcome<T> out;
        bool httpOK = head.status >= 200 && head.status < 300;
        std::optional<APIResponse<T>> envelope;
        if (auto json = JSONValue::fromJSONString(body)) {
            envelope = APIResponse<T>::decode(prepare ? prepare(*json) : *json);
        }
        if (!envelope) {
            if (!httpOK) {
                out.kind = APIOutcome<T>::Kind::refusal;
                out.status = head.status;
                out.message = standardStatusText(head.status);
                out.traceID = KorvaneClientIdentity::traceID(&head);
            }
            return out;
        }
        if (!httpOK || envelope->code < 200 || envelope->code > 299) {
            if (EmailVerificationGate::matches(envelope->reason)) {
                EmailVerificationGate::post();
            }
            if (AccountSuspensionGate::matches(envelope->reason)) {
                AccountSuspensionGate::post(envelope->msg);
            }
            out.kind = APIOutcome<T>::Kind::refusal;
            out.status = head.status;
            out.message = envelope->msg;
            out.reason = envelope->reason;
            out.traceID = KorvaneClientIdentity::traceID(&head);
            return out;
        }
        if (envelope->data) {
            out.kind = APIOutcome<T>::Kind::success;
            out.payload = std::move(envelope->data);
            return out;
        }
        out.kind = APIOutcome<T>::Kind::noData;
        return out;
    }
};

} // namespace korvane
