#include "files/file_buffer.h"

#include <utility>

#include <wx/file.h>

#include "files/read_only_file.h"
#include "files/regular_file.h"

bool FileBuffer::Load(const wxString& path, std::uint32_t length, int* error)
{
    m_size = 0;
    wxFile file;
    if (!OpenRegularFile(path, file, nullptr, error))
    {
        Release();
        return false;
    }
    return Load(file, length, error);
}

void FileBuffer::Release()
{
    if (!m_keepBlock)
    {
        m_data.reset();
        m_capacity = 0;
    }
}

bool FileBuffer::Load(wxFile& file, std::uint32_t length, int* error)
{
    m_size = 0;
    if (!m_keepBlock || length > m_capacity)
    {
        m_data.reset();
        m_capacity = 0;
        m_data.reset(static_cast<unsigned char*>(std::malloc(length)));
        // malloc(0) may answer null; an empty file still counts as read.
        if (m_data == nullptr && length != 0)
        {
            if (error)
                *error = kOutOfMemoryError;
            return false;
        }
        m_capacity = length;
        PreferHugePages(m_data.get(), length);
    }

    // One read() on Linux delivers at most 0x7ffff000 bytes, so a file over
    // 2 GiB takes more than one; for anything smaller the first call brings
    // everything. A read of 0 bytes means the file shrank after its length was
    // taken, and the bytes delivered until then are what we have.
    std::size_t delivered = 0;
    while (delivered < length)
    {
        std::int64_t got = 0;
        if (error)
        {
            // Read without wx, whose wxFile::Read would log the failure.
            got = ReadOnlyFile::ReadNext(file.fd(), m_data.get() + delivered, length - delivered,
                                         *error);
        }
        else
        {
            got = file.Read(m_data.get() + delivered, length - delivered);
        }
        if (got < 0)
        {
            Release();
            return false;
        }
        if (got == 0)
            break;
        delivered += static_cast<std::size_t>(got);
    }

    m_size = delivered;
    return true;
}
