/*
 * Checks how posixErrorText joins an error code, an operation and an optional path into one line:
 * the codes it knows appear by constant name, the others as E and their number.
 */
#include "KorvaneHome/files/POSIXErrorText.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace korvane;

TEST(FileErrorWording, NamesTheCommonCodesByTheirConstants) {
    struct Case {
        int code;
        std::string text;
    } cases[] = {
        {ENOENT, "ENOENT: no such file or directory, stat '/tmp/a.mov'"},
        {EACCES, "EACCES: permission denied, stat '/tmp/a.mov'"},
        {ENOTDIR, "ENOTDIR: not a directory, stat '/tmp/a.mov'"},
        {EISDIR, "EISDIR: illegal operation on a directory, stat '/tmp/a.mov'"},
        {ELOOP, "ELOOP: too many symbolic links encountered, stat '/tmp/a.mov'"},
        {EPERM, "EPERM: operation not permitted, stat '/tmp/a.mov'"},
        {EIO, "EIO: i/o error, stat '/tmp/a.mov'"},
        // 62 is not ELOOP here but ETIME, and is worded by its own number and text.
        {62, "E62: timer expired, stat '/tmp/a.mov'"},
        {ENOSPC, "E" + std::to_string(ENOSPC) + ": no space left on device, stat '/tmp/a.mov'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(posixErrorText(c.code, "stat", "/tmp/a.mov"), c.text);
    }
    // Pins the Linux value that the case for 62 relies on; on a platform where ELOOP is 62, that
    // case would contradict the ELOOP one.
    EXPECT_EQ(ELOOP, 40);
    EXPECT_EQ(posixErrorText(ENOENT, "open", "/tmp/a.mov"),
              "ENOENT: no such file or directory, open '/tmp/a.mov'");
    // Without a path the text ends after the operation, with no quotes.
    EXPECT_EQ(posixErrorText(EIO, "read"), "EIO: i/o error, read");
}
