#include "pages/file_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include <utility>

#include <wx/file.h>

#include "pages/regular_file.h"

// A fresh block of tens of megabytes costs more in page faults than the read
// that fills it: one fault per 4 KiB page. Asking for huge pages on the
// block's whole 2 MiB stretches makes that one fault per 2 MiB and halves the
// time to count a large file. It is only advice: where the system declines,
// nothing changes.
void PreferHugePages(unsigned char* block, std::size_t length)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + length) & ~(kHugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)length;
#endif
}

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
                *error = ENOMEM;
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
        ssize_t got = 0;
        if (error)
        {
            // Read without wx, whose wxFile::Read would log the failure.
            got = ::read(file.fd(), m_data.get() + delivered, length - delivered);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                *error = errno;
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
