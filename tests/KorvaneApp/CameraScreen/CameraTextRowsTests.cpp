/*
 * Drives the camera text widgets CameraTextRow and CameraCreateFolderRow with simulated keys and
 * clicks. The table tests build a fresh row per case, subscribe to its signal, type, and then read
 * the field, the labels, the tooltip and the button state. They end by clicking the button and
 * comparing what the subscriber collected, so a disabled button must also stay silent.
 */
#include "Concurrency/Lifetime.h"
#include "KorvaneApp/CameraScreen/CameraControls.h"
#include "KorvaneApp/CameraScreen/CameraTextRows.h"
#include "KorvaneApp/Runtime/GuiThreadFixture.h"
#include "Text/Text.h"
#include "UI/Label.h"

#include <QLineEdit>
#include <QTest>

using namespace korvane;

namespace {

using CameraTextRowsTest = GuiThreadFixture;

// Counts bytes, which equals characters for the ASCII texts used here.
std::optional<std::string> shortText(const std::string& text) {
    if (text.size() > 4) {
        return "At most 4 characters";
    }
    return std::nullopt;
}

std::string upper(const std::string& text) {
    return Text::uppercased(text);
}

// The camera's own value is never flagged; a failing text shows its message under the field and
// as its tooltip and keeps "Save" off; typing is transformed at once.
TEST_F(CameraTextRowsTest, ATextRowChecksWhatIsTyped) {
    struct Case {
        const char* what;
        std::string value;
        bool transforms;
        std::string typed; // after clearing the field; none typed when empty
        std::string field;
        std::optional<std::string> problem;
        bool canSave;
    };
    const Case cases[] = {
        {"the camera's value, failing", "OWNER NAME", false, "", "OWNER NAME", std::nullopt, false},
        {"a failing text", "Ann", false, "Annabel", "Annabel", "At most 4 characters", false},
        {"an acceptable text", "Ann", false, "Bo", "Bo", std::nullopt, true},
        {"back to the camera's value", "Annabel", false, "Annabel", "Annabel", std::nullopt, false},
        {"upper-cased as typed", "IMG", true, "ab1", "AB1", std::nullopt, true},
    };
    for (const auto& c : cases) {
        // Declared before the lifetime and the row, so it is destroyed after them and the
        // subscriber's reference stays valid throughout the case.
        std::vector<std::string> saved;
        Lifetime lifetime;
        // A null function stands for "no transform", so the other cases must keep the text exactly
        // as typed.
        CameraTextRow row("Owner name", c.value, c.transforms ? upper : nullptr, shortText);
        row.onSave.subscribe(lifetime, [&](const std::string& text) { saved.push_back(text); });
        // With the old value selected, the first key replaces it. Without that, "Bo" would be
        // added to "Ann" instead of taking its place.
        if (!c.typed.empty()) {
            row.field()->selectAll();
            // Keys arrive one at a time, so the check sees each intermediate text: "Annabel"
            // starts to fail at its fifth letter, and where it is also the camera's value the
            // problem must vanish again with the last one.
            QTest::keyClicks(row.field(), QString::fromStdString(c.typed));
        }
        EXPECT_EQ(row.field()->text().toStdString(), c.field) << c.what;
        // The row is never shown, so visibility would be false either way; isHidden tells whether
        // the label itself was hidden.
        EXPECT_EQ(row.problem()->isHidden(), !c.problem) << c.what;
        EXPECT_EQ(row.problem()->text(), c.problem.value_or("")) << c.what;
        EXPECT_EQ(row.field()->toolTip().toStdString(), c.problem.value_or("")) << c.what;
        EXPECT_EQ(row.saveButton()->isEnabled(), c.canSave) << c.what;
        row.saveButton()->click();
        EXPECT_EQ(saved, c.canSave ? std::vector<std::string>{c.field} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(row.value(), c.value) << "the row keeps the camera's value: " << c.what;
    }
}

// "Clear" only for a camera value that is not empty and an owner that can clear it.
TEST_F(CameraTextRowsTest, ClearIsOfferedForAValueTheOwnerCanClear) {
    int cleared = 0;
    Lifetime lifetime;
    // The last argument says that the owner can clear. It defaults to off, as the third row below
    // relies on.
    CameraTextRow withValue("Owner name", "Ann", nullptr, nullptr, true);
    withValue.onClear.subscribe(lifetime, [&] { ++cleared; });
    ASSERT_TRUE(withValue.clearButton());
    EXPECT_EQ(withValue.clearButton()->accessibleName(), "Clear owner name");
    withValue.clearButton()->click();
    EXPECT_EQ(cleared, 1);
    CameraTextRow empty("Owner name", "", nullptr, nullptr, true);
    // There is no button at all in this case, rather than a disabled one.
    EXPECT_FALSE(empty.clearButton());
    CameraTextRow noAction("Owner name", "Ann", nullptr, nullptr);
    EXPECT_FALSE(noAction.clearButton());
}

// Five of A–Z, 0–9 and _, or nothing; typing upper-cases and keeps five characters; a pending
// creation keeps the button off; the last created name shows while the name is acceptable.
TEST_F(CameraTextRowsTest, AFolderRowTakesFiveCapitalsOrNothing) {
    struct Case {
        const char* what;
        std::optional<std::string> created;
        bool pending;
        std::string typed;
        std::string field;
        bool hint;
        bool canCreate;
        std::optional<std::string> done;
    };
    // The pending rows show that a running creation alone disables the button, without a hint,
    // even for names that would pass. The last two rows differ only in the typed text: "x" becomes
    // "X", which is too short, so the done text goes away.
    const Case cases[] = {
        {"empty", std::nullopt, false, "", "", false, true, std::nullopt},
        {"abcdef", std::nullopt, false, "abcdef", "ABCDE", false, true, std::nullopt},
        {"with a space", std::nullopt, false, "AB CD", "AB CD", true, false, std::nullopt},
        {"too short", std::nullopt, false, "abc", "ABC", true, false, std::nullopt},
        {"pending", std::nullopt, true, "abcde", "ABCDE", false, false, std::nullopt},
        {"pending and empty", std::nullopt, true, "", "", false, false, std::nullopt},
        {"created, empty field", "ABCDE", false, "", "", false, true, "Created ABCDE"},
        {"created, bad name", "ABCDE", false, "x", "X", true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        Lifetime lifetime;
        CameraCreateFolderRow row(c.created, c.pending);
        row.onCreate.subscribe(lifetime, [&](const std::string& name) { asked.push_back(name); });
        if (!c.typed.empty()) {
            QTest::keyClicks(row.field(), QString::fromStdString(c.typed));
        }
        EXPECT_EQ(row.field()->text().toStdString(), c.field) << c.what;
        EXPECT_EQ(!row.problem()->isHidden(), c.hint) << c.what;
        // The hint text is the same in every case; only its visibility and the tooltip follow the
        // check.
        EXPECT_EQ(row.problem()->text(), "5 of A\u2013Z, 0\u20139, _ \u2014 or empty") << c.what;
        EXPECT_EQ(row.field()->toolTip().isEmpty(), !c.hint) << c.what;
        EXPECT_EQ(row.createButton()->isEnabled(), c.canCreate) << c.what;
        EXPECT_EQ(!row.done()->isHidden(), c.done.has_value()) << c.what;
        if (c.done) {
            EXPECT_EQ(row.done()->text(), *c.done) << c.what;
        }
        row.createButton()->click();
        // An empty field that may be created reports one empty string, which differs from
        // reporting nothing.
        EXPECT_EQ(asked, c.canCreate ? std::vector<std::string>{c.field} : std::vector<std::string>{})
            << c.what;
    }
}

} // namespace
