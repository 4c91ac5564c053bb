// The user guide that ships beside the program: both languages hold the same pages, every page
// declares its language, every link reaches a file of the guide and every anchor an id of its
// page, and nothing is fetched from elsewhere. The guide's page of each window language, and
// that every page the program opens is shipped.
#include "app/LanguageSettings.h"
#include "app/UserGuide.h"
#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

namespace lumidex::app {
namespace {

namespace fs = std::filesystem;

// The guide is the "help" folder beside the built program.
const fs::path guideFolder()
{
    return fs::path(fixtures::builtProgram("")) / "help";
}

// Collects the names of the folder's direct entries, including any subfolders. A set makes two
// listings comparable regardless of the order the iterator returns them in.
std::set<std::string> pagesOf(const fs::path& folder)
{
    std::set<std::string> pages;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        pages.insert(entry.path().filename().string());
    }
    return pages;
}

// Returns capture group 1 of every match, in text order.
std::vector<std::string> matchesOf(const std::string& text, const std::regex& pattern)
{
    std::vector<std::string> found;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), pattern);
         match != std::sregex_iterator(); ++match) {
        found.push_back((*match)[1].str());
    }
    return found;
}

std::vector<std::string> idsOf(const std::string& html)
{
    // Only double-quoted id attributes preceded by whitespace are seen.
    static const std::regex id(R"re(\sid\s*=\s*"([^"]*)")re");
    return matchesOf(html, id);
}

std::vector<std::string> linksOf(const std::string& html)
{
    // Both href and src count as links, so pictures and scripts are held to the same rules as
    // anchors.
    static const std::regex link(R"re(\s(?:href|src)\s*=\s*"([^"]*)")re");
    return matchesOf(html, link);
}

// Whether `path` lies inside `folder` once "." and ".." are resolved.
bool isInside(const fs::path& path, const fs::path& folder)
{
    // For example, "help/en/../de/a.html" against "help" gives "de/a.html", which is inside, while
    // "help/en/../../x" gives "../x", which is outside. An empty result, which lexically_relative
    // returns when no relative path exists, counts as outside.
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

TEST(UserGuideFiles, BothLanguagesHoldTheSamePagesStartingWithTheContents)
{
    const std::set<std::string> english = pagesOf(guideFolder() / "en");
    EXPECT_TRUE(english.contains("index.html"));
    EXPECT_TRUE(english.contains("usb.html"));
    EXPECT_TRUE(english.contains("troubleshooting.html"));
    // The German folder must hold exactly the English page names: no page missing and none extra.
    EXPECT_EQ(pagesOf(guideFolder() / "de"), english);
}

TEST(UserGuideFiles, EveryLinkReachesAFileOfTheGuideAndEveryAnchorAnId)
{
    for (const char* language : {"en", "de"}) {
        for (const std::string& page : pagesOf(guideFolder() / language)) {
            const fs::path file = guideFolder() / language / page;
            const std::string html = fixtures::readFile(file.string());
            SCOPED_TRACE(file.string());
            // Each page must contain this exact opening tag naming its folder's language.
            EXPECT_NE(html.find("<html lang=\"" + std::string(language) + "\">"), std::string::npos);

            const std::vector<std::string> ids = idsOf(html);
            // A duplicate id makes the set smaller than the list.
            EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << "an id twice";

            const std::vector<std::string> links = linksOf(html);
            EXPECT_FALSE(links.empty());
            for (const std::string& link : links) {
                SCOPED_TRACE(link);
                ASSERT_FALSE(link.empty());
                // Nothing from elsewhere: the guide is read where no network may be.
                EXPECT_EQ(link.find(':'), std::string::npos);
                EXPECT_FALSE(link.starts_with("//") || link.starts_with("/"));
                const std::size_t hash = link.find('#');
                const std::string target = link.substr(0, hash);
                // A link that is only an anchor, such as "#top", targets its own page; anything
                // else resolves against the page's own folder.
                const fs::path targetFile = target.empty() ? file : file.parent_path() / target;
                EXPECT_TRUE(isInside(targetFile, guideFolder()));
                // An ASSERT is used because the target file is read just below to look up the
                // anchor.
                ASSERT_TRUE(fs::is_regular_file(targetFile));
                if (hash != std::string::npos) {
                    const std::vector<std::string> targetIds = idsOf(fixtures::readFile(targetFile.string()));
                    // The part after '#' must be one of the target page's ids.
                    EXPECT_NE(std::find(targetIds.begin(), targetIds.end(), link.substr(hash + 1)),
                              targetIds.end());
                }
            }
        }
    }
}

TEST(UserGuideFiles, TheStyleSheetFetchesNothing)
{
    const std::string css = fixtures::readFile((guideFolder() / "style.css").string());
    // Both url( and @import would make the style sheet load something.
    EXPECT_EQ(css.find("url("), std::string::npos);
    EXPECT_EQ(css.find("@import"), std::string::npos);
}

// Program folders whose config.ini offers English, German and a language without a guide.
class GuidePages : public ::testing::Test
{
protected:
    // Each language file holds only an empty [Messages] section, which is enough for
    // LanguageSettings to offer the language.
    void SetUp() override
    {
        fixtures::writeFile(folder / "config.ini",
                            "[DefaultLanguage]\nDefault=English\n"
                            "[Languages]\nEnglish=English\nGerman=Deutsch\nKlingon=tlhIngan\n");
        for (const char* language : {"English", "German", "Klingon"}) {
            fixtures::writeFile(folder / ("Languages/" + std::string(language) + ".ini"), "[Messages]\n");
        }
        texts = std::make_unique<LanguageSettings>(folder.path(), diagnostics);
    }

    fixtures::TempFolder folder;
    std::ostringstream diagnostics;
    std::unique_ptr<LanguageSettings> texts;
};

TEST_F(GuidePages, EachWindowLanguageGetsItsGuideAndOtherLanguagesTheEnglishOne)
{
    const struct
    {
        const char* language;
        UserGuide::Page page;
        const char* file;
    } cases[] = {
        {"English", UserGuide::Page::Contents, "/opt/lumidex/help/en/index.html"},
        {"English", UserGuide::Page::UsbDevice, "/opt/lumidex/help/en/usb.html"},
        {"English", UserGuide::Page::Troubleshooting, "/opt/lumidex/help/en/troubleshooting.html"},
        {"German", UserGuide::Page::Contents, "/opt/lumidex/help/de/index.html"},
        {"German", UserGuide::Page::UsbDevice, "/opt/lumidex/help/de/usb.html"},
        {"German", UserGuide::Page::Troubleshooting, "/opt/lumidex/help/de/troubleshooting.html"},
        {"Klingon", UserGuide::Page::Contents, "/opt/lumidex/help/en/index.html"},
        {"Klingon", UserGuide::Page::Troubleshooting, "/opt/lumidex/help/en/troubleshooting.html"},
    };
    // The base folder need not exist: pageFile only builds the path, for example German with
    // UsbDevice gives "/opt/lumidex/help/de/usb.html". Klingon has no guide, so it falls back to
    // the English pages.
    const UserGuide guide(*texts, "/opt/lumidex/");
    for (const auto& each : cases) {
        // Switching language must return 0 before the page is checked.
        ASSERT_EQ(texts->setLanguage(each.language), 0);
        EXPECT_EQ(guide.pageFile(each.page).toStdString(), each.file) << each.language;
    }
}

TEST_F(GuidePages, EveryPageTheProgramOpensIsShipped)
{
    // With the built program as the base, the paths point at real files. Klingon is left out
    // because it has no guide of its own.
    const UserGuide guide(*texts, fixtures::builtProgram(""));
    for (const char* language : {"English", "German"}) {
        ASSERT_EQ(texts->setLanguage(language), 0);
        for (const UserGuide::Page page :
             {UserGuide::Page::Contents, UserGuide::Page::UsbDevice, UserGuide::Page::Troubleshooting}) {
            const std::string file = guide.pageFile(page).toStdString();
            EXPECT_TRUE(fs::is_regular_file(file)) << file;
        }
    }
}

} // namespace
} // namespace lumidex::app
