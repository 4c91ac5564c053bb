// Tests of the chunked copies with progress: the recover copy and the preview copy.
#include "platform/ResultCodes.h"
#include "store/BackupReader.h"
#include "store/FileCopy.h"
#include "store/SizeText.h"
#include "tests/fixtures/FileSizeLimit.h"
#include "tests/fixtures/SampleMedia.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace lumidex {
namespace {

using namespace fixtures;

// One progress report holds the percent so far, the error it carries (0 while all goes well) and
// the destination; the defaulted == lets whole lists of reports be compared.
struct Report
{
    std::int32_t percent;
    std::int32_t error;
    std::string destination;
    bool operator==(const Report&) const = default;
};

class CopyRecorder
{
public:
    // Makes a callback that records every report and answers `answer` only at the answerAt-th
    // report, counted from 1 after the push. With answerAt 0 no report matches, so the callback
    // always answers 0.
    CopyProgressCallback callback(std::int32_t answer = 0, std::size_t answerAt = 0)
    {
        return [this, answer, answerAt](std::int32_t percent, std::int32_t error,
                                        const std::string& destination) {
            reports.push_back({percent, error, destination});
            return reports.size() == answerAt ? answer : 0;
        };
    }

    std::vector<Report> reports;
};

TEST(CopyFile, CopiesInChunksReportingThePercentSoFar)
{
    TempFolder temp;
    std::string data(3 * copyChunkSize + 100, '\0');
    for (std::size_t index = 0; index < data.size(); ++index) {
        data[index] = static_cast<char>(index * 31);
    }
    writeFile(temp / "source", data);
    CopyRecorder recorder;
    const std::string destination = temp / "out/deeper/copy";
    EXPECT_EQ(copyFileWithProgress(temp / "source", destination, recorder.callback()), 0);
    EXPECT_EQ(readFile(destination), data);
    // The percent is the bytes so far times 100 over the size, rounded down, one report per chunk.
    // With three chunks and 100 bytes more, one chunk gives 33 and three give 99; only the last
    // 100 bytes reach 100.
    EXPECT_EQ(recorder.reports,
              (std::vector<Report> {
                  {33, 0, destination}, {66, 0, destination}, {99, 0, destination}, {100, 0, destination}}));

    CopyRecorder fresh;
    EXPECT_EQ(copyFileWithProgress(temp / "source", temp / "new/folders/copy", fresh.callback()), 0)
        << "the destination's folders are created";
    EXPECT_EQ(fresh.reports.back().percent, 100);
}

// Chunks move inside the kernel where both files allow it; between two file systems (a tmpfs and
// the temporary folder's) the kernel refuses, and the copy goes through a buffer instead, with
// the same bytes and the same reports.
TEST(CopyFile, ACopyBetweenFileSystemsGivesTheSameBytesAndReports)
{
    if (!std::filesystem::is_directory("/dev/shm")) {
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    }
    TempFolder temp;
    // The process id keeps this folder apart from other runs of the test.
    const std::filesystem::path memory = "/dev/shm/lumidex-copy-" + std::to_string(::getpid());
    std::filesystem::create_directories(memory);
    // The deleter removes the tmpfs folder when the test leaves this scope, also when an assertion
    // returns early.
    const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path*)> removal(
        &memory, [](const std::filesystem::path* folder) { std::filesystem::remove_all(*folder); });
    std::string data(2 * copyChunkSize + 7, '\0');
    for (std::size_t index = 0; index < data.size(); ++index) {
        data[index] = static_cast<char>(index * 7);
    }
    const std::string source = memory / "source";
    writeFile(source, data);
    // One destination lies on another file system than the source and the other on the same tmpfs,
    // so both ways of copying are checked.
    for (const std::string& destination : {temp / "copy", std::string(memory / "copy")}) {
        SCOPED_TRACE(destination);
        CopyRecorder recorder;
        EXPECT_EQ(copyFileWithProgress(source, destination, recorder.callback()), 0);
        EXPECT_EQ(readFile(destination), data);
        // With two chunks and 7 bytes, one chunk is 49 percent rounded down, two chunks are 99,
        // and the 7 bytes make 100.
        EXPECT_EQ(recorder.reports,
                  (std::vector<Report> {{49, 0, destination}, {99, 0, destination}, {100, 0, destination}}));
    }
}

