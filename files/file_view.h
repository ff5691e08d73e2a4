#pragma once

#include <cstddef>
#include <cstdint>

// A read-only view of part of an open file, mapped into memory, so that a
// large file is scanned where it lies in the system's cache instead of being
// copied out of it first. One implementation per platform, side by side
// (file_view_posix.cpp, file_view_win.cpp); where a platform has no views
// that can fail safely, Available() is false and callers read instead.
//
// A mapped page that cannot be read (the file shrank under the view, the
// disk failed) would stop the process; RunReadingViews() turns that into an
// early return of the work that touched it.
class FileView
{
public:
    FileView() = default;
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    static bool Available();
    // What a view's offset must be a multiple of.
    static std::size_t Alignment();
    // The length of the file open as the C runtime descriptor `fd` now, or -1.
    static std::int64_t CurrentLength(int fd);

    // Maps `size` bytes (at least 1) of `fd` from `offset`, a multiple of
    // Alignment(), in place of the view held so far. False when it cannot,
    // with no view held.
    bool Map(int fd, std::uint64_t offset, std::size_t size);
    const unsigned char* Data() const { return m_data; }
    void Unmap();

private:
    void* m_base = nullptr;
    const unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// Runs `body(context)` and returns true, or false as soon as it touches a
// page of a FileView that cannot be read. The stack between here and that
// access is dropped without unwinding: nothing there may own a resource, so
// views and buffers belong to the caller. Calls may not nest.
bool RunReadingViews(void (*body)(void*), void* context);
