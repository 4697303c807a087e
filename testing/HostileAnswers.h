#pragma once

#include "testing/HTTPTestServer.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::testing {

// Answers a hostile server gives, one row per case: what the server sends, and the sentence the
// user is to read once the program has dealt with it (empty: the answer is shown and no notice).
// The table of a road (the assistant's replies here; pictures or camera downloads beside it) drives
// that road's real code from the loopback server to the window.
struct HostileAnswer {
    std::string name; // the case, as a test's name: letters and digits
    std::function<ScriptedResponse()> answer;
    std::string sentence;
    // The answer stops midway and stays open: its sentence comes once the reader's idle limit has
    // passed (a test on a manual clock lets that time pass once the answer is read).
    bool fallsSilent = false;
};

// The assistant's turn stream at its worst: a flood of small deltas, a great many parts, one delta
// just under the event limit, parts of every other kind just under it, a stream that stops after
// its first part, a flood of keep-alive comments, and markdown of deep nesting or huge blocks. The
// path they answer is `assistantPath`.
std::vector<HostileAnswer> hostileAssistantReplies();
// A generated picture's download at its worst: a body without end, one announced as longer than
// any picture, and one without end that comes slowly, for a download taken down midway (the
// program quits): it has no sentence, and leaves nothing either.
std::vector<HostileAnswer> hostilePictureDownloads();
// The start's check of the stored session (the current-user query) at its worst: an answer that
// comes a byte a second, and none at all after the request was taken.
std::vector<HostileAnswer> hostileStartAnswers();
// A row is named by its case in a test's output.
inline void PrintTo(const HostileAnswer& row, std::ostream* out) {
    *out << row.name;
}
inline constexpr const char* assistantPath = "/api/assistant";

} // namespace korvane::testing
