// The words that the item list's cells and the previews build around a record's values (a call's
// type, outcome and length, a record's status, an application's type), in the program's language.
#pragma once

#include "export/CallStatus.h"

#include <string>

namespace lumidex::app {

class LanguageSettings;

struct ListWords
{
    CallWords call;
    std::string deleted = "Deleted";
    std::string normal = "Normal";
    std::string folder = "Folder";
    std::string me = "Me";           // the owner of the backup, as sender of a message
    std::string noName = "No name";  // a contact the address book gave no name
    std::string unknown = "Unknown"; // the party of a deleted message that no table names
    std::string yes = "Yes";
    std::string no = "No";
    std::string bookmarks = "Bookmarks";      // Safari's bookmarks, as a group of its list
    std::string history = "History";          // Safari's history, the other group
    std::string readingList = "Reading List"; // the folder of a page saved to read later
    char decimalMark = '.';                   // before the decimals of a size: ',' in German
};

// The words of the current language file (messages MSG1501 to MSG1510, MSG1519, MSG1520, MSG1522 to
// MSG1527); a word
// the file lacks stays English, as a column title without a text keeps the layout's. The decimal
// mark is the language's own (Qt's locale of the language file).
ListWords listWordsOf(const LanguageSettings& texts);

// The mark before the decimals in the language of the language file: '.' in English, ',' in
// German; '.' where Qt knows no locale of the language.
char decimalMarkOf(const LanguageSettings& texts);

} // namespace lumidex::app
