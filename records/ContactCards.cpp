// The card reader. Three statements on the address book and two on the images database:
// persons: 0 ROWID, 1 First, 2 Middle, 3 Last, 4 Prefix, 5 Suffix, 6 Nickname, 7 Organization,
//   8 Department, 9 JobTitle, 10 Note, 11 Birthday (NULL for each column ABPerson lacks);
// values: 0 UID, 1 record_id, 2 property, 3 label text, 4 value;
// address parts: 0 parent_id (the value's UID), 1 key text, 2 value;
// thumbnails: 0 ROWID, 1 record_id, 2 format, 3 length, 4 hex of the first bytes; then each chosen
//   thumbnail's hex(data) by its ROWID as its card is handed on.
#include "records/ContactCards.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"
#include "records/CarvedTables.h"
#include "records/ColumnValues.h"
#include "records/HexBytes.h"
#include "records/StoredValues.h"
#include "records/TableColumns.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace lumidex {

namespace {

// ABMultiValue property numbers.
constexpr std::int64_t phoneProperty = 3;
constexpr std::int64_t emailProperty = 4;
constexpr std::int64_t addressProperty = 5;
constexpr std::int64_t urlProperty = 22;

// The year iOS gives a birthday that was entered without one.
constexpr int yearlessBirthdayYear = 1604;

enum PersonColumn
{
    personIdColumn,
    firstColumn,
    middleColumn,
    lastColumn,
    prefixColumn,
    suffixColumn,
    nicknameColumn,
    organizationColumn,
    departmentColumn,
    jobTitleColumn,
    noteColumn,
    birthdayColumn,
    personColumnCount
};

// The whole text as a decimal integer; nothing for NULL or anything more, so that a damaged id
// never lands on another person.
std::optional<std::int64_t> wholeInteger(const char* value)
{
    if (!value) {
        return std::nullopt;
    }
    const char* end = value + std::strlen(value);
    std::int64_t number = 0;
    const auto parsed = std::from_chars(value, end, number);
    if (parsed.ec != std::errc() || parsed.ptr != end || parsed.ptr == value) {
        return std::nullopt;
    }
    return number;
}

CardLabel labelOf(const char* stored)
{
    std::string text = columnText(stored);
    constexpr std::string_view open = "_$!<";
    constexpr std::string_view close = ">!$_";
    if (text.size() > open.size() + close.size() && text.starts_with(open) && text.ends_with(close)) {
        return {text.substr(open.size(), text.size() - open.size() - close.size()), true};
    }
    // Labels that iOS stores as plain words but shows as its own.
    const bool builtIn = text == "iPhone" || text == "iCloud";
    return {std::move(text), builtIn};
}

std::string personStatement(const TableColumns& person)
{
    std::string statement = "SELECT ROWID";
    for (const char* column : {"First", "Middle", "Last", "Prefix", "Suffix", "Nickname", "Organization",
                               "Department", "JobTitle", "Note", "Birthday"}) {
        statement += ", " + person.orNull(column);
    }
    return statement + " FROM ABPerson ORDER BY ROWID;";
}

void appendCard(std::vector<ContactCard>& cards, const std::unordered_set<std::int64_t>& personIds,
                int columnCount, char** values)
{
    const std::optional<std::int64_t> personId =
        columnCount >= personColumnCount ? wholeInteger(values[personIdColumn]) : std::nullopt;
    if (!personId || !personIds.contains(*personId)) {
        return;
    }
    ContactCard card;
    card.personId = *personId;
    card.first = columnText(values[firstColumn]);
    card.middle = columnText(values[middleColumn]);
    card.last = columnText(values[lastColumn]);
    card.prefix = columnText(values[prefixColumn]);
    card.suffix = columnText(values[suffixColumn]);
    card.nickname = columnText(values[nicknameColumn]);
    card.organization = columnText(values[organizationColumn]);
    card.department = columnText(values[departmentColumn]);
    card.jobTitle = columnText(values[jobTitleColumn]);
    card.note = columnText(values[noteColumn]);
    card.birthday = birthdayOfStoredSeconds(values[birthdayColumn]);
    cards.push_back(std::move(card));
}

// The values statement over the tables present; empty without ABMultiValue.
std::string valuesStatement(BackupDatabase& database)
{
    const TableColumns values(database, "ABMultiValue");
    if (!values.has("record_id") || !values.has("property") || !values.has("value")) {
        return {};
    }
    const bool labelled = values.has("label") && TableColumns(database, "ABMultiValueLabel").has("value");
    return "SELECT " + std::string(values.has("UID") ? "v.UID" : "NULL") + ", v.record_id, v.property, " +
        (labelled ? "l.value" : "NULL") + ", v.value FROM ABMultiValue AS v " +
        (labelled ? "LEFT JOIN ABMultiValueLabel AS l ON l.ROWID = v.label " : "") +
        "WHERE v.property IN (3, 4, 5, 22) ORDER BY v.ROWID;";
}

// Where an address value's parts go: the card and the address by index.
using AddressPlaces = std::unordered_map<std::int64_t, std::pair<std::size_t, std::size_t>>;

std::int32_t readValues(BackupDatabase& database, std::vector<ContactCard>& cards, AddressPlaces& addresses)
{
    const std::string statement = valuesStatement(database);
    if (statement.empty()) {
        return endedReading();
    }
    std::unordered_map<std::int64_t, std::size_t> cardOfPerson;
    for (std::size_t index = 0; index < cards.size(); ++index) {
        cardOfPerson.emplace(cards[index].personId, index);
    }
    // Card, property, label and value of every value taken, to drop exact repeats.
    std::set<std::tuple<std::size_t, std::int64_t, std::string, std::string>> taken;
    return statementResult(database.exec(statement, [&](int columnCount, char** values, char**) {
        if (columnCount < 5) {
            return 0;
        }
        const std::optional<std::int64_t> personId = wholeInteger(values[1]);
        const std::optional<std::int64_t> property = wholeInteger(values[2]);
        const auto found = personId ? cardOfPerson.find(*personId) : cardOfPerson.end();
        if (found == cardOfPerson.end() || !property) {
            return 0;
        }
        ContactCard& card = cards[found->second];
        CardLabel label = labelOf(values[3]);
        if (*property == addressProperty) {
            // The parts are rows of their own; the value itself holds nothing of them.
            const std::optional<std::int64_t> valueId = wholeInteger(values[0]);
            if (valueId && !addresses.contains(*valueId)) {
                addresses.emplace(*valueId, std::make_pair(found->second, card.addresses.size()));
                card.addresses.push_back({.label = std::move(label)});
            }
            return 0;
        }
        std::vector<CardValue>* list = *property == phoneProperty ? &card.phones
            : *property == emailProperty                          ? &card.emails
            : *property == urlProperty                            ? &card.urls
                                                                  : nullptr;
        std::string value = columnText(values[4]);
        if (!list || value.empty()) {
            return 0;
        }
        if (taken.emplace(found->second, *property, label.text, value).second) {
            list->push_back({std::move(label), std::move(value)});
        }
        return 0;
    }));
}

std::string* addressPart(CardAddress& address, std::string key)
{
    std::transform(key.begin(), key.end(), key.begin(), [](char character) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    });
    return key == "street" ? &address.street
        : key == "city"    ? &address.city
        : key == "state"   ? &address.region
        : key == "zip"     ? &address.postalCode
        : key == "country" ? &address.country
                           : nullptr;
}

