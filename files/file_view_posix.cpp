#include "files/file_view.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace
{
// Where the thread's RunReadingViews() resumes after a failed page; null
// while the thread runs none. Trivially destructible, as a thread-local that
// a signal handler reads must be.
thread_local sigjmp_buf* t_resume = nullptr;

struct sigaction g_previous;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    if (sigjmp_buf* resume = t_resume)
        siglongjmp(*resume, 1);
    // Not ours: hand the fault to whoever had it before; returning retries
    // the access under that handler (or the default, which ends the process).
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr)
    {
        g_previous.sa_sigaction(signal, info, context);
        return;
    }
    sigaction(SIGBUS, &g_previous, nullptr);
}

bool InstallHandler()
{
    static const bool installed = []
    {
        struct sigaction action = {};
        action.sa_sigaction = &OnBusError;
        // SA_NODEFER: the jump leaves the handler without restoring the
        // signal mask, so the signal must not be blocked while it runs.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        return sigaction(SIGBUS, &action, &g_previous) == 0;
    }();
    return installed;
}
} // namespace

FileView::~FileView()
{
    Unmap();
}

bool FileView::Available()
{
    return InstallHandler();
}

std::size_t FileView::Alignment()
{
    static const std::size_t page = []
    {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
    }();
    return page;
}

std::int64_t FileView::CurrentLength(int fd)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<std::int64_t>(status.st_size);
}

bool FileView::Map(int fd, std::uint64_t offset, std::size_t size)
{
    Unmap();
    if (size == 0 || offset % Alignment() != 0)
        return false;
    void* base = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (base == MAP_FAILED)
        return false;
    // Read ahead of the scan and drop pages behind it early.
    madvise(base, size, MADV_SEQUENTIAL);
    m_base = base;
    m_data = static_cast<const unsigned char*>(base);
    m_size = size;
    return true;
}

void FileView::Unmap()
{
    if (m_base != nullptr)
        munmap(m_base, m_size);
    m_base = nullptr;
    m_data = nullptr;
    m_size = 0;
}

bool RunReadingViews(void (*body)(void*), void* context)
{
    if (!InstallHandler() || t_resume != nullptr)
        return false;
    sigjmp_buf resume;
    // No signal mask to save: the handler leaves it as it found it.
    if (sigsetjmp(resume, 0) != 0)
    {
        t_resume = nullptr;
        return false;
    }
    t_resume = &resume;
    body(context);
    t_resume = nullptr;
    return true;
}
