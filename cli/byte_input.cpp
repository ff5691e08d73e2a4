#include "cli/byte_input.h"

#include <wx/log.h>

#include "count/report_rows.h"
#include "files/read_only_file.h"

namespace
{
// Large enough that a list is read in few calls, small enough that a
// slow producer's names are taken as soon as they come: a read returns
// what the pipe holds.
constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
} // namespace

bool ByteInput::Open(const wxString& name, std::string& problem)
{
    m_buffer.resize(kBufferBytes);
    if (name == "-")
    {
        m_descriptor = 0;
        return true;
    }
    // wx's log is off: the reason is asked of the system.
    if (!m_file.Open(name, wxFile::read))
    {
        problem = SystemErrorText(static_cast<int>(wxSysErrorCode()));
        return false;
    }
    m_descriptor = m_file.fd();
    return true;
}

bool ByteInput::Fill()
{
    if (m_ended || m_descriptor < 0)
        return false;
    const std::int64_t got =
        ReadOnlyFile::ReadNext(m_descriptor, m_buffer.data(), m_buffer.size(), m_error);
    if (got <= 0)
    {
        m_ended = true;
        return false;
    }
    m_next = 0;
    m_end = static_cast<std::size_t>(got);
    return true;
}

bool PathList::Next(wxString& path)
{
    const char separator = m_nulSeparated ? '\0' : '\n';
    for (;;)
    {
        m_bytes.clear();
        char byte = 0;
        bool any = false;
        while (m_input.Get(byte))
        {
            any = true;
            if (byte == separator)
                break;
            m_bytes += byte;
        }
        if (!any)
            return false;
        if (!m_nulSeparated && !m_bytes.empty() && m_bytes.back() == '\r')
            m_bytes.pop_back();
        if (m_bytes.empty())
            continue;
        path = PathFromBytes(m_bytes);
        return true;
    }
}
