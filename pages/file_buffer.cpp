#include "pages/file_buffer.h"

#include <utility>

#include <wx/file.h>

#include "pages/regular_file.h"

bool FileBuffer::Load(const wxString& path, std::uint32_t length)
{
    m_data.reset();
    m_size = 0;

    wxFile file;
    if (!OpenRegularFile(path, file))
        return false;

    std::unique_ptr<unsigned char, decltype(&std::free)> data(
        static_cast<unsigned char*>(std::malloc(length)), &std::free);
    // malloc(0) may answer null; an empty file still counts as read.
    if (data == nullptr && length != 0)
        return false;

    // One read() on Linux delivers at most 0x7ffff000 bytes, so a file over
    // 2 GiB takes more than one; for anything smaller the first call brings
    // everything. A read of 0 bytes means the file shrank after its length was
    // taken, and the bytes delivered until then are what we have.
    std::size_t delivered = 0;
    while (delivered < length)
    {
        const ssize_t got = file.Read(data.get() + delivered, length - delivered);
        if (got == wxInvalidOffset)
            return false;
        if (got <= 0)
            break;
        delivered += static_cast<std::size_t>(got);
    }

    m_data = std::move(data);
    m_size = delivered;
    return true;
}
