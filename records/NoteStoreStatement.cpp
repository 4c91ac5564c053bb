// The column lists come from pragma_table_info through the same bounded exec as the statement.
// Every name put into the statement is one of the fixed names below, never text from the store.
#include "records/NoteStoreStatement.h"

#include "records/ReaderStatements.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumidex {

namespace {

using ColumnSet = std::set<std::string, std::less<>>;

std::string upperAscii(const char* text)
{
    std::string upper(text);
    for (char& character : upper) {
        if (character >= 'a' && character <= 'z') {
            character = static_cast<char>(character - 'a' + 'A');
        }
    }
    return upper;
}

// The table's column names in upper case; nothing when the list cannot be read.
std::optional<ColumnSet> tableColumns(BackupDatabase& database, std::string_view table)
{
    ColumnSet columns;
    const std::string query = "SELECT name FROM pragma_table_info('" + std::string(table) + "');";
    if (database.exec(query, [&columns](int columnCount, char** values, char**) {
            if (columnCount > 0 && values[0]) {
                columns.insert(upperAscii(values[0]));
            }
            return 0;
        }) != 0) {
        return std::nullopt;
    }
    return columns;
}

// "a OR b OR c" of the terms whose column is present, or `none` when there is none.
std::string anyOf(const std::vector<std::string>& terms, std::string_view none)
{
    if (terms.empty()) {
        return std::string(none);
    }
    std::string joined;
    for (const std::string& term : terms) {
        joined += (joined.empty() ? "(" : " OR ") + term;
    }
    return joined + ")";
}

std::string creationDate(const ColumnSet& notes)
{
    std::string present;
    int count = 0;
    for (const char* column : {"ZCREATIONDATE3", "ZCREATIONDATE1", "ZCREATIONDATE"}) {
        if (notes.count(column)) {
            present += std::string(count++ ? ", n." : "n.") + column;
        }
    }
    if (count == 0) {
        return "NULL";
    }
    const std::string seconds = count == 1 ? present : "COALESCE(" + present + ")";
    return "datetime(" + seconds + " + 978307200, 'unixepoch')";
}

std::string lockedMark(const ColumnSet& notes)
{
    return notes.count("ZISPASSWORDPROTECTED") ? "(n.ZISPASSWORDPROTECTED = 1)" : "0";
}

std::string bodyData(const ColumnSet& notes, const ColumnSet& noteData)
{
    if (!noteData.count("ZDATA")) {
        return "NULL";
    }
    std::string match;
    if (notes.count("ZNOTEDATA") && noteData.count("Z_PK")) {
        match = "d.Z_PK = n.ZNOTEDATA";
    } else if (notes.count("Z_PK") && noteData.count("ZNOTE")) {
        match = "d.ZNOTE = n.Z_PK";
    } else {
        return "NULL";
    }
    return "CASE WHEN " + lockedMark(notes) +
        " THEN NULL ELSE (SELECT CASE WHEN typeof(d.ZDATA) = 'blob' AND length(d.ZDATA) <= " +
        std::to_string(noteBodyStoredLimit) + " THEN hex(d.ZDATA) END FROM ZICNOTEDATA AS d WHERE " + match +
        " LIMIT 1) END";
}

// The many-to-many table between folders and notes that iOS 9 and 10 stores keep instead of a
// ZFOLDER column on the note: Core Data names it Z_<f>NOTES with the columns Z_<f>FOLDERS (a
// folder's Z_PK) and Z_<n>NOTES (a note's Z_PK), f and n being the entity numbers of ICFolder
// and ICNote, which change between versions. The names are made of the numbers read, never of
// the store's text.
struct FolderJoin
{
    std::string table;
    std::string folderColumn;
    std::string noteColumn;
};

// A Z_PRIMARYKEY entity number as a statement may hold it: whole, small, not negative.
std::optional<long long> entityNumber(const char* text)
{
    if (!text || *text == '\0') {
        return std::nullopt;
    }
    long long number = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || number > 99999) {
            return std::nullopt;
        }
        number = number * 10 + (*digit - '0');
    }
    return number;
}

std::optional<FolderJoin> joinOf(BackupDatabase& database, long long folderEntity, long long noteEntity)
{
    const std::string folders = std::to_string(folderEntity);
    FolderJoin join {"Z_" + folders + "NOTES", "Z_" + folders + "FOLDERS",
                     "Z_" + std::to_string(noteEntity) + "NOTES"};
    const std::optional<ColumnSet> columns = tableColumns(database, join.table);
    if (!columns || !columns->count(join.folderColumn) || !columns->count(join.noteColumn)) {
        return std::nullopt;
    }
    return join;
}

