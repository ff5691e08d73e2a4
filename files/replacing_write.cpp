// The parts of WriteReplacing() that are the same on every platform.
#include "files/replacing_write.h"

#include <cstddef>

namespace
{
class PartsSource : public ByteSource
{
public:
    explicit PartsSource(const std::vector<std::string_view>& parts) : m_parts(parts) {}

    bool NextBlock(std::string_view& block, int&) override
    {
        // An empty block would end the file early.
        while (m_next < m_parts.size() && m_parts[m_next].empty())
            ++m_next;
        block = m_next < m_parts.size() ? m_parts[m_next++] : std::string_view();
        return true;
    }

private:
    const std::vector<std::string_view>& m_parts;
    std::size_t m_next = 0;
};
} // namespace

int WriteReplacing(const wxString& path, const std::vector<std::string_view>& parts)
{
    PartsSource source(parts);
    return WriteReplacing(path, source);
}
