#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/byte_source.h"
#include "files/spill_file.h"

// Bytes appended piece by piece and given back in the same order, held in
// memory up to a bound and in a SpillFile past it, so that keeping them
// costs the same memory however many there are. Where no spill file can be
// made or written (no temporary folder, a full disk), the bytes stay in
// memory: none is lost to the temporary folder.
class ByteSpool
{
public:
    // Enough that a small count's report never touches the disk, and that
    // a large one reaches it in writes of a few MiB.
    static constexpr std::size_t kDefaultMemoryBound = std::size_t{4} << 20;

    explicit ByteSpool(std::size_t memoryBound = kDefaultMemoryBound) : m_memoryBound(memoryBound)
    {
    }

    // Held from the next Append() on.
    void SetMemoryBound(std::size_t bytes) { m_memoryBound = bytes; }

    void Append(std::string_view bytes);

    // Drops every byte and the spill file, and gives their memory back; the
    // next spill tries the temporary folder again.
    void Clear();

    std::uint64_t Size() const { return m_spilledBytes + m_held.size(); }
    // How many of the bytes, from the first, are in the spill file.
    std::uint64_t SpilledBytes() const { return m_spilledBytes; }
    // How many are held in memory: those after the spilled ones.
    std::size_t BytesInMemory() const { return m_held.size(); }
    // The system's error code of the spill that failed, which keeps every
    // byte appended since in memory; 0 while none has.
    int SpillError() const { return m_spillError; }

    // Puts the `size` bytes from `offset` into `out`, wherever they are
    // kept. False, with the system's error code in `error`, when the spill
    // file cannot be read or the spool holds fewer bytes.
    bool ReadAt(std::uint64_t offset, std::size_t size, std::string& out, int& error) const;

    // Every byte from the first, block after block. The spool must not
    // change while a reader reads it.
    class Reader : public ByteSource
    {
    public:
        explicit Reader(const ByteSpool& spool) : m_spool(&spool) {}
        bool NextBlock(std::string_view& block, int& error) override;

    private:
        const ByteSpool* m_spool;
        // Where the next block of the spill file starts.
        std::uint64_t m_spillOffset = 0;
        bool m_heldGiven = false;
        // The spill file's bytes pass through here, made at the first read.
        std::unique_ptr<char[]> m_readBuffer;
    };
    Reader Read() const { return Reader(*this); }

private:
    void Spill();

    std::size_t m_memoryBound;
    // The bytes after the spilled ones.
    std::string m_held;
    SpillFile m_spill;
    std::uint64_t m_spilledBytes = 0;
    int m_spillError = 0;
};
