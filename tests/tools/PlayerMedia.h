// Short recordings of each kind an iPhone makes, made at test time: nothing recorded by a person
// is ever part of the tests. ffmpeg (from scripts/install-deps) encodes the H.264, HEVC, AAC and
// PCM samples; Debian's ffmpeg has no AMR encoder, so the AMR-NB file is written frame by frame.
#pragma once

#include <string>
#include <vector>

namespace lumidex::fixtures {

struct PlayerMedia
{
    std::string name;      // file name in the folder, with the extension of its kind
    bool hasVideo = false; // the preview hands it to the video player
};

// The six kinds: H.264 .MOV with AAC sound, HEVC .MP4, AAC .M4A, .CAF, AMR-NB .AMR and .WAV,
// each `seconds` long. Throws when one cannot be made.
std::vector<PlayerMedia> writePlayerMedia(const std::string& folder, int seconds);

// A PCM .WAV sine tone of `seconds` at `path`, written without ffmpeg.
void writeWaveTone(const std::string& path, int seconds);

} // namespace lumidex::fixtures
