#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-8 as the command line's reports and terminal lines need it, decided
// by one decoder, so that what is flagged, what is replaced and what is
// shown can never disagree.

// One step through a byte string: a well-formed sequence with its code
// point, or the bytes of one ill-formed stretch.
struct Utf8Step
{
    std::size_t length; // bytes taken, at least 1 when any were left
    std::uint32_t code; // the code point; meaningless when !valid
    bool valid;
};

// Decodes the sequence at `begin`, reading no further than `end` (begin <
// end). Well-formed means the shortest form, no UTF-16 surrogate and nothing
// past U+10FFFF. An ill-formed stretch is its maximal subpart: the longest
// start of a sequence that could still have been well-formed, or one byte,
// so that a replacement character per stretch is what decoders commonly show.
Utf8Step DecodeUtf8(const unsigned char* begin, const unsigned char* end);

// Whether `bytes` is well-formed UTF-8 throughout.
bool IsValidUtf8(const std::string& bytes);
// The same for the `size` bytes at `bytes`.
bool IsValidUtf8(const char* bytes, std::size_t size);

// `bytes` with every ill-formed stretch replaced by U+FFFD.
std::string ValidUtf8(const std::string& bytes);

// Appends the UTF-8 form of the code point `code` (at most U+10FFFF).
void AppendUtf8(std::string& out, std::uint32_t code);

// `bytes` in base64 (RFC 4648, with padding), for bytes that no text holds.
std::string Base64(const std::string& bytes);

// `bytes` fit for a terminal: characters that would move the cursor, start
// an escape sequence or reorder the line (C0 and C1 controls, DEL, the
// bidirectional overrides, embeddings, isolates and marks) become '?'. With
// `utf8Terminal` ill-formed bytes become '?' too; a terminal of an 8-bit
// character set instead reads every byte as a character, so there the C1
// bytes 0x80-0x9F are replaced and the others kept.
std::string TerminalSafe(const std::string& bytes, bool utf8Terminal);