TEST(CopyFile, AnEmptySourceGivesAnEmptyFileAndNoReport)
{
    TempFolder temp;
    writeFile(temp / "empty", "");
    CopyRecorder recorder;
    EXPECT_EQ(copyFileWithProgress(temp / "empty", temp / "copy", recorder.callback()), 0);
    EXPECT_TRUE(std::filesystem::exists(temp / "copy"));
    EXPECT_EQ(std::filesystem::file_size(temp / "copy"), 0u);
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(CopyFile, WhatCannotBeOpenedGivesTheSystemsReasonAndOneFinalReport)
{
    TempFolder temp;
    writeFile(temp / "source", "data");
    writeFile(temp / "elsewhere.jpg", "a file outside the backup");
    writeFile(temp / "kept", "the user's file");
    writeFile(temp / "a-file", "not a folder");
    std::filesystem::create_directory(temp / "folder");
    std::filesystem::create_symlink(temp / "elsewhere.jpg", temp / "link");
    struct Case
    {
        const char* name;
        std::string source;
        std::string destination;
        std::int32_t expected;
    };
    for (const Case& c : {
             // Each open failure gives the system's errno as the result and a single report of 100
             // that carries it. A link as source is refused with ELOOP rather than followed, and
             // an existing destination, folder or file, gives EEXIST.
             Case {"missing source", temp / "missing", temp / "a", ENOENT},
             Case {"source is a folder", temp / "folder", temp / "b", EISDIR},
             Case {"source is a link out of the backup", temp / "link", temp / "c", ELOOP},
             Case {"destination is a folder", temp / "source", temp / "folder", EEXIST},
             Case {"destination is a file of the user's", temp / "source", temp / "kept", EEXIST},
             Case {"a file where a folder should be", temp / "source", temp / "a-file/sub/d", ENOTDIR},
             Case {"destination name too long", temp / "source", temp / std::string(300, 'n'), ENAMETOOLONG},
         }) {
        CopyRecorder recorder;
        EXPECT_EQ(copyFileWithProgress(c.source, c.destination, recorder.callback()), c.expected) << c.name;
        EXPECT_EQ(recorder.reports, (std::vector<Report> {{100, c.expected, c.destination}})) << c.name;
    }
    // The user's file keeps its bytes, and no destination was made for the refused link.
    EXPECT_EQ(readFile(temp / "kept"), "the user's file");
    EXPECT_FALSE(std::filesystem::exists(temp / "c"));
}

TEST(CopyFile, AFailedWriteEndsTheCopyAndIsReportedAsAFailure)
{
    TempFolder temp;
    writeFile(temp / "source", std::string(3 * copyChunkSize, 'd'));
    CopyRecorder recorder;
    const std::string destination = temp / "copy";
    {
        // The limit sits 100 bytes past the first chunk, so the second write fails, which gives
        // EFBIG.
        const FileSizeLimit fullDisk(copyChunkSize + 100);
        // The callback answers 0 to the failure report: the copy still ends, with the write
        // error, because going on would leave a file with a piece missing that looks complete.
        EXPECT_EQ(copyFileWithProgress(temp / "source", destination, recorder.callback()), EFBIG);
    }
    // The failure comes as a report at the percent reached, 33, and then as the closing 100, both
    // with EFBIG.
    EXPECT_EQ(
        recorder.reports,
        (std::vector<Report> {{33, 0, destination}, {33, EFBIG, destination}, {100, EFBIG, destination}}));
    for (const Report& report : recorder.reports) {
        EXPECT_FALSE(report.percent == 100 && report.error == 0) << "never reported as a success";
    }
}

TEST(CopyFile, ANonZeroAnswerStopsTheCopyAndKeepsWhatWasWritten)
{
    TempFolder temp;
    writeFile(temp / "source", std::string(4 * copyChunkSize, 's'));
    CopyRecorder cancelled;
    // callback(2, 1) answers 2 at the first report, after one of four chunks (25 percent). The
    // copy stops with 2 as its result, and the closing report carries it.
    EXPECT_EQ(copyFileWithProgress(temp / "source", temp / "copy", cancelled.callback(2, 1)), 2);
    EXPECT_EQ(std::filesystem::file_size(temp / "copy"), copyChunkSize) << "the first chunk stays";
    EXPECT_EQ(cancelled.reports, (std::vector<Report> {{25, 0, temp / "copy"}, {100, 2, temp / "copy"}}));

    CopyRecorder negative;
    // callback(-5, 2) answers -5 at the second report, which comes at 50 percent.
    EXPECT_EQ(copyFileWithProgress(temp / "source", temp / "copy2", negative.callback(-5, 2)), -5);
    EXPECT_EQ(negative.reports.size(), 2u) << "a result below zero gets no closing report";
}

TEST(PreparePreviewCopy, CopiesByKindAndAlwaysReports100)
{
    TempFolder temp;
    BackupReader reader({temp / "appdata", temp / "root", temp / "tmpbackups"});
    struct Case
    {
        const char* type;
        const char* copyName;
    };
    // Images are copied as tmp.jpg, sounds as tmp.wav and videos as tmp.avi, whatever the source
    // format.
    for (const Case& c : {Case {"jpg", "tmp.jpg"}, Case {"png", "tmp.jpg"}, Case {"mp3", "tmp.wav"},
                          Case {"mid", "tmp.wav"}, Case {"mov", "tmp.avi"}, Case {"3gp", "tmp.avi"},
                          Case {"heic", "tmp.jpg"}, Case {"avif", "tmp.jpg"}, Case {"caf", "tmp.wav"},
                          Case {"opus", "tmp.wav"}, Case {"m4a", "tmp.wav"}, Case {"amr", "tmp.wav"}}) {
        const std::string sample = sampleOfType(c.type);
        writeFile(temp / "source", sample);
        // preview starts as "stale" to show that it is overwritten with the copy's path.
        std::string preview = "stale";
        std::vector<std::int32_t> reports;
        const auto result = reader.preparePreviewCopy(temp / "source", preview, [&](std::int32_t percent) {
            reports.push_back(percent);
            return 0;
        });
        EXPECT_EQ(result, 0) << c.type;
        EXPECT_EQ(preview, reader.workFolder() + c.copyName) << c.type;
        EXPECT_EQ(readFile(preview), sample) << c.type;
        EXPECT_EQ(reports, (std::vector<std::int32_t> {100, 100})) << "one chunk, then the closing 100";
    }
}

TEST(PreparePreviewCopy, UnknownTypesAndFailures)
{
    TempFolder temp;
    BackupReader reader({temp / "appdata", temp / "root", temp / "tmpbackups"});
    std::vector<std::int32_t> reports;
    const ProgressCallback record = [&](std::int32_t percent) {
        reports.push_back(percent);
        return 0;
    };
    writeFile(temp / "text", std::string(2048, 't'));
    std::string preview = "stale";
    // A file of no known media kind is not copied: preview is cleared and a single 100 is
    // reported.
    EXPECT_EQ(reader.preparePreviewCopy(temp / "text", preview, record), 0);
    EXPECT_EQ(preview, "");
    EXPECT_EQ(reports, std::vector<std::int32_t> {100});

    reports.clear();
    EXPECT_EQ(reader.preparePreviewCopy(temp / "missing", preview, record), 0) << "no type, nothing to copy";
    EXPECT_EQ(preview, "");

    std::string big = sampleOfType("mov");
    big.resize(5 * copyChunkSize, 'm');
    writeFile(temp / "big.mov", big);
    reports.clear();
    // Five chunks report 20 and 40. The answer 9 at 40 stops the copy, which then sends the
    // closing 100 and removes the part written.
    EXPECT_EQ(reader.preparePreviewCopy(temp / "big.mov", preview,
                                        [&](std::int32_t percent) {
                                            reports.push_back(percent);
                                            return percent >= 40 ? 9 : 0;
                                        }),
              9);
    EXPECT_EQ(reports, (std::vector<std::int32_t> {20, 40, 100}));
    EXPECT_FALSE(std::filesystem::exists(preview)) << "a stopped copy is never shown in part";
}

TEST(PreparePreviewCopy, TheCopyIsPrivateAndALinkAtItsNameIsNeverFollowed)
{
    TempFolder temp;
    BackupReader reader({temp / "appdata", temp / "root", temp / "tmpbackups"});
    writeFile(temp / "photo", sampleOfType("jpg"));
    writeFile(temp / "elsewhere", "someone's file");
    const std::string copy = reader.workFolder() + "tmp.jpg";
    // A link already sits at the copy's name, pointing outside, and the copy must replace the link
    // rather than write through it.
    std::filesystem::create_symlink(temp / "elsewhere", copy);

    std::string preview;
    ASSERT_EQ(reader.preparePreviewCopy(temp / "photo", preview, nullptr), 0);
    EXPECT_EQ(preview, copy);
    EXPECT_EQ(readFile(temp / "elsewhere"), "someone's file");
    EXPECT_FALSE(std::filesystem::is_symlink(copy));
    EXPECT_EQ(readFile(copy), sampleOfType("jpg"));
    // The copy is readable and writable by its owner alone, that is 0600.
    EXPECT_EQ(std::filesystem::status(copy).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Something that is not a file of ours stays where it is, and nothing is copied.
    std::filesystem::remove(copy);
    std::filesystem::create_directory(copy);
    writeFile(copy + "/inside", "kept");
    // A folder at the copy's name is left with its contents, and the call gives result::Missing.
    EXPECT_EQ(reader.preparePreviewCopy(temp / "photo", preview, nullptr), result::Missing);
    EXPECT_EQ(readFile(copy + "/inside"), "kept");
}

TEST(PreparePreviewCopy, AFileLargerThanTheFreeSpaceIsNotCopiedAtAll)
{
    TempFolder temp;
    BackupReader reader({temp / "appdata", temp / "root", temp / "tmpbackups"});
    std::string video = sampleOfType("mov");
    video.resize(3 * copyChunkSize, 'v');
    writeFile(temp / "clip.mov", video);
    const std::string copy = reader.workFolder() + "tmp.avi";
    struct Case
    {
        std::uint64_t free;
        std::uint64_t earlierCopy; // bytes of an earlier tmp.avi, which the copy replaces
        std::int32_t result;
    };
    // The earlier tmp.avi counts as space won back. With 10 bytes of it, size - 10 free is just
    // enough (size - 10 + 10), while size - 11 is one byte short and gives ENOSPC, as does size -
    // 1 with no earlier copy.
    for (const Case& c : {Case {video.size() - 1, 0, ENOSPC}, Case {video.size(), 0, 0},
                          Case {video.size() - 10, 10, 0}, Case {video.size() - 11, 10, ENOSPC}}) {
        std::filesystem::remove(copy);
        if (c.earlierCopy > 0) {
            writeFile(copy, std::string(c.earlierCopy, 'e'));
        }
        reader.setFreeSpaceQuery([&](const std::string& folder) -> std::optional<std::uint64_t> {
            // The free space is asked about the work folder, where the copy goes.
            EXPECT_EQ(folder, reader.workFolder());
            return c.free;
        });
        std::vector<std::int32_t> reports;
        std::string preview;
        EXPECT_EQ(reader.preparePreviewCopy(temp / "clip.mov", preview,
                                            [&](std::int32_t percent) {
                                                reports.push_back(percent);
                                                return 0;
                                            }),
                  c.result)
            << c.free;
        if (c.result == ENOSPC) {
            // A refused copy reports only the closing 100 and never grows the earlier file.
            EXPECT_EQ(reports, std::vector<std::int32_t> {100});
            EXPECT_FALSE(std::filesystem::exists(copy) && std::filesystem::file_size(copy) > c.earlierCopy);
        } else {
            EXPECT_EQ(readFile(copy), video);
        }
    }
}

TEST(PreparePreviewCopy, AWriteThatFailsPartWayLeavesNoFile)
{
    TempFolder temp;
    BackupReader reader({temp / "appdata", temp / "root", temp / "tmpbackups"});
    std::string video = sampleOfType("mov");
    video.resize(3 * copyChunkSize, 'v');
    writeFile(temp / "clip.mov", video);
    std::string preview;
    {
        const FileSizeLimit fullDisk(copyChunkSize + 100);
        // The limit cuts the copy after the first chunk, which gives EFBIG.
        EXPECT_EQ(reader.preparePreviewCopy(temp / "clip.mov", preview, nullptr), EFBIG);
    }
    // preview still names the copy's path, but the part written is removed.
    EXPECT_EQ(preview, reader.workFolder() + "tmp.avi");
    EXPECT_FALSE(std::filesystem::exists(preview));
}

TEST(SizeText, UnitsAndBoundaries)
{
    struct Case
    {
        std::int64_t bytes;
        const char* text;
    };
    // Units step by 1024 with two decimals, so 1536 is 1.50 KB. 1048575 is 1023.999 KB, printed as
    // 1024.00 KB because it stays below a MB. TB is the last unit, so 3 << 50 shows as 3072.00 TB,
    // and a negative count stays in Bytes.
    for (const Case& c : {Case {0, "0 Bytes"}, Case {1023, "1023 Bytes"}, Case {1024, "1.00 KB"},
                          Case {1536, "1.50 KB"}, Case {1048575, "1024.00 KB"}, Case {1048576, "1.00 MB"},
                          Case {1073741824, "1.00 GB"}, Case {std::int64_t {1} << 40, "1.00 TB"},
                          Case {-5, "-5 Bytes"}, Case {std::int64_t {3} << 50, "3072.00 TB"}}) {
        EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
    }
    // The second argument sets the decimal separator; whole Bytes have none to change.
    EXPECT_EQ(sizeText(1536, ','), "1,50 KB");
    EXPECT_EQ(sizeText(1023, ','), "1023 Bytes");
}

} // namespace
} // namespace lumidex
