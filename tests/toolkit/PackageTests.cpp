// The skin package: entries by path with either separator and any case, the program's real
// package holding every picture the windows name, and archives that are not zip files.
#include "QtTestEnvironment.h"
#include "toolkit/SkinImages.h"
#include "toolkit/SkinPackage.h"

#include <QFile>
#include <gtest/gtest.h>

namespace lumidex::toolkit {
namespace {

TEST(SkinPackages, FindEntriesWithEitherSeparatorAndAnyCase)
{
    // The test expects each of the six spellings to reach the same entries: backslashes, any case,
    // a leading slash, doubled slashes and "./" segments.
    const SkinPackage& package = SkinPackage::embedded();
    ASSERT_TRUE(package.isOpen());
    for (const char* path : {"xml/TestPart.xml", "xml\\TestPart.xml", "XML\\testpart.XML",
                             "/xml//TestPart.xml", "./xml/./TestPart.xml", "MessageBox\\error.png"}) {
        EXPECT_TRUE(package.contains(QString::fromLatin1(path))) << path;
        EXPECT_TRUE(package.read(QString::fromLatin1(path)).has_value()) << path;
    }
    // Misses: an empty path, a folder name with or without a slash, the file name without its
    // folder, and a prefix of a real name.
    for (const char* path : {"", "xml", "xml/", "TestPart.xml", "xml/TestPart.xm"}) {
        EXPECT_FALSE(package.read(QString::fromLatin1(path)).has_value()) << path;
    }
}

TEST(SkinPackages, TheProgramsPackageHoldsEveryPictureTheWindowsName)
{
    // The build defines this path; the real package is read whole and opened from its bytes,
    // unlike the embedded test package.
    QFile file(QStringLiteral(LUMIDEX_SKIN_ZIP_PATH));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SkinPackage package(file.readAll());
    ASSERT_TRUE(package.isOpen());
    const SkinImages images(package);
    // A missing or unreadable picture would come back null and fail its size check.
    const std::vector<std::pair<const char*, QSize>> pictures = {
        {"Controls.png", QSize(400, 600)},
        {"MainWnd.png", QSize(400, 300)},
        {"logo.png", QSize(28, 28)},
        {"optionOff.png", QSize(78, 19)},
        {"optionOn.png", QSize(78, 19)},
        {"MessageBox/error.png", QSize(40, 40)},
        {"MessageBox/confirmation.png", QSize(40, 40)},
        {"MessageBox/information.png", QSize(40, 40)},
        {"MessageBox/question.png", QSize(40, 40)},
        {"MessageBox/warning.png", QSize(40, 40)},
        {"DeviceScanning.gif", QSize(120, 120)},
        {"iTunesScanning.gif", QSize(120, 120)},
        {"loading.gif", QSize(48, 48)},
    };
    for (const auto& [name, size] : pictures) {
        EXPECT_EQ(images.image(QString::fromLatin1(name)).size(), size) << name;
    }
    // The regions the windows name are drawn on, not left empty.
    const QImage controls = images.image(QStringLiteral("Controls.png"));
    // Rectangles are x, y, width, height. A region passes when more than a fifth of its pixels
    // have alpha above 128. For 18x18 that is 324 / 5 = 64, so at least 65 pixels; for 55x55 it is
    // at least 606.
    for (const QRect region :
         {QRect(1, 410, 18, 18), QRect(163, 410, 18, 18), QRect(182, 312, 16, 16), QRect(2, 465, 18, 18),
          QRect(29, 465, 18, 18), QRect(56, 465, 18, 18), QRect(0, 505, 55, 55), QRect(56, 505, 55, 55)}) {
        const QImage part = controls.copy(region);
        int opaque = 0;
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                opaque += qAlpha(part.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        EXPECT_GT(opaque, region.width() * region.height() / 5) << region.x() << "," << region.y();
    }
}

TEST(SkinPackages, BytesThatAreNoArchiveGiveAnEmptyPackage)
{
    // An empty array, a truncated archive start, and 4096 bytes of 'x'. Each must log "not a
    // readable zip archive" and give a closed package that reads nothing.
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("PK\x03\x04 truncated"), QByteArray(4096, 'x')}) {
        ::testing::internal::CaptureStderr();
        const SkinPackage package(bytes);
        const std::string complaints = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(package.isOpen());
        EXPECT_FALSE(package.read(QStringLiteral("Controls.png")).has_value());
        EXPECT_NE(complaints.find("not a readable zip archive"), std::string::npos);
    }
}

TEST(SkinPackages, AMissingPictureIsANullImageReportedOnce)
{
    const SkinImages images(SkinPackage::embedded());
    ::testing::internal::CaptureStderr();
    // "absent.PNG" matches the first name in any case and must not be reported again; the XML
    // entry exists but must be reported as not a picture.
    EXPECT_TRUE(images.image(QStringLiteral("Absent.png")).isNull());
    EXPECT_TRUE(images.image(QStringLiteral("absent.PNG")).isNull());
    EXPECT_TRUE(images.image(QStringLiteral("xml/TestPart.xml")).isNull());
    const std::string complaints = ::testing::internal::GetCapturedStderr();
    // find equal to rfind means "Absent.png" appears at most once in the log.
    EXPECT_EQ(complaints.find("Absent.png"), complaints.rfind("Absent.png")) << complaints;
    EXPECT_EQ(complaints.find("absent.PNG"), std::string::npos) << complaints;
    EXPECT_NE(complaints.find("is not a picture"), std::string::npos) << complaints;
}

} // namespace
} // namespace lumidex::toolkit
