#include "tools/decrypt/Keybag.h"

namespace lumidex::decrypt {

namespace {

std::uint32_t bigEndian(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (const char byte : bytes.substr(0, 4)) {
        value = (value << 8) | static_cast<unsigned char>(byte);
    }
    return value;
}

// A 4-byte value as a number; any other length is not one and reads as nullopt.
std::optional<std::uint32_t> number(std::string_view value)
{
    if (value.size() != 4) {
        return std::nullopt;
    }
    return bigEndian(value);
}

// Printable form of a tag from the file for error texts.
std::string printable(std::string_view tag)
{
    std::string text;
    for (const char letter : tag) {
        text += letter >= 0x20 && letter < 0x7F ? letter : '?';
    }
    return text;
}

std::string iterationError(const char* stage, std::uint32_t iterations, std::uint32_t maximum)
{
    return "keybag asks for " + std::to_string(iterations) + " " + stage + " iterations; between 1 and " +
        std::to_string(maximum) + " are accepted";
}

} // namespace

KeybagResult parseKeybag(std::string_view bytes)
{
    Keybag keybag;
    bool seenBagUuid = false;
    bool hasIterations = false;
    bool hasPasswordIterations = false;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < 8) {
            return {std::nullopt, "keybag is cut short after " + std::to_string(offset) + " bytes"};
        }
        const std::string_view tag = bytes.substr(offset, 4);
        const std::uint32_t length = bigEndian(bytes.substr(offset + 4, 4));
        offset += 8;
        if (length > bytes.size() - offset) {
            return {std::nullopt,
                    "keybag record " + printable(tag) + " claims " + std::to_string(length) +
                        " bytes but only " + std::to_string(bytes.size() - offset) + " are left"};
        }
        const std::string_view value = bytes.substr(offset, length);
        offset += length;
        const bool inClass = !keybag.classes.empty();
        if (tag == "UUID") {
            // The first UUID is the bag's own; every later one opens a class record.
            if (seenBagUuid) {
                keybag.classes.emplace_back();
            }
            seenBagUuid = true;
        } else if (inClass && tag == "CLAS") {
            keybag.classes.back().protectionClass = number(value).value_or(0);
        } else if (inClass && tag == "WRAP") {
            keybag.classes.back().wrap = number(value).value_or(0);
        } else if (inClass && tag == "KTYP") {
            keybag.classes.back().keyType = number(value).value_or(0xFFFFFFFF);
        } else if (inClass && tag == "WPKY") {
            keybag.classes.back().wrappedKey = std::string(value);
        } else if (!inClass && tag == "SALT") {
            keybag.salt = std::string(value);
        } else if (!inClass && tag == "ITER" && number(value)) {
            keybag.sha1Iterations = *number(value);
            hasIterations = true;
        } else if (!inClass && tag == "DPSL") {
            keybag.passwordSalt = std::string(value);
        } else if (!inClass && tag == "DPIC" && number(value)) {
            keybag.sha256Iterations = *number(value);
            hasPasswordIterations = true;
        }
    }
    if (keybag.salt.empty() || !hasIterations) {
        return {std::nullopt, "keybag has no SALT or no ITER"};
    }
    if (keybag.sha1Iterations == 0 || keybag.sha1Iterations > maximumSha1Iterations) {
        return {std::nullopt, iterationError("SHA-1", keybag.sha1Iterations, maximumSha1Iterations)};
    }
    if (hasPasswordIterations && !keybag.passwordSalt.empty() &&
        (keybag.sha256Iterations == 0 || keybag.sha256Iterations > maximumSha256Iterations)) {
        return {std::nullopt, iterationError("SHA-256", keybag.sha256Iterations, maximumSha256Iterations)};
    }
    return {std::move(keybag), {}};
}

} // namespace lumidex::decrypt
