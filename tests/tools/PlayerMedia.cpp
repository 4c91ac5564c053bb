// Making the players' test recordings.
#include "tests/tools/PlayerMedia.h"

#include "tests/fixtures/ProcessRunner.h"
#include "tests/fixtures/TempFolder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace lumidex::fixtures {

namespace {

std::string programInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    throw std::runtime_error(name + " is not installed; run scripts/install-deps");
}

void encode(const std::string& output, const std::vector<std::string>& encoding)
{
    std::vector<std::string> arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    arguments.insert(arguments.end(), encoding.begin(), encoding.end());
    arguments.push_back(output);
    const ProcessResult result = runProcess(programInPath("ffmpeg"), arguments);
    if (result.exitStatus != 0) {
        throw std::runtime_error("ffmpeg could not write " + output + ": " + result.standardError);
    }
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, int size)
{
    for (int index = 0; index < size; ++index) {
        bytes += static_cast<char>(value >> (8 * index) & 0xFF);
    }
}

// AMR-NB storage format: the "#!AMR\n" magic, then 20 ms frames. Each frame here is mode 0
// (4.75 kbit/s): a header byte with the frame type and the quality bit, then 12 bytes of speech
// parameters, filled with a fixed pseudo-random pattern that decodes to noise.
std::string amrNarrowbandFrames(int seconds)
{
    constexpr int framesPerSecond = 50;
    constexpr int modeZeroBytes = 12;
    std::string bytes = "#!AMR\n";
    std::uint32_t state = 12345;
    for (int frame = 0; frame < seconds * framesPerSecond; ++frame) {
        bytes += static_cast<char>(0x04);
        for (int index = 0; index < modeZeroBytes; ++index) {
            state = state * 1103515245 + 12345;
            bytes += static_cast<char>(state >> 16 & 0xFF);
        }
    }
    return bytes;
}

} // namespace

void writeWaveTone(const std::string& path, int seconds)
{
    constexpr std::uint32_t rate = 8000;
    const std::uint32_t dataSize = rate * 2 * static_cast<std::uint32_t>(seconds);
    std::string bytes = "RIFF";
    appendLittleEndian(bytes, 36 + dataSize, 4);
    bytes += "WAVEfmt ";
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2); // PCM
    appendLittleEndian(bytes, 1, 2); // mono
    appendLittleEndian(bytes, rate, 4);
    appendLittleEndian(bytes, rate * 2, 4);
    appendLittleEndian(bytes, 2, 2);
    appendLittleEndian(bytes, 16, 2);
    bytes += "data";
    appendLittleEndian(bytes, dataSize, 4);
    for (std::uint32_t sample = 0; sample < dataSize / 2; ++sample) {
        const double tone = std::sin(2.0 * M_PI * 440.0 * sample / rate);
        appendLittleEndian(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(tone * 8000)), 2);
    }
    writeFile(path, bytes);
}

std::vector<PlayerMedia> writePlayerMedia(const std::string& folder, int seconds)
{
    const std::string length = std::to_string(seconds);
    const std::vector<std::string> picture = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15",
                                              "-t", length};
    const std::vector<std::string> tone = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                                           "-t", length};
    const auto join = [](std::vector<std::string> first, const std::vector<std::string>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    encode(folder + "/IMG_0001.MOV",
           join(join(picture, tone), {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-f", "mov"}));
    encode(folder + "/IMG_0002.MP4",
           join(picture,
                {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1", "-pix_fmt",
                 "yuv420p", "-f", "mp4"}));
    encode(folder + "/Memo.m4a", join(tone, {"-c:a", "aac", "-f", "ipod"}));
    encode(folder + "/Sound.caf", join(tone, {"-c:a", "pcm_s16le", "-f", "caf"}));
    writeFile(folder + "/Voicemail.amr", amrNarrowbandFrames(seconds));
    writeWaveTone(folder + "/Tone.wav", seconds);
    return {{"IMG_0001.MOV", true}, {"IMG_0002.MP4", true},   {"Memo.m4a", false},
            {"Sound.caf", false},   {"Voicemail.amr", false}, {"Tone.wav", false}};
}

} // namespace lumidex::fixtures
