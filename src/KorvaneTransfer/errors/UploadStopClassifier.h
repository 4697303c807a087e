#pragma once

#include "KorvaneTransfer/errors/UploadErrorChain.h"
#include "KorvaneTransfer/model/UploadMessageCause.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadStopReason.h"

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The code the service gives a refusal for an account whose e-mail address is not confirmed.
inline constexpr std::string_view emailUnconfirmedCode = "email_verification_required";

// The stop of the whole queue that a failure calls for, or none when it is passed to the caller:
// the causes of its links, each read once, decided by `stopReasonOf`.
std::optional<UploadStopReason> classifyStopReason(const std::exception_ptr& value);

// The stop the words of a state call for where the state carries no cause of its own (a queue
// read back from its file keeps the words alone): the stop rules on the text, and the upload
// server where the text rules read it so.
std::optional<UploadStopReason> stopReasonOfText(const std::string& text);

// The stop a caught failure calls for, typed causes first: the stop its links call for, else the
// network where the failure's own cause (`classifyFailure`) is the network, whatever its words.
std::optional<UploadStopReason> stopReasonOfFailure(const std::exception_ptr& value);

// What a message worded from a caught failure tells of: the failure's cause and its stop.
UploadMessageCause messageCauseOf(const std::exception_ptr& value);

// The stop one link calls for on its own: its type's name, its code, and where only words
// exist, its text; the first that applies of host key, unconfirmed e-mail, credentials, busy,
// network.
std::optional<UploadStopReason> stopCauseOf(const ChainEntry& entry);

// The stop a chain calls for from its links' causes: a cause outranks every later one wherever
// its link sits (host key, then unconfirmed e-mail, credentials, busy, network), so a deeper
// link with an earlier cause wins.
std::optional<UploadStopReason> stopReasonOf(const std::vector<std::optional<UploadStopReason>>& linkCauses);

// The network rule for one link: an SFTP connection error, a network error code, a failed fetch,
// or a text whose cause (UploadFailureText) is the network.
bool isNetworkChainEntry(const ChainEntry& entry);

// The nine error codes of a network that cannot be reached.
const std::set<std::string, std::less<>>& networkErrorCodes();

// The text shown with a stop: the first link's message, else the words of a stop that says nothing.
std::string firstChainMessage(const std::exception_ptr& value, const UploadWording& words);

} // namespace korvane
