// Fuzz target: the Photos library reader on a mutated Photos.sqlite.
#include "records/PhotoLibraryReader.h"
#include "tools/fuzz/FuzzReadLimits.h"
#include "tools/fuzz/OutputChecks.h"
#include "tools/fuzz/ScratchFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lumidex;
    const ReadScope limits(nullptr, fuzz::fuzzReadLimits());
    const std::string path = fuzz::writeScratchFile("Photos.sqlite", data, size);
    std::vector<PhotoAsset> assets;
    readPhotoLibrary(path, assets);
    for (const PhotoAsset& asset : assets) {
        fuzz::expect(!asset.directory.empty() && !asset.fileName.empty(), "an asset names its file");
        fuzz::expectValidText(asset.directory, "directory");
        fuzz::expectValidText(asset.fileName, "file name");
        fuzz::expectValidText(asset.originalFileName, "original file name");
        if (!asset.dateTaken.empty()) {
            fuzz::expectDateText(asset.dateTaken, "date taken");
        }
        fuzz::expect(asset.width >= 0 && asset.height >= 0, "sizes are never negative");
        fuzz::expect(asset.latitude.has_value() == asset.longitude.has_value(), "a place has both halves");
        for (const std::string& album : asset.albums) {
            fuzz::expectValidText(album, "album");
        }
    }
    return 0;
}
