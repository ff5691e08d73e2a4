#include "files/file_view.h"

#include <io.h>

// Windows reports a view's unreadable page as an exception that only
// structured exception handling can catch, which this compiler does not
// offer; the estimate reads these files instead.

FileView::~FileView()
{
    Unmap();
}

bool FileView::Available()
{
    return false;
}

std::size_t FileView::Alignment()
{
    return 65536;
}

std::int64_t FileView::CurrentLength(int fd)
{
    return _filelengthi64(fd);
}

bool FileView::Map(int, std::uint64_t, std::size_t)
{
    return false;
}

void FileView::Unmap()
{
    m_base = nullptr;
    m_data = nullptr;
    m_size = 0;
}

bool RunReadingViews(void (*body)(void*), void* context)
{
    body(context);
    return true;
}
