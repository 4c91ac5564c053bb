// The statements that the record readers build from a database's tables and columns, for the
// sqlite3 shell to run the same work the readers do.
#pragma once

#include <string>

namespace lumidex::bench {

std::string messageStatementFor(const std::string& path);
// The statement that reads the messages' attachments; "SELECT 1;" for a database without them.
std::string smsAttachmentStatementFor(const std::string& path);
std::string callStatementFor(const std::string& path);
std::string noteStoreStatementFor(const std::string& path);

} // namespace lumidex::bench
