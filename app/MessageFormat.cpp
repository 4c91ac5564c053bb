// A printf subset for message texts. Each placeholder is checked before it is used, and the
// C library only ever sees a conversion that was rebuilt here with a value of the right type.
#include "app/MessageFormat.h"

#include <array>
#include <cstdio>
#include <optional>

namespace lumidex::app {

namespace {

constexpr std::size_t maximumDigits = 3;

struct Placeholder
{
    std::string flags;
    std::string width;
    std::string precision; // with its leading ".", or empty
    char conversion = 0;
    std::size_t length = 0; // characters of the placeholder in the format
};

// Reads up to `maximumDigits` digits at `position`; nothing when there are more.
std::optional<std::string> readDigits(std::string_view format, std::size_t& position)
{
    std::string digits;
    while (position < format.size() && format[position] >= '0' && format[position] <= '9') {
        if (digits.size() == maximumDigits) {
            return std::nullopt;
        }
        digits += format[position++];
    }
    return digits;
}

// The placeholder that starts with the "%" at `start`, when it is one that is understood.
std::optional<Placeholder> readPlaceholder(std::string_view format, std::size_t start)
{
    Placeholder placeholder;
    std::size_t position = start + 1;
    while (position < format.size() &&
           std::string_view("-+ 0").find(format[position]) != std::string_view::npos) {
        placeholder.flags += format[position++];
    }
    const std::optional<std::string> width = readDigits(format, position);
    if (!width) {
        return std::nullopt;
    }
    placeholder.width = *width;
    if (position < format.size() && format[position] == '.') {
        ++position;
        const std::optional<std::string> precision = readDigits(format, position);
        if (!precision) {
            return std::nullopt;
        }
        placeholder.precision = "." + *precision;
    }
    for (const std::string_view sizeLetters : {"hh", "h", "ll", "l", "I64", "j", "z", "t"}) {
        if (format.substr(position).starts_with(sizeLetters)) {
            position += sizeLetters.size();
            break;
        }
    }
    if (position >= format.size() ||
        std::string_view("dius").find(format[position]) == std::string_view::npos) {
        return std::nullopt;
    }
    placeholder.conversion = format[position];
    placeholder.length = position + 1 - start;
    return placeholder;
}

std::string formatNumber(const Placeholder& placeholder, long long number)
{
    const std::string conversion =
        "%" + placeholder.flags + placeholder.width + placeholder.precision + "lld";
    // Width and precision have at most three digits, so the result fits.
    std::array<char, 2 * 1000 + 32> buffer {};
    const int length = std::snprintf(buffer.data(), buffer.size(), conversion.c_str(), number);
    return length < 0 ? std::string() : std::string(buffer.data());
}

std::string fill(const Placeholder& placeholder, const FormatArgument& argument)
{
    const auto& value = argument.value();
    if (placeholder.conversion == 's') {
        if (const auto* text = std::get_if<std::string_view>(&value)) {
            return std::string(*text);
        }
        return std::to_string(std::get<long long>(value));
    }
    if (const auto* number = std::get_if<long long>(&value)) {
        return formatNumber(placeholder, *number);
    }
    return std::string(std::get<std::string_view>(value));
}

} // namespace

std::string formatMessage(std::string_view format, std::initializer_list<FormatArgument> arguments)
{
    std::string result;
    result.reserve(format.size() + 16 * arguments.size());
    auto nextArgument = arguments.begin();
    std::size_t position = 0;
    while (position < format.size()) {
        const std::size_t percent = format.find('%', position);
        result.append(format.substr(position, percent - position));
        if (percent == std::string_view::npos) {
            break;
        }
        if (format.substr(percent).starts_with("%%")) {
            result += '%';
            position = percent + 2;
            continue;
        }
        const std::optional<Placeholder> placeholder = readPlaceholder(format, percent);
        if (!placeholder || nextArgument == arguments.end()) {
            result += '%';
            position = percent + 1;
            continue;
        }
        result += fill(*placeholder, *nextArgument++);
        position = percent + placeholder->length;
    }
    return result;
}

std::string withLineBreaks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t position = 0; position < text.size(); ++position) {
        if (text[position] == '\\' && position + 1 < text.size() && text[position + 1] == 'n') {
            result += '\n';
            ++position;
        } else {
            result += text[position];
        }
    }
    return result;
}

} // namespace lumidex::app
