// skinpack: packs folders into one zip archive at build time, for the skin package that the
// program carries as a resource. Usage: skinpack OUTPUT.zip FOLDER[=PREFIX]... Every regular
// file below each folder goes in under PREFIX/ and its path relative to that folder, with "/"
// between folders, in sorted order so that the archive is the same from one build to the next.
// Files and folders whose names start with "." stay out. A path found in more than one folder
// is taken from the last folder that has it.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: skinpack OUTPUT.zip FOLDER[=PREFIX]...\n");
        return 2;
    }
    std::map<std::string, fs::path> entries; // entry name -> file
    for (int index = 2; index < argc; ++index) {
        std::string argument = argv[index];
        std::string prefix;
        if (const auto equals = argument.find('='); equals != std::string::npos) {
            prefix = argument.substr(equals + 1);
            argument.resize(equals);
            if (!prefix.empty() && prefix.back() != '/') {
                prefix += '/';
            }
        }
        const fs::path folder(argument);
        std::error_code error;
        if (!fs::is_directory(folder, error)) {
            std::fprintf(stderr, "skinpack: %s is not a folder\n", argument.c_str());
            return 1;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error)) {
            const std::string relative = entry.path().lexically_relative(folder).generic_string();
            const bool hidden = relative.front() == '.' || relative.find("/.") != std::string::npos;
            if (entry.is_regular_file() && !hidden) {
                entries[prefix + relative] = entry.path();
            }
        }
        if (error) {
            std::fprintf(stderr, "skinpack: cannot list %s: %s\n", argument.c_str(), error.message().c_str());
            return 1;
        }
    }

    const std::string output = argv[1];
    std::remove(output.c_str());
    int code = 0;
    zip_t* archive = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        std::fprintf(stderr, "skinpack: cannot create %s (libzip error %d)\n", output.c_str(), code);
        return 1;
    }
    for (const auto& [name, file] : entries) {
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
        if (source == nullptr) {
            std::fprintf(stderr, "skinpack: cannot read %s: %s\n", file.c_str(), zip_strerror(archive));
            zip_discard(archive);
            return 1;
        }
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            std::fprintf(stderr, "skinpack: cannot add %s: %s\n", name.c_str(), zip_strerror(archive));
            zip_discard(archive);
            return 1;
        }
        // A fixed time stamp keeps the archive identical between builds.
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 0, 0);
    }
    if (zip_close(archive) != 0) {
        std::fprintf(stderr, "skinpack: cannot write %s: %s\n", output.c_str(), zip_strerror(archive));
        zip_discard(archive);
        return 1;
    }
    return 0;
}
