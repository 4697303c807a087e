#pragma once

#include "KorvaneTransfer/model/UploadFailureCause.h"

#include <exception>
#include <optional>
#include <string>
#include <unordered_map>

namespace korvane {

// The causes of the failures a queue recorded on its rows, taken from the errors themselves when
// they were caught. Each is kept with the text the row was given with it: once the row's text is
// another (a retry, a restart, a stored queue read back) the text rules answer for it, as they do
// for every text that came without an error. A row that leaves the queue leaves its one entry
// behind until the row's id is recorded again or the queue ends: a few words per failed row.
class UploadFailureCauses {
public:
    // Records the cause of `failure` for row `id`, whose error now reads `text`; gives `text`
    // back, for the row.
    std::string record(const std::string& id, std::string text, const std::exception_ptr& failure);
    // Records `cause` for row `id`, whose text now reads `text`, known where the row was given it
    // (a dropped connection, an interruption, a sign-out); gives `text` back, for the row.
    std::string record(const std::string& id, std::string text, UploadFailureCause cause);

    // The cause of row `id` whose error reads `error`: the recorded one while the text is the one
    // it was recorded with, else the text rules' answer; none without a text.
    std::optional<UploadFailureCause> causeOf(const std::string& id,
                                              const std::optional<std::string>& error) const;

private:
    struct Recorded {
        std::string text;
        UploadFailureCause cause;
    };
    std::unordered_map<std::string, Recorded> recorded_;
};

} // namespace korvane