std::int32_t readAddressParts(BackupDatabase& database, std::vector<ContactCard>& cards,
                              const AddressPlaces& addresses)
{
    if (addresses.empty()) {
        return result::Success;
    }
    const TableColumns entries(database, "ABMultiValueEntry");
    const TableColumns keys(database, "ABMultiValueEntryKey");
    if (!entries.has("parent_id") || !entries.has("key") || !entries.has("value") || !keys.has("value")) {
        return endedReading();
    }
    return statementResult(database.exec(
        "SELECT e.parent_id, k.value, e.value FROM ABMultiValueEntry AS e JOIN ABMultiValueEntryKey AS k "
        "ON k.ROWID = e.key ORDER BY e.ROWID;",
        [&](int columnCount, char** values, char**) {
            const std::optional<std::int64_t> valueId =
                columnCount >= 3 ? wholeInteger(values[0]) : std::nullopt;
            const auto place = valueId ? addresses.find(*valueId) : addresses.end();
            if (place == addresses.end()) {
                return 0;
            }
            CardAddress& address = cards[place->second.first].addresses[place->second.second];
            if (std::string* part = addressPart(address, columnText(values[1])); part && part->empty()) {
                *part = columnText(values[2]);
            }
            return 0;
        }));
}

void dropEmptyAddresses(std::vector<ContactCard>& cards)
{
    for (ContactCard& card : cards) {
        std::erase_if(card.addresses, [](const CardAddress& address) {
            return address.street.empty() && address.city.empty() && address.region.empty() &&
                address.postalCode.empty() && address.country.empty();
        });
    }
}

