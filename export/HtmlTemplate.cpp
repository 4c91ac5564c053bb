/*
 * Loads a chat page template and splits it at the first content mark into a head, with the title
 * already put in, and a tail. The offsets of the head's person marks are kept, so appendChatHead
 * splices each conversation's person line in without searching again. A template without a content
 * mark keeps all its bytes as head, with an empty tail.
 */
#include "export/HtmlTemplate.h"

#include "platform/Files.h"

#include <cerrno>

namespace lumidex {

namespace {

constexpr std::string_view contentMark = "{|content|}";
constexpr std::string_view personMark = "{|person|}";
// Templates are small pages; anything larger is not one of ours.
constexpr std::uint64_t maximumTemplateSize = 16u << 20;

} // namespace

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    std::size_t position = 0;
    // An empty `from` would match everywhere, so the condition ends the loop at once and the text
    // comes back unchanged.
    for (std::size_t found = text.find(from); !from.empty() && found != std::string_view::npos;
         found = text.find(from, position)) {
        result.append(text.substr(position, found - position)).append(to);
        position = found + from.size();
    }
    result.append(text.substr(position));
    return result;
}

std::int32_t HtmlTemplate::load(const std::string& path, std::string_view title)
{
    platform::InputFile file;
    if (const std::int32_t error = file.open(path); error != 0) {
        return error;
    }
    // The size is checked before the buffer is allocated from it.
    if (file.size() > maximumTemplateSize) {
        return EFBIG;
    }
    std::string whole(static_cast<std::size_t>(file.size()), '\0');
    std::size_t count = 0;
    if (const std::int32_t error = file.readFully(whole.data(), whole.size(), count); error != 0) {
        return error;
    }
    // Trimmed to the bytes actually read, which may be fewer than the reported size.
    whole.resize(count);
    const std::size_t mark = whole.find(contentMark);
    m_hasContentMark = mark != std::string::npos;
    // With no mark, substr from 0 to npos keeps the whole template as head.
    m_head = replaceAll(std::string_view(whole).substr(0, mark), "{|title|}", title);
    m_tail = m_hasContentMark ? whole.substr(mark + contentMark.size()) : std::string();
    m_personMarks.clear();
    for (std::size_t found = m_head.find(personMark); found != std::string::npos;
         found = m_head.find(personMark, found + personMark.size())) {
        m_personMarks.push_back(found);
    }
    return 0;
}

void HtmlTemplate::appendChatHead(std::string& out, std::string_view personLine) const
{
    out.reserve(out.size() + m_head.size() + m_personMarks.size() * personLine.size());
    std::size_t position = 0;
    for (const std::size_t mark : m_personMarks) {
        // The head is copied up to each mark, then the person line is appended, and copying
        // resumes just past the mark's 10 bytes.
        out.append(m_head, position, mark - position).append(personLine);
        position = mark + personMark.size();
    }
    out.append(m_head, position);
}

} // namespace lumidex
