/*
 * Exercises reading and replacing whole files on real files, each test in its own temporary
 * folder. A refused read must leave the caller's buffer alone, and a failed replacement must leave
 * the old file in place. Listings of the folder after a replacement show that no temporary file
 * stays behind. One test changes limits of the whole process, so it restores them before it checks
 * the result.
 */
#include "storage/file_io.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "tests/temp_files.h"

namespace tavi::tm {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::readFileBytes;
using testing::TempFolder;
using testing::writeFileBytes;

// Masks off the file type bits, so the result compares directly with a value such as 0640. If stat
// fails, the expectation reports it and the zeroed struct gives 0.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(ReadWholeFile, ReadsRegularFilesOnly) {
    TempFolder folder;
    const std::string file = folder.file("a.bin");
    writeFileBytes(file, bytesOf("abc"));
    Bytes bytes;
    ASSERT_TRUE(readWholeFile(file, bytes));
    EXPECT_EQ(bytes, bytesOf("abc"));

    writeFileBytes(folder.file("empty"), {});
    // The buffer still holds "abc" here, so an empty result proves that reading replaces old
    // content and does not append to it.
    ASSERT_TRUE(readWholeFile(folder.file("empty"), bytes));
    EXPECT_TRUE(bytes.empty());

    // A directory opens for reading on this system; it must be refused, not sized.
    bytes = bytesOf("kept");
    EXPECT_FALSE(readWholeFile(folder.path().string(), bytes));
    EXPECT_FALSE(readWholeFile(folder.file("missing"), bytes));
    EXPECT_EQ(bytes, bytesOf("kept"));
}

TEST(ReadWholeFile, RefusesAFileTooLargeToHold) {
    TempFolder folder;
    const std::string file = folder.file("huge");
    // resize_file works on an existing file, so an empty one has to be made first.
    writeFileBytes(file, {});
    // Sparse: takes no disk space, but reading it whole would need 8 GiB.
    std::filesystem::resize_file(file, kMaxWholeFileBytes * 2);
    Bytes bytes;
    EXPECT_FALSE(readWholeFile(file, bytes));
}

TEST(ReplaceFileContents, WritesNewAndReplacesOldKeepingItsMode) {
    TempFolder folder;
    const std::string file = folder.file("p.tavi");
    ASSERT_TRUE(replaceFileContents(file, bytesOf("first"), nullptr));
    EXPECT_EQ(readFileBytes(file), bytesOf("first"));

    // 0640 differs from the 0644 that a umask of 022 gives a new file, so a replacement that did
    // not carry the mode over would show.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(replaceFileContents(file, bytesOf("second, longer"), &error)) << error;
    EXPECT_EQ(readFileBytes(file), bytesOf("second, longer"));
    EXPECT_EQ(modeOf(file), 0640u);
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"p.tavi"});
}

TEST(ReplaceFileContents, WritesThroughASymbolicLink) {
    TempFolder folder;
    std::filesystem::create_directories(folder.path() / "real");
    const std::string target = folder.file("real/p.tavi");
    writeFileBytes(target, bytesOf("old"));
    // The link text is relative and resolves from the folder holding the link, not from the
    // working directory.
    std::filesystem::create_symlink("real/p.tavi", folder.path() / "link.tavi");

    ASSERT_TRUE(replaceFileContents(folder.file("link.tavi"), bytesOf("new"), nullptr));
    // Renaming a new file over the link's own name would leave a plain file there and "old" in the
    // target, so both are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.tavi"));
    EXPECT_EQ(readFileBytes(target), bytesOf("new"));
    EXPECT_EQ(folder.listing(), (std::vector<std::string>{"link.tavi", "real"}));
}

TEST(ReplaceFileContents, FailuresLeaveTheOldFileAndNoTemporary) {
    TempFolder folder;
    std::string error;
    EXPECT_FALSE(replaceFileContents(folder.file("no/such/folder/p.tavi"), bytesOf("x"), &error));
    EXPECT_EQ(error, "cannot open output file");

    // A directory in the way: the temporary file is written, but cannot take its place.
    std::filesystem::create_directories(folder.path() / "dir");
    // Cleared because the next failure gives the same text, which could otherwise be left over
    // from the first.
    error.clear();
    EXPECT_FALSE(replaceFileContents(folder.file("dir"), bytesOf("x"), &error));
    EXPECT_EQ(error, "cannot open output file");
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"dir"});
}

TEST(ReplaceFileContents, ShortWriteKeepsTheOldFile) {
    TempFolder folder;
    const std::string file = folder.file("p.tavi");
    writeFileBytes(file, bytesOf("the project as it was"));

    // A file size limit makes the write stop part way, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Crossing the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error the code can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops. The hard limit stays, so the process may raise the soft one again
    // afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // 100000 bytes against a limit of 4096. The result is only stored here: a failing check would
    // print its report while the limit still held for every file the process writes.
    const bool ok = replaceFileContents(file, Bytes(100000, 7), &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "short write");
    EXPECT_EQ(readFileBytes(file), bytesOf("the project as it was"));
    EXPECT_EQ(folder.listing(), std::vector<std::string>{"p.tavi"});
}

}  // namespace
}  // namespace tavi::tm
