#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace korvane::testing {

// An SFTP host that misbehaves, one row per case: how the tests' own host (testing/sftphost, run
// by `SSHServer` in place of OpenSSH's) is told to misbehave, what becomes of the photos sent to
// it, and what the user is to read once the uploads have dealt with it. The photo upload road
// drives each row from a real sshd through the photo half to its causes; the wording's tests hold
// the sentence to those causes.
struct HostileSFTPHost {
    std::string name;         // the case, as a test's name: letters and digits
    std::string misbehaviour; // the host program's mode
    // Every photo lands, once each (the host's answers for it all came, whatever followed them),
    // or none does.
    bool photosLand = false;
    // The host says nothing: it is told only once nothing is heard for the answer limit.
    bool silent = false;
    // How long such a silence is borne on a connection whose connect limit is 20 s: a file's
    // close may take the host long to answer, every other request none.
    std::chrono::seconds borne{0};
    // The photos' failure cause and the stop of the queue, as raw values ("server"); empty: none.
    std::string cause;
    std::string stop;
    // What the user reads: a failed photo's cause and the stopped page's headline; empty for a
    // row whose photos all land (the batch completes).
    std::string causeText;
    std::string stopHeadline;
};

inline std::vector<HostileSFTPHost> hostileSFTPHosts() {
    const std::string causeText =
        "Korvane\u2019s upload server didn\u2019t answer as expected \u2014 retry in a while";
    const std::string headline = "Korvane\u2019s upload server has a problem";
    const auto serverFault = [&](std::string name, std::string misbehaviour, std::chrono::seconds borne) {
        return HostileSFTPHost{.name = std::move(name),
                               .misbehaviour = std::move(misbehaviour),
                               .silent = borne.count() > 0,
                               .borne = borne,
                               .cause = "server",
                               .stop = "server",
                               .causeText = causeText,
                               .stopHeadline = headline};
    };
    const auto landing = [](std::string name, std::string misbehaviour) {
        return HostileSFTPHost{
            .name = std::move(name), .misbehaviour = std::move(misbehaviour), .photosLand = true};
    };
    return {
        // A file's close answered with, in the same write, bytes no SFTP stream may carry.
        landing("AnswerToAnIdNeverSent", "breakAfterClose:unknownId"),
        landing("ALengthOf2To32Minus1", "breakAfterClose:hugeLength"),
        landing("AnAnnounced256MiBPacket", "breakAfterClose:bigPacket"),
        // A VERSION packet over the answer cap: no channel ever opens.
        serverFault("A1MiBVersionPacket", "hugeVersion", {}),
        serverFault("ACloseNeverAnswered", "closeUnanswered", std::chrono::minutes(2)),
        serverFault("EveryChannelEndingAtItsFirstWrite", "endAfterFirstWrite", {}),
        serverFault("EveryChannelSilentFromItsFirstOpen", "silentAfterFirstOpen", std::chrono::seconds(20)),
    };
}

// A row is named by its case in a test's output.
inline void PrintTo(const HostileSFTPHost& row, std::ostream* out) {
    *out << row.name;
}

// A host on which one channel breaks while files sent on the others have landed and the answers
// to their closes are on their way: the host holds those answers back until the test lets them go
// (`SSHServer::releaseHeldAnswers`), so that the break comes first whatever the timing. One row per
// way of breaking the channel; each leaves the SSH connection under it up.
struct HostileSFTPBreak {
    std::string name; // the case, as a test's name
    std::string how;  // the way the channel breaks, as the host program names it

    // The host program's mode: the channel that opens the file called `breaking` breaks at its
    // first write, once `landedFirst` files have landed.
    std::string misbehaviour(int landedFirst, const std::string& breaking) const {
        return "breakWhileClosesHeld:" + how + ":" + std::to_string(landedFirst) + ":" + breaking;
    }
};

inline std::vector<HostileSFTPBreak> hostileSFTPBreaks() {
    return {
        {"AnAnswerToAnIdNeverSent", "unknownId"},
        {"ALengthOf2To32Minus1", "hugeLength"},
        {"AnAnnounced256MiBPacket", "bigPacket"},
        {"TheSubsystemEndingTheChannel", "endChannel"},
    };
}

inline void PrintTo(const HostileSFTPBreak& row, std::ostream* out) {
    *out << row.name;
}

} // namespace korvane::testing
