#include "cli/JsonOutput.h"

#include <cstdio>

namespace lumidex::cli {

void printJson(const nlohmann::json& value)
{
    const std::string text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace lumidex::cli
