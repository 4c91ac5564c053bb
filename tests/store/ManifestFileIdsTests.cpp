// Tests of finding manifest entries by file id: the answers are those of a walk from the start of
// the manifest, with duplicates and with ids that share their hash.
#include "store/ManifestFileIds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace lumidex {
namespace {

// What a walk over the manifest finds: the first entry with the id.
const ManifestEntry* firstWithId(const std::vector<ManifestEntry>& manifest, const std::string& fileId)
{
    for (const ManifestEntry& entry : manifest) {
        if (entry.fileId == fileId) {
            return &entry;
        }
    }
    return nullptr;
}

void expectAsAWalk(const std::vector<ManifestEntry>& manifest, const std::vector<std::string>& fileIds)
{
    const ManifestFileIds index(manifest);
    for (const std::string& fileId : fileIds) {
        EXPECT_EQ(index.find(fileId), firstWithId(manifest, fileId)) << fileId;
    }
}

// A manifest is untrusted: one id may come with several names; the first entry counts, wherever
// the later ones sit.
TEST(ManifestFileIds, TheFirstEntryOfAnIdIsFound)
{
    const std::string sms = "3d0d7e5fb2ce288813306e4d4636395e047a3d28";
    const std::string log = sha1Hex("HomeDomain-Library/SMS/sms.db-wal");
    const std::vector<ManifestEntry> manifest = {
        {"HomeDomain-Library/SMS/sms.db", sms},     {"HomeDomain-Library/Voicemail/voicemail.db", sms},
        {"HomeDomain-Library/SMS/sms.db-wal", log}, {"", ""},
        {"HomeDomain-Library/SMS/sms.db-wal", log},
    };
    expectAsAWalk(manifest, {sms, log, "", sha1Hex("absent"), sms.substr(1)});
    expectAsAWalk({}, {"", sms});
}

TEST(ManifestFileIds, AManifestOfManyEntriesAnswersForEachOfThem)
{
    std::vector<ManifestEntry> manifest;
    std::vector<std::string> fileIds;
    for (int number = 0; number < 5000; ++number) {
        manifest.push_back(
            {"MediaDomain-Media/DCIM/" + std::to_string(number), sha1Hex(std::to_string(number % 4500))});
        fileIds.push_back(manifest.back().fileId);
    }
    fileIds.push_back(sha1Hex("4500"));
    expectAsAWalk(manifest, fileIds);
}

// Ids made to share the low bits of their hash fill one run of the table; past its probe limit
// the entries are kept apart and still found, the first of an id first.
TEST(ManifestFileIds, IdsThatShareTheirHashAreStillFoundInManifestOrder)
{
    std::vector<std::string> colliding;
    for (int number = 0; colliding.size() < 100; ++number) {
        char fileId[41];
        std::snprintf(fileId, sizeof fileId, "%040x", number);
        if ((std::hash<std::string_view> {}(fileId)&0xFFF) == 0) {
            colliding.push_back(fileId);
        }
    }
    std::vector<ManifestEntry> manifest;
    for (const std::string& fileId : colliding) {
        manifest.push_back({"AppDomain-x-" + fileId, fileId});
    }
    // Later entries of ids met before, in the table and among the crowded ones.
    for (const std::size_t index : {std::size_t {0}, std::size_t {5}, std::size_t {60}, std::size_t {99}}) {
        manifest.push_back({"AppDomain-later", colliding[index]});
    }
    std::vector<std::string> fileIds = colliding;
    fileIds.push_back(sha1Hex("absent"));
    expectAsAWalk(manifest, fileIds);
}

} // namespace
} // namespace lumidex
