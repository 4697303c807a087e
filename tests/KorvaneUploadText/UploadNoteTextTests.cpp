/*
 * Checks the wording of upload notes: first that each kind up to partsIncomplete yields some text,
 * then that the numbers and names of a note land in the right places of its sentence. Both tests
 * build a note and pass it to uploadNoteText, with no other state involved.
 */
#include "KorvaneUploadText/UploadNoteText.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

TEST(UploadNoteText, EveryKindIsWorded) {
    // The loop relies on partsIncomplete being the last kind and on the values running from 0
    // without gaps. A kind added after it would not be visited until this line names the new last
    // one.
    const auto last = static_cast<int>(UploadNoteKind::partsIncomplete);
    for (int kind = 0; kind <= last; ++kind) {
        const UploadNote note{
            .kind = static_cast<UploadNoteKind>(kind), .count = 2, .total = 3, .name = "a.jpg"};
        EXPECT_FALSE(uploadNoteText(note).empty()) << "kind " << kind;
    }
}

TEST(UploadNoteText, NumbersAndNamesLandInTheirPlaces) {
    using K = UploadNoteKind;
    // The meaning of count and total depends on the kind: for batchStorage they are the bytes
    // needed and the bytes left, for audioChunkStatus the chunk's number and the response status.
    // Fields a case doesn't name keep their defaults.
    const struct {
        UploadNote note;
        const char* text;
    } cases[] = {
        {{.kind = K::leaseHeld, .name = "photos"}, "Another upload process holds the photos lease"},
        {{.kind = K::batchAttention, .count = 1}, "Upload finished with 1 file needing attention."},
        {{.kind = K::batchUnconfirmed, .count = 2},
         "Korvane did not confirm 2 uploaded photos; they will be checked again next time."},
        {{.kind = K::batchStorage, .count = 1234567, .total = 1000},
         "This batch needs 1,234,567 bytes, but only 1,000 bytes remain."},
        {{.kind = K::hostKeyChanged, .name = "h:22", .detail = "A", .otherDetail = "B"},
         "SFTP host key changed for h:22: expected A, received B"},
        {{.kind = K::unmeasuredCodec, .name = "v.mov"},
         "Korvane could not read the video codec of v.mov. The file may be truncated, still being written, "
         "or "
         "in a variant this build cannot measure."},
        {{.kind = K::expectedJSON}, "Expected a JSON response from request"},
        {{.kind = K::audioChunkStatus, .count = 3, .total = 503}, "Audio chunk 3 failed with status 503"},
        {{.kind = K::partsIncomplete, .count = 4, .total = 5}, "Uploaded 4 of 5 parts"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uploadNoteText(c.note), c.text);
    }
}

} // namespace
