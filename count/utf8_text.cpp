/*
 * Decodes, checks, repairs and writes UTF-8, and turns bytes into Base64 or into text fit for a
 * terminal. DecodeUtf8() is the core: the validator, the repairer and the terminal filter walk
 * their input by the length it returns, valid or not. That length is at least one, so their loops
 * always move on and end. The functions keep no state between calls.
 */
#include "count/utf8_text.h"

namespace
{
bool InRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// Format characters that reorder what follows them on the line.
bool IsBidiControl(std::uint32_t code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

bool IsControl(std::uint32_t code)
{
    // Covers C0, DEL and C1, and so tab, CR and LF as well: text filtered with this stays on one
    // line.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}
} // namespace

Utf8Step DecodeUtf8(const unsigned char* begin, const unsigned char* end)
{
    // Read before any check against `end`, so the caller must pass at least one byte.
    const unsigned char lead = *begin;
    if (lead < 0x80)
        return {1, lead, true};

    std::size_t extra = 0;
    // The second byte's range narrows for the leads whose short or
    // out-of-range forms it would otherwise let through.
    unsigned char low = 0x80, high = 0xBF;
    std::uint32_t code = 0;
    if (InRange(lead, 0xC2, 0xDF))
    {
        extra = 1;
        code = lead & 0x1Fu;
    }
    else if (InRange(lead, 0xE0, 0xEF))
    {
        extra = 2;
        code = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0; // overlong below U+0800
        else if (lead == 0xED)
            high = 0x9F; // U+D800..U+DFFF are surrogates
    }
    else if (InRange(lead, 0xF0, 0xF4))
    {
        extra = 3;
        code = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    }
    else
        return {1, 0, false}; // a continuation byte, C0, C1 or F5..FF

    // `taken` counts the lead and the continuation bytes accepted so far. On failure the offending
    // byte is left out of the length, so decoding resumes at it: E2 41 gives an invalid step of
    // one byte, then a valid 'A'.
    std::size_t taken = 1;
    for (; taken <= extra; ++taken)
    {
        if (begin + taken >= end)
            return {taken, 0, false}; // cut short
        const unsigned char next = begin[taken];
        if (!InRange(next, taken == 1 ? low : 0x80, taken == 1 ? high : 0xBF))
            return {taken, 0, false};
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3Fu);
    }
    return {taken, code, true};
}

bool IsValidUtf8(const std::string& bytes)
{
    return IsValidUtf8(bytes.data(), bytes.size());
}

bool IsValidUtf8(const char* bytes, std::size_t size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* end = p + size;
    // Empty input never enters the loop and counts as valid.
    while (p < end)
    {
        const Utf8Step step = DecodeUtf8(p, end);
        if (!step.valid)
            return false;
        p += step.length;
    }
    return true;
}

std::string ValidUtf8(const std::string& bytes)
{
    std::string out;
    // A first guess only: an invalid step of one byte grows to the three bytes of U+FFFD.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end)
    {
        const Utf8Step step = DecodeUtf8(p, end);
        if (step.valid)
            out.append(reinterpret_cast<const char*>(p), step.length);
        else
            AppendUtf8(out, 0xFFFD);
        p += step.length;
    }
    return out;
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    // Surrogates are not refused: 0xD800 is written as ED A0 80, which the Windows path code
    // relies on and DecodeUtf8() rejects. The caller keeps `code` at or below 0x10FFFF, the last
    // value the four-byte form is meant for.
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Base64(const std::string& bytes)
{
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each group of three bytes, a partial group included: 4 bytes need (4 + 2) /
    // 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended, which
        // would set the upper bits and push the index past the table. "Man" makes 0x4D616E, whose
        // six-bit parts 19, 22, 5 and 46 give "TWFu".
        const std::uint32_t group =
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
            static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 0x3F];
        out += kDigits[(group >> 6) & 0x3F];
        out += kDigits[group & 0x3F];
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0)
    {
        // One or two bytes are left, and the missing ones count as zero bits. Padding fills the
        // group to four digits: "M" gives "TQ==" and "Ma" gives "TWE=".
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left == 2)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 0x3F];
        out += left == 2 ? kDigits[(group >> 6) & 0x3F] : '=';
        out += '=';
    }
    return out;
}

std::string TerminalSafe(const std::string& bytes, bool utf8Terminal)
{
    std::string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end)
    {
        if (!utf8Terminal)
        {
            // Without UTF-8 each byte is judged alone: 80 to 9F become '?', while A0 and above
            // pass as they are.
            out += IsControl(*p) ? '?' : static_cast<char>(*p);
            ++p;
            continue;
        }
        const Utf8Step step = DecodeUtf8(p, end);
        // An escape sequence loses only its ESC byte, which is enough to make the rest print as
        // plain text. A whole step becomes a single '?', so the result is never longer than the
        // input.
        if (step.valid && !IsControl(step.code) && !IsBidiControl(step.code))
            out.append(reinterpret_cast<const char*>(p), step.length);
        else
            out += '?';
        p += step.length;
    }
    return out;
}