std::optional<FolderJoin> folderJoin(BackupDatabase& database)
{
    std::optional<long long> folderEntity;
    std::optional<long long> noteEntity;
    if (database.exec("SELECT Z_NAME, Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME IN ('ICFolder', 'ICNote');",
                      [&](int columnCount, char** values, char**) {
                          if (columnCount >= 2 && values[0]) {
                              (std::string_view(values[0]) == "ICFolder" ? folderEntity : noteEntity) =
                                  entityNumber(values[1]);
                          }
                          return 0;
                      }) != 0 ||
        !folderEntity || !noteEntity) {
        return std::nullopt;
    }
    return joinOf(database, *folderEntity, *noteEntity);
}

std::string deletedMark(const ColumnSet& notes, const std::optional<FolderJoin>& join)
{
    std::vector<std::string> marks;
    if (notes.count("ZMARKEDFORDELETION")) {
        marks.push_back("n.ZMARKEDFORDELETION = 1");
    }
    std::vector<std::string> trash;
    if (notes.count("ZFOLDERTYPE")) {
        trash.push_back("f.ZFOLDERTYPE = 1");
    }
    if (notes.count("ZTITLE2")) {
        trash.push_back("f.ZTITLE2 = 'Recently Deleted'");
    }
    if (notes.count("ZIDENTIFIER")) {
        trash.push_back("f.ZIDENTIFIER LIKE 'TrashFolder%'");
    }
    if (notes.count("ZFOLDER") && notes.count("Z_PK") && !trash.empty()) {
        marks.push_back("EXISTS (SELECT 1 FROM ZICCLOUDSYNCINGOBJECT AS f WHERE f.Z_PK = n.ZFOLDER AND " +
                        anyOf(trash, "0") + ")");
    }
    if (join && notes.count("Z_PK") && !trash.empty()) {
        marks.push_back("EXISTS (SELECT 1 FROM " + join->table +
                        " AS j JOIN ZICCLOUDSYNCINGOBJECT AS f ON f.Z_PK = j." + join->folderColumn +
                        " WHERE j." + join->noteColumn + " = n.Z_PK AND " + anyOf(trash, "0") + ")");
    }
    return anyOf(marks, "0");
}

// The name of the note's folder: through ZFOLDER on the note (iOS 11 and later) or the folder
// join table (iOS 9 and 10). A folder row carries its name in ZTITLE2.
std::string folderName(const ColumnSet& notes, const std::optional<FolderJoin>& join)
{
    if (!notes.count("ZTITLE2")) {
        return "NULL";
    }
    if (notes.count("ZFOLDER")) {
        return "(SELECT f.ZTITLE2 FROM ZICCLOUDSYNCINGOBJECT AS f WHERE f.Z_PK = n.ZFOLDER)";
    }
    if (join && notes.count("Z_PK")) {
        return "(SELECT f.ZTITLE2 FROM " + join->table +
            " AS j JOIN ZICCLOUDSYNCINGOBJECT AS f ON f.Z_PK = j." + join->folderColumn + " WHERE j." +
            join->noteColumn + " = n.Z_PK LIMIT 1)";
    }
    return "NULL";
}

} // namespace

NoteStoreStatement noteStoreStatement(BackupDatabase& database)
{
    const std::optional<ColumnSet> notes = tableColumns(database, "ZICCLOUDSYNCINGOBJECT");
    if (!notes || !notes->count("ZTITLE1") || !notes->count("ZSNIPPET")) {
        return {statements::noteStore, false};
    }
    const std::optional<ColumnSet> noteData = tableColumns(database, "ZICNOTEDATA");
    if (!noteData) {
        return {statements::noteStore, false};
    }
    const std::string hasNoteData = notes->count("ZNOTEDATA") ? "(n.ZNOTEDATA IS NOT NULL)" : "0";
    const std::optional<FolderJoin> join = folderJoin(database);
    std::string text = "SELECT n.ZTITLE1, n.ZSNIPPET, " + creationDate(*notes) +
        " AS XFORMATTEDDATESTRING, " + bodyData(*notes, *noteData) + ", " + lockedMark(*notes) + ", " +
        deletedMark(*notes, join) + ", " + hasNoteData + ", " + folderName(*notes, join) +
        " FROM ZICCLOUDSYNCINGOBJECT AS n order by XFORMATTEDDATESTRING desc;";
    return {std::move(text), true};
}

} // namespace lumidex
