// PDF objects read straight from bytes, strictly.
#include "pdf/pdf_object.h"

#include <limits>
#include <string>
#include <unordered_set>

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    switch (c)
    {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return true;
    default:
        return false;
    }
}

bool IsRegular(char c)
{
    return !IsSpace(c) && !IsDelimiter(c);
}

bool IsDigit(char c)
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
Token ReadNumber(const char*& at, const char* end, long long& value, std::string& text)
{
    const char* p = at;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    bool point = false;
    bool digits = false;
    long long magnitude = 0;
    for (; p != end; ++p)
    {
        if (IsDigit(*p))
        {
            digits = true;
            if (!point)
            {
                const int digit = *p - '0';
                if (magnitude > (std::numeric_limits<long long>::max() - digit) / 10)
                    return Token::Bad;
                magnitude = magnitude * 10 + digit;
            }
        }
        else if (*p == '.' && !point)
        {
            point = true;
        }
        else
        {
            break;
        }
    }
    if (p == end)
        return Token::RanOut;
    if (!digits || IsRegular(*p))
        return Token::Bad;
    if (point)
        text.assign(at, p);
    value = negative ? -magnitude : magnitude;
    at = p;
    return point ? Token::Real : Token::Integer;
}

// A name after its slash, with #xx escapes decoded.
Token ReadName(const char*& at, const char* end, std::string& text)
{
    text.assign(1, '/');
    const char* p = at + 1;
    for (; p != end && IsRegular(*p); ++p)
    {
        if (*p != '#')
        {
            text += *p;
            continue;
        }
        if (end - p < 3)
            return Token::RanOut;
        const int high = HexValue(p[1]);
        const int low = HexValue(p[2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return Token::Bad;
        text += static_cast<char>(high * 16 + low);
        p += 2;
    }
    if (p == end)
        return Token::RanOut;
    at = p;
    return Token::Name;
}

// A literal string: balanced parentheses, a backslash taking the next byte
// with it.
Token ReadLiteralString(const char*& at, const char* end, std::string& text)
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
            text.assign(at, p + 1);
            at = p + 1;
            return Token::String;
        }
    }
    return Token::RanOut;
}

Token ReadHexString(const char*& at, const char* end, std::string& text)
{
    const char* p = at + 1;
    for (; p != end; ++p)
    {
        if (*p == '>')
        {
            text.assign(at, p + 1);
            at = p + 1;
            return Token::String;
        }
        if (HexValue(*p) < 0 && !IsSpace(*p))
            return Token::Bad;
    }
    return Token::RanOut;
}

// The next token after white space and comments; `at` moves past it when
// it is whole.
Token NextToken(const char*& at, const char* end, long long& value, std::string& text)
{
    if (!SkipPdfSpace(at, end))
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
    text.assign(at, p);
    at = p;
    return Token::Keyword;
}

PdfParse Failed(Token token)
{
    return token == Token::RanOut ? PdfParse::NeedMore : PdfParse::Malformed;
}

PdfParse ParseValue(const char*& at, const char* end, PdfObject& object, int depth, bool compact)
{
    if (depth > kPdfMaxNesting)
        return PdfParse::Malformed;
    const Token token = NextToken(at, end, object.number, object.text);
    switch (token)
    {
    case Token::Integer:
    {
        object.kind = PdfObject::Kind::Integer;
        // "number generation R" is a reference.
        const char* p = at;
        long long generation = 0;
        long long ignored = 0;
        std::string word;
        const Token second = NextToken(p, end, generation, word);
        if (second == Token::RanOut)
            return PdfParse::NeedMore;
        if (second != Token::Integer)
            return PdfParse::Parsed;
        const Token third = NextToken(p, end, ignored, word);
        if (third == Token::RanOut)
            return PdfParse::NeedMore;
        if (third != Token::Keyword || word != "R")
            return PdfParse::Parsed;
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
        if (object.text == "true" || object.text == "false")
        {
            object.kind = PdfObject::Kind::Boolean;
            object.number = object.text == "true";
            object.text.clear();
            return PdfParse::Parsed;
        }
        if (object.text == "null")
        {
            object.kind = PdfObject::Kind::Null;
            object.text.clear();
            return PdfParse::Parsed;
        }
        return PdfParse::Malformed;
    case Token::ArrayOpen:
    {
        object.kind = PdfObject::Kind::Array;
        PdfObject item;
        for (;;)
        {
            if (!SkipPdfSpace(at, end))
                return PdfParse::NeedMore;
            if (*at == ']')
            {
                ++at;
                return PdfParse::Parsed;
            }
            item = PdfObject();
            const PdfParse parsed = ParseValue(at, end, item, depth + 1, compact);
            if (parsed != PdfParse::Parsed)
                return parsed;
            constexpr long long kMax = std::numeric_limits<std::uint32_t>::max();
            if (compact && object.items.empty() && item.Is(PdfObject::Kind::Reference) &&
                item.number <= kMax && item.generation <= kMax)
            {
                object.references.push_back({static_cast<std::uint32_t>(item.number),
                                             static_cast<std::uint32_t>(item.generation)});
                continue;
            }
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
        // Keys seen, looked up in a set once there are more than a few: a
        // dictionary of tens of thousands of keys must not cost a look
        // through all the others for each.
        constexpr std::size_t kFewKeys = 16;
        std::unordered_set<std::string> seen;
        for (;;)
        {
            long long ignored = 0;
            std::string key;
            const Token keyToken = NextToken(at, end, ignored, key);
            if (keyToken == Token::DictionaryClose)
                return PdfParse::Parsed;
            if (keyToken != Token::Name)
                return Failed(keyToken);
            if (object.keys.size() < kFewKeys)
            {
                if (object.Find(key.c_str()) != nullptr)
                    return PdfParse::Malformed;
            }
            else
            {
                if (seen.empty())
                    seen.insert(object.keys.begin(), object.keys.end());
                if (!seen.insert(key).second)
                    return PdfParse::Malformed;
            }
            object.keys.push_back(std::move(key));
            object.items.emplace_back();
            const PdfParse value = ParseValue(at, end, object.items.back(), depth + 1, compact);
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

PdfParse ParsePdfObject(const char*& at, const char* end, PdfObject& object, bool compactReferences)
{
    object = PdfObject();
    const char* p = at;
    const PdfParse result = ParseValue(p, end, object, 0, compactReferences);
    if (result == PdfParse::Parsed)
        at = p;
    return result;
}

PdfParse ReadPdfInteger(const char*& at, const char* end, long long& value)
{
    const char* p = at;
    std::string text;
    const Token token = NextToken(p, end, value, text);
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
    const Token token = NextToken(p, end, ignored, text);
    if (token != Token::Keyword)
        return Failed(token);
    if (text != word)
        return PdfParse::Malformed;
    at = p;
    return PdfParse::Parsed;
}
