// PDF objects read straight from bytes, strictly.
#include "pdf/pdf_object.h"

#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>

namespace
{
// What each byte is to the tokenizer, looked up rather than compared: the
// quick reading spends most of its time here.
enum CharClass : unsigned char
{
    kRegular = 0,
    kSpace = 1,
    kDelimiter = 2,
};

struct CharClasses
{
    unsigned char of[256] = {};
    constexpr CharClasses()
    {
        for (const char c : {' ', '\t', '\r', '\n', '\f', '\0'})
            of[static_cast<unsigned char>(c)] = kSpace;
        for (const char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'})
            of[static_cast<unsigned char>(c)] = kDelimiter;
    }
};
constexpr CharClasses kClasses;

inline bool IsSpace(char c)
{
    return kClasses.of[static_cast<unsigned char>(c)] == kSpace;
}

inline bool IsRegular(char c)
{
    return kClasses.of[static_cast<unsigned char>(c)] == kRegular;
}

// Moves `at` past white space and comments; false when the bytes ran out.
inline bool SkipSpace(const char*& at, const char* end)
{
    while (at != end)
    {
        if (IsSpace(*at))
        {
            ++at;
        }
        else if (*at == '%')
        {
            while (at != end && *at != '\r' && *at != '\n')
                ++at;
        }
        else
        {
            return true;
        }
    }
    return false;
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

enum class Token
{
    Integer,
    Real,
    Name,
    String,
    Keyword,
    ArrayOpen,
    ArrayClose,
    DictionaryOpen,
    DictionaryClose,
    RanOut, // the bytes ended before the token did (or before any token)
    Bad,
};

// A number: an optional sign, digits with at most one point among them.
Token ReadNumber(const char*& at, const char* end, long long& value, std::string* text)
{
    constexpr long long kMostTenth = std::numeric_limits<long long>::max() / 10;
    constexpr int kMostLastDigit = static_cast<int>(std::numeric_limits<long long>::max() % 10);
    // Eighteen digits cannot overflow; only longer numbers are checked digit
    // by digit.
    constexpr std::ptrdiff_t kSafeDigits = 18;
    const char* p = at;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    const char* const first = p;
    long long magnitude = 0;
    while (p != end && IsDigit(*p) && p - first < kSafeDigits)
        magnitude = magnitude * 10 + (*p++ - '0');
    for (; p != end && IsDigit(*p); ++p)
    {
        const int digit = *p - '0';
        if (magnitude > kMostTenth || (magnitude == kMostTenth && digit > kMostLastDigit))
            return Token::Bad;
        magnitude = magnitude * 10 + digit;
    }
    bool digits = p != first;
    const bool point = p != end && *p == '.';
    if (point)
    {
        for (++p; p != end && IsDigit(*p); ++p)
            digits = true;
    }
    if (p == end)
        return Token::RanOut;
    if (!digits || IsRegular(*p))
        return Token::Bad;
    if (point && text != nullptr)
        text->assign(at, p);
    value = negative ? -magnitude : magnitude;
    at = p;
    return point ? Token::Real : Token::Integer;
}

// A name after its slash, with #xx escapes decoded.
Token ReadName(const char*& at, const char* end, std::string* text)
{
    const char* p = at + 1;
    bool escaped = false;
    for (; p != end && IsRegular(*p); ++p)
    {
        if (*p != '#')
            continue;
        if (end - p < 3)
            return Token::RanOut;
        const int high = HexValue(p[1]);
        const int low = HexValue(p[2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return Token::Bad;
        escaped = true;
        p += 2;
    }
    if (p == end)
        return Token::RanOut;
    if (text != nullptr)
    {
        if (!escaped)
        {
            text->assign(at, p);
        }
        else
        {
            text->assign(1, '/');
            for (const char* q = at + 1; q != p; ++q)
            {
                if (*q == '#')
                {
                    *text += static_cast<char>(HexValue(q[1]) * 16 + HexValue(q[2]));
                    q += 2;
                }
                else
                {
                    *text += *q;
                }
            }
        }
    }
    at = p;
    return Token::Name;
}

// A literal string: balanced parentheses, a backslash taking the next byte
// with it.
Token ReadLiteralString(const char*& at, const char* end, std::string* text)
{
    const char* p = at + 1;
    long long depth = 1;
    for (; p != end; ++p)
    {
        if (*p == '\\')
        {
            if (++p == end)
                return Token::RanOut;
        }
        else if (*p == '(')
        {
            ++depth;
        }
        else if (*p == ')' && --depth == 0)
        {
            if (text != nullptr)
                text->assign(at, p + 1);
            at = p + 1;
            return Token::String;
        }
    }
    return Token::RanOut;
}

Token ReadHexString(const char*& at, const char* end, std::string* text)
{
    const char* p = at + 1;
    for (; p != end; ++p)
    {
        if (*p == '>')
        {
            if (text != nullptr)
                text->assign(at, p + 1);
            at = p + 1;
            return Token::String;
        }
        if (HexValue(*p) < 0 && !IsSpace(*p))
            return Token::Bad;
    }
    return Token::RanOut;
}

// The next token after white space and comments; `at` moves past it when
// it is whole. A name, string, real or keyword is put in `text`, unless
// that is null: looking ahead only needs to know what comes.
Token NextToken(const char*& at, const char* end, long long& value, std::string* text)
{
    if (!SkipSpace(at, end))
        return Token::RanOut;
    const char c = *at;
    switch (c)
    {
    case '/':
        return ReadName(at, end, text);
    case '(':
        return ReadLiteralString(at, end, text);
    case '[':
        ++at;
        return Token::ArrayOpen;
    case ']':
        ++at;
        return Token::ArrayClose;
    case '<':
        if (end - at < 2)
            return Token::RanOut;
        if (at[1] == '<')
        {
            at += 2;
            return Token::DictionaryOpen;
        }
        return ReadHexString(at, end, text);
    case '>':
        if (end - at < 2)
            return Token::RanOut;
        if (at[1] != '>')
            return Token::Bad;
        at += 2;
        return Token::DictionaryClose;
    default:
        break;
    }
    if (IsDigit(c) || c == '+' || c == '-' || c == '.')
        return ReadNumber(at, end, value, text);
    if (!IsRegular(c))
        return Token::Bad; // ) { }
    const char* p = at;
    while (p != end && IsRegular(*p))
        ++p;
    if (p == end)
        return Token::RanOut;
    if (text != nullptr)
        text->assign(at, p);
    at = p;
    return Token::Keyword;
}

// Reads "N G R" when it stands plainly, as writers put it: digits, white
// space, digits, white space, R, and then no regular character. Anything
// else (a sign, a comment, an object number 0, numbers past 32 bits, the
// bytes running out) is left to the tokenizer, which reads it the same way
// or tells why not; `at` then stays where it was. Arrays of hundreds of
// references (a page's links, a node's kids) are most of what the quick
// reading reads.
bool ReadPlainReference(const char*& at, const char* end, long long& number, long long& generation)
{
    // Ten digits hold any 32-bit number.
    constexpr std::ptrdiff_t kMostDigits = 10;
    constexpr long long kMost = std::numeric_limits<std::uint32_t>::max();
    const char* p = at;
    const auto digits = [&](long long& value)
    {
        const char* const first = p;
        value = 0;
        while (p != end && IsDigit(*p) && p - first < kMostDigits)
            value = value * 10 + (*p++ - '0');
        if (p == first || p == end || !IsSpace(*p) || value > kMost)
            return false;
        while (p != end && IsSpace(*p))
            ++p;
        return p != end;
    };
    if (!digits(number) || number == 0 || !digits(generation))
        return false;
    if (*p != 'R' || p + 1 == end || IsRegular(p[1]))
        return false;
    at = p + 1;
    return true;
}

PdfParse Failed(Token token)
{
    return token == Token::RanOut ? PdfParse::NeedMore : PdfParse::Malformed;
}

// A name token as written, its escapes decoded.
std::string DecodedName(std::string_view written)
{
    std::string name;
    for (std::size_t i = 0; i < written.size(); ++i)
    {
        if (written[i] == '#' && i + 2 < written.size())
        {
            name += static_cast<char>(HexValue(written[i + 1]) * 16 + HexValue(written[i + 2]));
            i += 2;
        }
        else
        {
            name += written[i];
        }
    }
    return name;
}

// The keys of one dictionary met so far, as written, where the reading keeps
// no list of its own: a key given twice is malformed however little of the
// dictionary is kept. A few are compared in place, where they stand in the
// bytes; past those they go into a set, decoded.
class KeysMet
{
public:
    // False when `written` (a name token with its escapes) was met already.
    // `escaped` tells whether it holds an escape.
    bool Insert(std::string_view written, bool& escaped)
    {
        escaped = written.find('#') != std::string_view::npos;
        if (m_count < kFew)
        {
            for (std::size_t i = 0; i < m_count; ++i)
            {
                const Written& earlier = m_few[i];
                if (earlier.Name() == written ||
                    ((earlier.escaped || escaped) &&
                     DecodedName(earlier.Name()) == DecodedName(written)))
                    return false;
            }
            // Field by field: a braced copy is built on the stack first,
            // and read back whole before its halves are stored.
            Written& added = m_few[m_count++];
            added.data = written.data();
            added.size = written.size();
            added.escaped = escaped;
            return true;
        }
        if (m_many.empty())
            for (const Written& earlier : m_few)
                m_many.insert(DecodedName(earlier.Name()));
        return m_many.insert(DecodedName(written)).second;
    }

private:
    // Plain fields, left unset until used: every dictionary makes a
    // KeysMet, and only the first m_count are read.
    struct Written
    {
        const char* data;
        std::size_t size;
        bool escaped;
        std::string_view Name() const { return {data, size}; }
    };
    static constexpr std::size_t kFew = 16;
    Written m_few[kFew];
    std::size_t m_count = 0;
    std::unordered_set<std::string> m_many;
};

// Appends reference `item` (whose numbers fit 32 bits) to `references`, a
// field at a time: a braced pair is stored as two halves and then read back
// whole, which costs a stall per kid.
inline void AppendReference(std::vector<PdfReference>& references, const PdfObject& item)
{
    PdfReference& added = references.emplace_back();
    added.number = static_cast<std::uint32_t>(item.number);
    added.generation = static_cast<std::uint32_t>(item.generation);
}

// Reads one value into `object`. With kBuild false nothing is built: the
// value is only checked, as strictly, and `object` is scratch for its
// numbers. `kept`, at the outermost dictionary only, names the keys whose
// values are built; the others are checked alone.
template <bool kBuild>
PdfParse ParseValue(const char*& at, const char* end, PdfObject& object, int depth, bool compact,
                    const PdfKeptKeys* kept)
{
    if (depth > kPdfMaxNesting)
        return PdfParse::Malformed;
    if (SkipSpace(at, end) && IsDigit(*at) &&
        ReadPlainReference(at, end, object.number, object.generation))
    {
        object.kind = PdfObject::Kind::Reference;
        return PdfParse::Parsed;
    }
    // White space is behind: the token starts here.
    const char* const start = at;
    const Token token = NextToken(at, end, object.number, kBuild ? &object.text : nullptr);
    switch (token)
    {
    case Token::Integer:
    {
        object.kind = PdfObject::Kind::Integer;
        // "number generation R" is a reference.
        const char* p = at;
        long long generation = 0;
        long long ignored = 0;
        // Inside an array or a dictionary the caller reads whatever follows
        // anyway, and tells when it runs out: only a number can start "G R".
        const bool inside = depth > 0;
        if (inside && (!SkipSpace(p, end) || (!IsDigit(*p) && *p != '+' && *p != '-' && *p != '.')))
            return p == end ? PdfParse::NeedMore : PdfParse::Parsed;
        const Token second = NextToken(p, end, generation, nullptr);
        if (second == Token::RanOut)
            return PdfParse::NeedMore;
        if (second != Token::Integer)
            return PdfParse::Parsed;
        if (!SkipSpace(p, end))
            return PdfParse::NeedMore;
        if (*p != 'R' || (p + 1 != end && IsRegular(p[1])))
        {
            if (inside)
                return PdfParse::Parsed;
            return NextToken(p, end, ignored, nullptr) == Token::RanOut ? PdfParse::NeedMore
                                                                        : PdfParse::Parsed;
        }
        if (++p == end)
            return PdfParse::NeedMore; // "R" may go on in the bytes to come
        if (object.number <= 0 || generation < 0)
            return PdfParse::Malformed;
        object.kind = PdfObject::Kind::Reference;
        object.generation = generation;
        at = p;
        return PdfParse::Parsed;
    }
    case Token::Real:
        object.kind = PdfObject::Kind::Real;
        return PdfParse::Parsed;
    case Token::Name:
        object.kind = PdfObject::Kind::Name;
        return PdfParse::Parsed;
    case Token::String:
        object.kind = PdfObject::Kind::String;
        return PdfParse::Parsed;
    case Token::Keyword:
    {
        const std::string_view word(start, static_cast<std::size_t>(at - start));
        if (kBuild)
            object.text.clear();
        if (word == "true" || word == "false")
        {
            object.kind = PdfObject::Kind::Boolean;
            object.number = word == "true";
            return PdfParse::Parsed;
        }
        if (word == "null")
        {
            object.kind = PdfObject::Kind::Null;
            return PdfParse::Parsed;
        }
        return PdfParse::Malformed;
    }
    case Token::ArrayOpen:
    {
        object.kind = PdfObject::Kind::Array;
        PdfObject item;
        for (;;)
        {
            if (!SkipSpace(at, end))
                return PdfParse::NeedMore;
            if (*at == ']')
            {
                ++at;
                return PdfParse::Parsed;
            }
            // The commonest item, a plain reference (a page's links, a
            // node's kids), read here at once where it would be read alike.
            if ((!kBuild || (compact && object.items.empty())) && depth < kPdfMaxNesting &&
                IsDigit(*at) && ReadPlainReference(at, end, item.number, item.generation))
            {
                if (kBuild)
                {
                    // Room for a few kids at once.
                    if (object.references.empty())
                        object.references.reserve(4);
                    AppendReference(object.references, item);
                }
                continue;
            }
            if constexpr (!kBuild)
            {
                const PdfParse parsed = ParseValue<false>(at, end, item, depth + 1, false, nullptr);
                if (parsed != PdfParse::Parsed)
                    return parsed;
                continue;
            }
            // Emptied, not made anew: whatever it held has been moved on.
            item.Reset();
            const PdfParse parsed = ParseValue<true>(at, end, item, depth + 1, compact, nullptr);
            if (parsed != PdfParse::Parsed)
                return parsed;
            constexpr long long kMax = std::numeric_limits<std::uint32_t>::max();
            // Room for a box's four numbers, or a few kids, at once.
            constexpr std::size_t kUsualItems = 4;
            if (compact && object.items.empty() && item.Is(PdfObject::Kind::Reference) &&
                item.number <= kMax && item.generation <= kMax)
            {
                if (object.references.empty())
                    object.references.reserve(kUsualItems);
                AppendReference(object.references, item);
                continue;
            }
            if (object.items.empty())
                object.items.reserve(object.references.size() + kUsualItems);
            // Not references only after all: the array is held as any other.
            for (const PdfReference& reference : object.references)
            {
                object.items.emplace_back();
                object.items.back().kind = PdfObject::Kind::Reference;
                object.items.back().number = reference.number;
                object.items.back().generation = reference.generation;
            }
            object.references.clear();
            object.references.shrink_to_fit();
            object.items.push_back(std::move(item));
        }
    }
    case Token::DictionaryOpen:
    {
        object.kind = PdfObject::Kind::Dictionary;
        if (!kBuild || kept != nullptr)
        {
            // Keys are only checked, or some of them kept.
            KeysMet met;
            PdfObject skipped;
            for (;;)
            {
                long long ignored = 0;
                SkipSpace(at, end);
                const char* const keyStart = at;
                const Token keyToken = NextToken(at, end, ignored, nullptr);
                if (keyToken == Token::DictionaryClose)
                    return PdfParse::Parsed;
                if (keyToken != Token::Name)
                    return Failed(keyToken);
                const std::string_view written(keyStart, static_cast<std::size_t>(at - keyStart));
                bool escaped = false;
                if (!met.Insert(written, escaped))
                    return PdfParse::Malformed;
                PdfParse value = PdfParse::Parsed;
                // Only a name with an escape needs decoding to be known.
                if (kBuild && (escaped ? kept->Keeps(DecodedName(written)) : kept->Keeps(written)))
                {
                    object.keys.push_back(escaped ? DecodedName(written) : std::string(written));
                    object.items.emplace_back();
                    value = ParseValue<kBuild>(at, end, object.items.back(), depth + 1, compact,
                                               nullptr);
                }
                else
                {
                    value = ParseValue<false>(at, end, skipped, depth + 1, false, nullptr);
                }
                if (value != PdfParse::Parsed)
                    return value;
            }
        }
        // Keys seen, looked up in a set once there are more than a few: a
        // dictionary of tens of thousands of keys must not cost a look
        // through all the others for each.
        constexpr std::size_t kFewKeys = 16;
        std::unordered_set<std::string> seen;
        for (;;)
        {
            long long ignored = 0;
            std::string key;
            const Token keyToken = NextToken(at, end, ignored, &key);
            if (keyToken == Token::DictionaryClose)
                return PdfParse::Parsed;
            if (keyToken != Token::Name)
                return Failed(keyToken);
            if (object.keys.size() < kFewKeys)
            {
                for (const std::string& earlier : object.keys)
                    if (earlier == key)
                        return PdfParse::Malformed;
            }
            else
            {
                if (seen.empty())
                    seen.insert(object.keys.begin(), object.keys.end());
                if (!seen.insert(key).second)
                    return PdfParse::Malformed;
            }
            if (object.keys.empty())
            {
                // Most dictionaries here are page tree nodes of a few keys.
                constexpr std::size_t kUsualKeys = 8;
                object.keys.reserve(kUsualKeys);
                object.items.reserve(kUsualKeys);
            }
            object.keys.push_back(std::move(key));
            object.items.emplace_back();
            const PdfParse value =
                ParseValue<true>(at, end, object.items.back(), depth + 1, compact, nullptr);
            if (value != PdfParse::Parsed)
                return value;
        }
    }
    default:
        return Failed(token);
    }
}
} // namespace

const PdfObject* PdfObject::Find(const char* key) const
{
    if (kind != Kind::Dictionary)
        return nullptr;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            return &items[i];
    return nullptr;
}

bool PdfObject::Present(const char* key) const
{
    const PdfObject* value = Find(key);
    return value != nullptr && value->kind != Kind::Null;
}

bool SkipPdfSpace(const char*& at, const char* end)
{
    return SkipSpace(at, end);
}

PdfParse ParsePdfObject(const char*& at, const char* end, PdfObject& object, bool compactReferences,
                        const PdfKeptKeys* kept)
{
    object.Reset();
    const char* p = at;
    const PdfParse result = ParseValue<true>(p, end, object, 0, compactReferences, kept);
    if (result == PdfParse::Parsed)
        at = p;
    return result;
}

PdfParse ReadPdfInteger(const char*& at, const char* end, long long& value)
{
    const char* p = at;
    // Plain digits, as in every object stream's table of offsets, are read
    // here; anything else as any token is. Eighteen digits cannot overflow.
    if (SkipSpace(p, end) && IsDigit(*p))
    {
        const char* q = p;
        const char* const most = end - p > 18 ? p + 18 : end;
        long long digits = 0;
        for (; q != most; ++q)
        {
            const auto digit = static_cast<unsigned char>(*q - '0');
            if (digit > 9)
                break;
            digits = digits * 10 + digit;
        }
        if (q != end && !IsRegular(*q))
        {
            value = digits;
            at = q;
            return PdfParse::Parsed;
        }
    }
    p = at;
    const Token token = NextToken(p, end, value, nullptr);
    if (token != Token::Integer)
        return Failed(token);
    at = p;
    return PdfParse::Parsed;
}

PdfParse ReadPdfKeyword(const char*& at, const char* end, const char* word)
{
    const char* p = at;
    long long ignored = 0;
    std::string text;
    const Token token = NextToken(p, end, ignored, &text);
    if (token != Token::Keyword)
        return Failed(token);
    if (text != word)
        return PdfParse::Malformed;
    at = p;
    return PdfParse::Parsed;
}

std::string DecodePdfString(const std::string& written)
{
    std::string bytes;
    if (written.size() < 2)
        return bytes;
    if (written.front() == '<')
    {
        int high = -1;
        for (std::size_t i = 1; i + 1 < written.size(); ++i)
        {
            const int digit = HexValue(written[i]);
            if (digit < 0)
                continue;
            if (high < 0)
            {
                high = digit;
                continue;
            }
            bytes += static_cast<char>(high * 16 + digit);
            high = -1;
        }
        // An odd digit at the end stands for its high half.
        if (high >= 0)
            bytes += static_cast<char>(high * 16);
        return bytes;
    }
    // A literal: between its outer parentheses, with its escapes.
    const char* p = written.data() + 1;
    const char* const end = written.data() + written.size() - 1;
    while (p < end)
    {
        const char c = *p++;
        if (c == '\r')
        {
            // An end of line in a literal is a line feed, however written.
            if (p < end && *p == '\n')
                ++p;
            bytes += '\n';
            continue;
        }
        if (c != '\\' || p == end)
        {
            bytes += c;
            continue;
        }
        const char e = *p++;
        switch (e)
        {
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'b':
            bytes += '\b';
            break;
        case 'f':
            bytes += '\f';
            break;
        case '\r':
            if (p < end && *p == '\n')
                ++p;
            break; // a line continued
        case '\n':
            break;
        default:
            if (e >= '0' && e <= '7')
            {
                int value = e - '0';
                for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i)
                    value = value * 8 + (*p++ - '0');
                bytes += static_cast<char>(value & 0xff);
            }
            else
            {
                bytes += e; // \( \) \\ and any other byte stand for themselves
            }
        }
    }
    return bytes;
}

double PdfNumberValue(const PdfObject& number)
{
    if (number.Is(PdfObject::Kind::Integer))
        return static_cast<double>(number.number);
    if (!number.Is(PdfObject::Kind::Real))
        return 0;
    // As written: a sign, digits and one point, read without the locale.
    const char* p = number.text.data();
    const char* const end = p + number.text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    double value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + (*p - '0');
    if (p != end && *p == '.')
    {
        double scale = 0.1;
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p, scale /= 10)
            value += (*p - '0') * scale;
    }
    return negative ? -value : value;
}