void clearAddresses(std::vector<ContactCard>& cards)
{
    for (ContactCard& card : cards) {
        card.addresses.clear();
    }
}

CardPhotoType photoTypeOf(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return CardPhotoType::Jpeg;
    }
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) {
        return CardPhotoType::Png;
    }
    return CardPhotoType::None;
}

// The thumbnail chosen for one card: its row and format.
struct ChosenThumbnail
{
    std::int64_t rowId = 0;
    std::int64_t format = 0;
};

std::int32_t chooseThumbnails(BackupDatabase& images,
                              const std::unordered_map<std::int64_t, std::size_t>& cardOfPerson,
                              std::map<std::size_t, ChosenThumbnail>& chosen)
{
    const TableColumns thumbnails(images, "ABThumbnailImage");
    if (!thumbnails.has("record_id") || !thumbnails.has("data")) {
        return endedReading();
    }
    const std::string statement = "SELECT ROWID, record_id, " + thumbnails.orNull("format") +
        ", length(data), hex(substr(data, 1, 8)) FROM ABThumbnailImage WHERE typeof(data) = 'blob' AND "
        "length(data) <= " +
        std::to_string(largestContactPhotoBytes) + ";";
    return statementResult(images.exec(statement, [&](int columnCount, char** values, char**) {
        if (columnCount < 5) {
            return 0;
        }
        const std::optional<std::int64_t> rowId = wholeInteger(values[0]);
        const std::optional<std::int64_t> personId = wholeInteger(values[1]);
        const auto card = personId ? cardOfPerson.find(*personId) : cardOfPerson.end();
        std::string start;
        if (!rowId || card == cardOfPerson.end() || !values[4] || !bytesOfHex(values[4], start) ||
            photoTypeOf(start) == CardPhotoType::None) {
            return 0;
        }
        const std::int64_t format = wholeInteger(values[2]).value_or(0);
        const auto [place, added] = chosen.try_emplace(card->second, ChosenThumbnail {*rowId, format});
        if (!added && format < place->second.format) {
            place->second = {*rowId, format};
        }
        return 0;
    }));
}

// The thumbnails of an images database, read one card at a time.
class PhotoSource
{
public:
    PhotoSource(const std::string& imagesPath, const std::vector<ContactCard>& cards)
    {
        if (cards.empty() || m_images.open(imagesPath) != 0) {
            return;
        }
        std::unordered_map<std::int64_t, std::size_t> cardOfPerson;
        for (std::size_t index = 0; index < cards.size(); ++index) {
            cardOfPerson.emplace(cards[index].personId, index);
        }
        // A damaged images database costs the photos only.
        if (chooseThumbnails(m_images, cardOfPerson, m_chosen) != result::Success) {
            m_chosen.clear();
        }
    }

