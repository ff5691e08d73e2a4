#pragma once

#include <cstddef>
#include <cstdint>

// What the raw-byte PowerPoint estimate looks for, shared by the
// whole-buffer counter (ppt_slide_counter.cpp) and the blocked scanner
// (ppt_slide_scanner.cpp), which must give the same figure.
namespace estimate
{
// PowerPoint: complete record headers (version/instance word, record type,
// record length, all little-endian).
inline constexpr unsigned char kDocumentAtomHeader[] = {0x01, 0x00, 0xE9, 0x03,
                                                        0x28, 0x00, 0x00, 0x00};
inline constexpr unsigned char kSlidePersistAtomHeader[] = {0x00, 0x00, 0xF3, 0x03,
                                                            0x14, 0x00, 0x00, 0x00};
inline constexpr std::size_t kRecordHeaderSize = sizeof kSlidePersistAtomHeader;

// A SlidePersistAtom is its header and a 20-byte body; offsets count from the
// header's first byte.
inline constexpr std::size_t kSlidePersistAtomSize = 28;
inline constexpr std::size_t kFlagsOffset = 12;
inline constexpr unsigned char kNonOutlineDataFlag = 0x04;
inline constexpr std::size_t kSlideIdOffset = 20;
inline constexpr std::size_t kSlideIdEnd = 24;

inline std::uint32_t ReadLittleEndian32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
} // namespace estimate
