// lumidex-cli manifest BACKUP_DIR [--json]: the manifest of one backup folder, in list order.
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/TerminalText.h"
#include "store/Manifest.h"

#include <cstdio>

namespace lumidex::cli {

int runManifest(const std::vector<std::string>& arguments)
{
    std::string error;
    const auto parsed = parseArguments(arguments, {{"--json", false}}, {"BACKUP_DIR"}, error);
    if (!parsed) {
        std::fprintf(stderr, "lumidex-cli manifest: %s\n", terminalText(error).c_str());
        return exitUsage;
    }
    LoadedManifest manifest;
    const std::int32_t loadResult = loadManifestFromFolder(parsed->positionals.front(), manifest);

    if (parsed->hasFlag("--json")) {
        JsonWriter json(stdout);
        writeObject(json,
                    {{"result", [&](JsonWriter& out) { out.integer(loadResult); }},
                     {"databaseLayout", [&](JsonWriter& out) { out.boolean(manifest.databaseLayout); }},
                     {"entries", [&](JsonWriter& out) {
                          out.beginArray();
                          for (const ManifestEntry& entry : manifest.entries) {
                              out.beginObject();
                              out.key("domainPath").string(entry.domainPath);
                              out.key("fileId").string(entry.fileId);
                              out.endObject();
                          }
                          out.endArray();
                      }}});
        json.finish();
    } else {
        for (const ManifestEntry& entry : manifest.entries) {
            std::printf("%s  %s\n", terminalText(entry.fileId).c_str(),
                        terminalText(entry.domainPath).c_str());
        }
        std::printf("%zu entries, %s\n", manifest.entries.size(),
                    manifest.databaseLayout ? "Manifest.db (two-level layout)"
                                            : "Manifest.mbdb (flat layout)");
    }
    if (loadResult != 0) {
        std::fprintf(stderr, "lumidex-cli manifest: the manifest could not be read (result %d)\n",
                     loadResult);
        return 1;
    }
    return 0;
}

} // namespace lumidex::cli
