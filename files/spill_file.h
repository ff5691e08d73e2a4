#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A temporary file that has no name anyone could open or that outlives it:
// the system deletes it when it is closed, and when the program ends
// however it ends. It is made in the system's temporary folder: $TMPDIR, or
// /tmp when that is not set, on POSIX systems; GetTempPathW() on Windows.
// One implementation per platform (spill_file_posix.cpp, spill_file_win.cpp).
// Move-only: a copy would close the handle twice.
class SpillFile
{
public:
    SpillFile() = default;
    ~SpillFile();
    SpillFile(SpillFile&& other) noexcept;
    SpillFile& operator=(SpillFile&& other) noexcept;
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // A new, empty one; not open, with the system's error code in `error`,
    // when none can be made.
    static SpillFile Create(int& error);

    bool IsOpen() const { return m_handle != kNoHandle; }

    // Writes all of `bytes` at `offset`. False, with the system's error code
    // in `error`, when they could not all be written; what is past `offset`
    // is then undefined.
    bool WriteAt(std::int64_t offset, std::string_view bytes, int& error);

    // Reads exactly `size` bytes at `offset` into `buffer`. False, with the
    // system's error code in `error`, on a read error or when the file ends
    // before them.
    bool ReadAt(std::int64_t offset, char* buffer, std::size_t size, int& error) const;

    void Close();

private:
    // A descriptor on POSIX systems, a HANDLE on Windows: both fit, and -1
    // is the value that neither gives to an open file.
    static constexpr std::intptr_t kNoHandle = -1;

    explicit SpillFile(std::intptr_t handle) noexcept : m_handle(handle) {}

    std::intptr_t m_handle = kNoHandle;
};
