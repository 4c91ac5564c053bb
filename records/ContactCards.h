// Full contact cards for the vCard file that recover writes: a person of the address book with
// every name part, the company, note and birthday, each number, e-mail address, URL and postal
// address with its label, and the thumbnail that the images database keeps for them.
#pragma once

#include "records/CategoryLocations.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace lumidex {

// AddressBookImages.sqlitedb, beside the address book; older backups lack it.
inline constexpr BackupLocation addressBookImagesDatabase {"HomeDomain",
                                                           "Library/AddressBook/AddressBookImages.sqlitedb"};

// The largest thumbnail taken into a card; a bigger blob is damage or no thumbnail.
inline constexpr std::size_t largestContactPhotoBytes = 1 << 20;

// A label as the address book shows it: the built-in ones ("_$!<Mobile>!$_", "iPhone") carry
// `builtIn`, with the wrapping taken off ("Mobile"); a label the user typed is kept as typed.
struct CardLabel
{
    std::string text {}; // empty: the value has no label
    bool builtIn = false;
};

struct CardValue
{
    CardLabel label {};
    std::string value {};
};

struct CardAddress
{
    CardLabel label {};
    std::string street {};
    std::string city {};
    std::string region {}; // the state or province
    std::string postalCode {};
    std::string country {};
};

// A birthday is a day, not a moment. `year` is 0 for a birthday kept without its year.
struct CardDate
{
    std::int32_t year = 0;
    std::uint32_t month = 1;
    std::uint32_t day = 1;
};

enum class CardPhotoType
{
    None,
    Jpeg,
    Png
};

struct ContactCard
{
    std::int64_t personId = 0; // ABPerson ROWID
    std::string first {};
    std::string middle {};
    std::string last {};
    std::string prefix {};
    std::string suffix {};
    std::string nickname {};
    std::string organization {};
    std::string department {};
    std::string jobTitle {};
    std::string note {};
    std::optional<CardDate> birthday {};
    std::vector<CardValue> phones {};
    std::vector<CardValue> emails {};
    std::vector<CardValue> urls {};
    std::vector<CardAddress> addresses {};
    CardPhotoType photoType = CardPhotoType::None;
    std::string photo {}; // the image's bytes, at most largestContactPhotoBytes; empty for None
};

// Takes one card; false stops the reading.
using ContactCardSink = std::function<bool(ContactCard&& card)>;

// Hands `onCard` the persons of the address book at `addressBookPath` whose ROWID is in
// `personIds`, in ROWID order, with their stored values (phone 3, e-mail 4, postal address 5,
// URL 22) in stored order, exact repeats once. Columns the tables lack leave their fields empty;
// postal addresses need ABMultiValueEntry and ABMultiValueEntryKey, and a failure to read their
// parts costs the cards only their addresses. The photo is the first thumbnail (lowest format)
// of ABThumbnailImage in the database at `imagesPath` whose bytes start as a JPEG or PNG file
// does and that is no larger than largestContactPhotoBytes; anything else gives no photo, as
// does an images database that is missing, damaged, or stopped by the calling thread's read
// scope. Each card's photo is read just before the card is handed on, so that one photo at a
// time is held.
// Returns 0; otherwise no card was handed on: the open code of the address book,
// result::SqlFailed when ABPerson is missing or the persons' or the values' statement fails,
// result::Stopped or result::ReadLimitReached from the calling thread's read scope.
std::int32_t readContactCards(const std::string& addressBookPath, const std::string& imagesPath,
                              const std::unordered_set<std::int64_t>& personIds,
                              const ContactCardSink& onCard);

// Seconds since 2001 as ABPerson's Birthday stores them (text of a number) as the day meant;
// nothing for anything that is no number or lies outside the years 1 to 9999. The year 1604
// marks a birthday without a year.
std::optional<CardDate> birthdayOfStoredSeconds(const char* value);

} // namespace lumidex
