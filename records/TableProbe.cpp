#include "records/TableProbe.h"

#include "platform/ResultCodes.h"
#include "records/BackupDatabase.h"

#include <algorithm>

namespace lumidex {

namespace {

bool equalIgnoringCase(std::string_view left, std::string_view right)
{
    const auto lower = [](char character) {
        return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
    };
    return left.size() == right.size() &&
        std::equal(left.begin(), left.end(), right.begin(),
                   [&lower](char a, char b) { return lower(a) == lower(b); });
}

} // namespace

std::int32_t probeTables(const std::string& path, std::initializer_list<std::string_view> names)
{
    BackupDatabase database;
    if (const std::int32_t opened = database.open(path); opened != 0) {
        return opened;
    }
    bool found = false;
    const std::int32_t read = statementResult(database.exec(
        "SELECT name FROM sqlite_master WHERE type IN ('table', 'view');",
        [&found, names](int columnCount, char** values, char**) {
            if (columnCount > 0 && values[0]) {
                found = found || std::any_of(names.begin(), names.end(), [values](std::string_view name) {
                            return equalIgnoringCase(values[0], name);
                        });
            }
            return 0;
        }));
    if (read != result::Success) {
        return read;
    }
    return found ? result::Success : result::SqlFailed;
}

} // namespace lumidex