    // Puts the card's thumbnail into it, where one was chosen.
    void fill(std::size_t cardIndex, ContactCard& card)
    {
        const auto chosen = m_chosen.find(cardIndex);
        if (chosen == m_chosen.end()) {
            return;
        }
        std::string photo;
        // After a stop or a reached limit the statement ends at once, and the card has no photo.
        m_images.exec(
            "SELECT hex(data) FROM ABThumbnailImage WHERE ROWID = " + std::to_string(chosen->second.rowId) +
                " AND typeof(data) = 'blob' AND length(data) <= " + std::to_string(largestContactPhotoBytes) +
                ";",
            [&photo](int columnCount, char** values, char**) {
                if (columnCount < 1 || !values[0] || !bytesOfHex(values[0], photo)) {
                    photo.clear();
                }
                return 0;
            });
        // The row was checked by its first bytes; it is checked again as it is taken whole.
        const CardPhotoType type = photoTypeOf(photo);
        if (type != CardPhotoType::None) {
            card.photoType = type;
            card.photo = std::move(photo);
        }
    }

private:
    BackupDatabase m_images;
    std::map<std::size_t, ChosenThumbnail> m_chosen;
};

} // namespace

std::optional<CardDate> birthdayOfStoredSeconds(const char* value)
{
    const std::optional<double> seconds = storedNumber(value);
    // Beyond the years 1 to 9999 either way, yet inside the years that std::chrono::year holds.
    if (!seconds || std::fabs(*seconds) > 3e11) {
        return std::nullopt;
    }
    // iOS keeps the day at midnight or noon of some time zone. The day whose span from 11 hours
    // before to 13 hours after its UTC midnight holds the moment is that day in every zone from
    // UTC-11 to UTC+11.
    constexpr double secondsPerDay = 86400;
    const auto days = static_cast<std::int64_t>(std::floor((*seconds + 11 * 3600) / secondsPerDay));
    const std::chrono::year_month_day date {std::chrono::sys_days {std::chrono::year {2001} / 1 / 1} +
                                            std::chrono::days {days}};
    const int year = static_cast<int>(date.year());
    if (!date.ok() || year < 1 || year > 9999) {
        return std::nullopt;
    }
    return CardDate {year == yearlessBirthdayYear ? 0 : year, static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day())};
}

std::int32_t readContactCards(const std::string& addressBookPath, const std::string& imagesPath,
                              const std::unordered_set<std::int64_t>& personIds,
                              const ContactCardSink& onCard)
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(addressBookPath); opened != 0) {
        return opened;
    }
    const TableColumns person(database, "ABPerson");
    if (!person.tableExists()) {
        const std::int32_t ended = endedReading();
        return ended != result::Success ? ended : result::SqlFailed;
    }
    std::vector<ContactCard> cards;
    std::int32_t result =
        statementResult(database.exec(personStatement(person), [&](int columnCount, char** values, char**) {
            appendCard(cards, personIds, columnCount, values);
            return 0;
        }));
    if (result == result::Success) {
        AddressPlaces addresses;
        result = readValues(database, cards, addresses);
        if (result == result::Success) {
            if (const std::int32_t parts = readAddressParts(database, cards, addresses);
                parts != result::Success) {
                // Cards without their addresses rather than with some.
                clearAddresses(cards);
                result = endsReading(parts) ? parts : result::Success;
            }
        }
    }
    database.close();
    // A card with only some of its values is worse than none: the caller falls back on the
    // listing's texts, which hold them all.
    if (result != result::Success) {
        return result;
    }
    dropEmptyAddresses(cards);
    PhotoSource photos(imagesPath, cards);
    for (std::size_t index = 0; index < cards.size(); ++index) {
        photos.fill(index, cards[index]);
        if (!onCard(std::move(cards[index]))) {
            break;
        }
        cards[index] = {}; // one photo in memory at a time
    }
    return result::Success;
}

} // namespace lumidex
