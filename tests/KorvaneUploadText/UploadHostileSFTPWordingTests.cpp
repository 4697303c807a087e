// What the user reads after each misbehaving SFTP host of the hostile table: its photos' cause
// and the stopped page tell of the upload server, never of the network.
#include "KorvaneTransfer/errors/UploadFailureText.h"
#include "KorvaneUploadText/UploadAttentionGroups.h"
#include "KorvaneUploadText/UploadPresenter.h"
#include "KorvaneUploadText/UploadRowStatus.h"
#include "UploadPresenterFixtures.h"
#include "testing/HostileSFTP.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace korvane::testing::presenter;
using korvane::testing::HostileSFTPHost;
using P = UploadPhase;
using S = UploadItemStatus;

// The words the SFTP connection gives each row's failure, as a photo's row carries them.
std::string failureText(const HostileSFTPHost& row) {
    // Only two misbehaviours have words of their own; every other one reads as unanswered
    // requests. A host row that fails in another way needs its own branch here, or the tests below
    // would check the wrong text for it.
    if (row.misbehaviour == "hugeVersion") {
        return "could not start the SFTP subsystem: the server sent an SFTP packet of 1048605 bytes";
    }
    if (row.misbehaviour == "endAfterFirstWrite") {
        return "Couldn't write to /IMG_0001.JPG: the server ended the SFTP channel";
    }
    return "Couldn't write to /IMG_0001.JPG: the server left SFTP requests unanswered for 120 seconds";
}

class HostileSFTPWording : public ::testing::TestWithParam<HostileSFTPHost> {};

TEST_P(HostileSFTPWording, TheUploadServerIsNamedAndNotTheNetwork) {
    const HostileSFTPHost& row = GetParam();
    // The titles below are written out for the server cause, so a row with another cause has to
    // end here.
    ASSERT_EQ(row.cause, "server");
    const std::string text = failureText(row);
    EXPECT_EQ(rawValue(UploadFailureText::classify(text)), row.cause);

    UploadItem photo = failed("p", text);
    const auto status = UploadPresenter::rowStatus(photo, true, false, false, false);
    EXPECT_EQ(status.cause, row.causeText);
    // One failed and one sent photo give the "1 of 2" in the page's detail, and a single failure
    // must form exactly one attention group.
    auto done = state(P::completed, {photo, item("s", S::success)});
    const auto groups =
        UploadPresenter::attentionGroups(done, std::nullopt, std::nullopt, UploadText::locale());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].title, "Upload server problem");
    EXPECT_EQ(UploadPresenter::present(done, std::nullopt, options()).detail,
              "1 of 2 files uploaded. Upload server problem \u2014 they\u2019re listed at the top.");

    auto stopped = state(P::paused, {item("s", S::success), item("q", S::queued)});
    // The stop in the host row has to spell a raw value of UploadStopReason, because the result is
    // dereferenced without a check.
    stopped.stopped = UploadStop{*fromRawValue<UploadStopReason>(row.stop), text, true};
    const auto page = UploadPresenter::present(stopped, std::nullopt, options());
    EXPECT_EQ(page.headline, row.stopHeadline);
    EXPECT_EQ(page.details, text);
    // Telling the user about being online would blame the network for a fault of the server.
    EXPECT_EQ(page.detail.find("online"), std::string::npos) << page.detail;
}

// Hosts whose photos still arrive are left out, as they leave no failure to word.
std::vector<HostileSFTPHost> faultRows() {
    std::vector<HostileSFTPHost> out;
    for (auto& row : korvane::testing::hostileSFTPHosts()) {
        if (!row.photosLand) {
            out.push_back(row);
        }
    }
    return out;
}

// The row's name becomes part of the test's name, so it has to be unique and made of characters
// that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(HostileSFTP, HostileSFTPWording, ::testing::ValuesIn(faultRows()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace korvane
