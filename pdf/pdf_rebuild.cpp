// A cross-reference section rebuilt from the objects of a damaged PDF.
#include "pdf/pdf_rebuild.h"

#include "pdf/pdf_quick_count.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace
{
// What is read at a line start to see whether an object begins there.
constexpr std::size_t kLinePeek = 64;
// What is read after "obj" to find the dictionary's /Type and /Length and
// the "stream" or "endobj" after it. A longer dictionary is passed over
// line by line.
constexpr std::size_t kObjectPeek = 4096;
constexpr std::size_t kFirstPeek = 256;
// Object numbers and generations beyond these are no one's.
constexpr long kMaxObjectNumber = 99999999;
constexpr long kMaxGeneration = 65535;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c)
{
    return IsSpace(c) || std::strchr("()<>[]{}/%", c) != nullptr;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits at `at` (at most 9) into `value`.
bool ReadNumber(const char* begin, const char* end, const char*& at, long& value)
{
    const char* const first = at;
    value = 0;
    while (at != end && IsDigit(*at) && at - first < 9)
        value = value * 10 + (*at++ - '0');
    return at != first && (at == end || !IsDigit(*at)) && begin <= first;
}

void SkipSpaces(const char*& at, const char* end)
{
    while (at != end && IsSpace(*at))
        ++at;
}

// Whether `word` stands at `at` as a keyword of its own.
bool KeywordAt(const char* at, const char* end, const char* word)
{
    const std::size_t n = std::strlen(word);
    return static_cast<std::size_t>(end - at) >= n && std::memcmp(at, word, n) == 0 &&
           (static_cast<std::size_t>(end - at) == n || IsDelimiter(at[n]));
}

// The first place in [begin, end) where `word` stands as a keyword, or end.
const char* FindKeyword(const char* begin, const char* end, const char* word)
{
    const std::size_t n = std::strlen(word);
    for (const char* p = begin; static_cast<std::size_t>(end - p) >= n; ++p)
        if (std::memcmp(p, word, n) == 0 && (p == begin || IsDelimiter(p[-1])) &&
            KeywordAt(p, end, word))
            return p;
    return end;
}

// Whether the name `name` (with its slash) stands in [begin, end), followed
// by a delimiter.
const char* FindName(const char* begin, const char* end, const char* name)
{
    const std::size_t n = std::strlen(name);
    for (const char* p = begin; static_cast<std::size_t>(end - p) >= n; ++p)
        if (std::memcmp(p, name, n) == 0 &&
            (static_cast<std::size_t>(end - p) == n || IsDelimiter(p[n])))
            return p;
    return end;
}

// Whether the dictionary text says /Type /`type`.
bool HasType(const char* begin, const char* end, const char* type)
{
    for (const char* p = FindName(begin, end, "/Type"); p != end; p = FindName(p + 1, end, "/Type"))
    {
        const char* at = p + 5;
        SkipSpaces(at, end);
        if (FindName(at, end, type) == at)
            return true;
    }
    return false;
}

// A /Length that is a number, not a reference.
bool DirectLength(const char* begin, const char* end, long& length)
{
    const char* p = FindName(begin, end, "/Length");
    if (p == end)
        return false;
    const char* at = p + 7;
    SkipSpaces(at, end);
    if (!ReadNumber(begin, end, at, length))
        return false;
    const char* after = at;
    SkipSpaces(after, end);
    long generation = 0;
    if (ReadNumber(begin, end, after, generation))
    {
        SkipSpaces(after, end);
        if (after != end && *after == 'R')
            return false;
    }
    return true;
}

struct Found
{
    std::map<long, std::pair<qpdf_offset_t, long>> objects; // number -> offset, generation
    qpdf_offset_t trailer = -1;                             // just after the last "trailer"
    qpdf_offset_t xrefStream = -1; // the last cross-reference stream object
    long catalog = -1;             // the last catalogue's number
    long catalogGeneration = 0;
};

// Looks at the object whose "obj" ends at `objEnd`: notes its type and
// returns where the scan goes on (after its "endstream" or "endobj"), or -1
// to go on at the next line.
qpdf_offset_t PassObject(InputSource& source, qpdf_offset_t objEnd, qpdf_offset_t length,
                         long number, long generation, qpdf_offset_t start, Found& found)
{
    // The object ends before the next one starts: looking no further than
    // the next "obj" keeps a file of nothing but object headers from
    // costing a full peek per line. A short peek does for most objects.
    char peek[kObjectPeek];
    const char* end = peek;
    const char* stream = peek;
    const char* endobj = peek;
    for (std::size_t size : {kFirstPeek, kObjectPeek})
    {
        source.seek(objEnd, SEEK_SET);
        const std::size_t got = source.read(peek, size);
        end = FindKeyword(peek, peek + got, "obj");
        stream = FindKeyword(peek, end, "stream");
        endobj = FindKeyword(peek, end, "endobj");
        if (end != peek + got || stream != end || endobj != end || got < size)
            break;
    }
    const char* const dictionaryEnd = stream < endobj ? stream : endobj;
    if (HasType(peek, dictionaryEnd, "/XRef"))
        found.xrefStream = start;
    if (HasType(peek, dictionaryEnd, "/Catalog"))
    {
        found.catalog = number;
        found.catalogGeneration = generation;
    }
    if (endobj < stream)
        return objEnd + (endobj - peek) + 6;
    long streamLength = 0;
    if (stream == end || !DirectLength(peek, stream, streamLength))
        return -1;
    qpdf_offset_t data = objEnd + (stream - peek) + 6;
    const char* at = stream + 6;
    if (at != end && *at == '\r')
        ++at, ++data;
    if (at != end && *at == '\n')
        ++data;
    const qpdf_offset_t after = data + streamLength;
    if (after < data || after >= length)
        return -1;
    char tail[32];
    source.seek(after, SEEK_SET);
    const std::size_t tailGot = source.read(tail, sizeof tail);
    const char* p = tail;
    SkipSpaces(p, tail + tailGot);
    if (!KeywordAt(p, tail + tailGot, "endstream"))
        return -1;
    return after + (p - tail) + 9;
}

Found Scan(InputSource& source, qpdf_offset_t length)
{
    Found found;
    qpdf_offset_t at = 0;
    while (at < length)
    {
        char line[kLinePeek];
        source.seek(at, SEEK_SET);
        const std::size_t got = source.read(line, sizeof line);
        const char* const end = line + got;
        const char* p = line;
        SkipSpaces(p, end);
        const qpdf_offset_t start = at + (p - line);
        long number = 0;
        long generation = 0;
        qpdf_offset_t next = -1;
        if (ReadNumber(line, end, p, number))
        {
            SkipSpaces(p, end);
            if (ReadNumber(line, end, p, generation))
            {
                SkipSpaces(p, end);
                if (KeywordAt(p, end, "obj") && number > 0 && number <= kMaxObjectNumber &&
                    generation <= kMaxGeneration)
                {
                    found.objects[number] = {start, generation};
                    next = PassObject(source, at + (p - line) + 3, length, number, generation,
                                      start, found);
                }
            }
        }
        else if (KeywordAt(p, end, "trailer"))
        {
            found.trailer = at + (p - line) + 7;
        }
        if (next > at)
        {
            at = next;
            continue;
        }
        source.seek(at, SEEK_SET);
        source.findAndSkipNextEOL();
        const qpdf_offset_t following = source.tell();
        if (following <= at)
            break;
        at = following;
    }
    return found;
}

// The dictionary at `offset` (a trailer's, or a stream object's when
// `object` is true), read by qpdf's parser; null when there is none.
QPDFObjectHandle ReadDictionary(const std::shared_ptr<InputSource>& shared, QPDF& scratch,
                                qpdf_offset_t offset, bool object)
{
    shared->seek(offset, SEEK_SET);
    QPDFTokenizer tokenizer;
    if (object && !(tokenizer.readToken(shared, "rebuild", true).isInteger() &&
                    tokenizer.readToken(shared, "rebuild", true).isInteger() &&
                    tokenizer.readToken(shared, "rebuild", true).isWord("obj")))
        return QPDFObjectHandle::newNull();
    bool empty = false;
    QPDFObjectHandle dictionary =
        QPDFObjectHandle::parse(shared, "rebuild", tokenizer, empty, nullptr, &scratch);
    return dictionary.isDictionary() ? dictionary : QPDFObjectHandle::newNull();
}

// Whether `dictionary` has `key`. qpdf's hasKey() resolves a reference to
// see whether it is null, and nothing resolves in our scratch document.
bool Present(QPDFObjectHandle dictionary, const char* key)
{
    QPDFObjectHandle value = dictionary.getKey(key);
    return value.isIndirect() || !value.isNull();
}

std::string Entry(qpdf_offset_t offset, long generation)
{
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010lld %05ld n \n", static_cast<long long>(offset),
                  generation);
    return entry;
}
} // namespace

Rebuild RebuildCrossReference(InputSource& source, const std::shared_ptr<InputSource>& shared,
                              qpdf_offset_t length, std::string& section)
{
    const Found found = Scan(source, length);
    if (found.objects.empty())
        return Rebuild::NothingFound;

    QPDF scratch; // holds what the dictionaries refer to; nothing is resolved
    SilenceQpdf(scratch);
    scratch.emptyPDF();
    QPDFObjectHandle keys = QPDFObjectHandle::newNull();
    if (found.trailer >= 0)
        keys = ReadDictionary(shared, scratch, found.trailer, false);
    if (!keys.isDictionary() && found.xrefStream >= 0)
        keys = ReadDictionary(shared, scratch, found.xrefStream, true);

    std::string root;
    std::string trailer;
    if (keys.isDictionary())
    {
        if (Present(keys, "/Encrypt"))
            return Rebuild::LeftToQpdf;
        if (keys.getKey("/Root").isIndirect())
            root = keys.getKey("/Root").unparse();
        for (const char* key : {"/Info", "/ID"})
            if (Present(keys, key))
                trailer += std::string(" ") + key + " " + keys.getKey(key).unparse();
    }
    if (root.empty() && found.catalog > 0)
        root = std::to_string(found.catalog) + " " + std::to_string(found.catalogGeneration) + " R";
    if (root.empty())
        return found.trailer >= 0 ? Rebuild::LeftToQpdf : Rebuild::NothingFound;
    if (found.xrefStream >= 0)
        trailer += " /XRefStm " + std::to_string(found.xrefStream);

    // One subsection per run of consecutive numbers.
    const long last = found.objects.rbegin()->first;
    section = "\nxref\n0 1\n0000000000 65535 f \n";
    for (auto run = found.objects.begin(); run != found.objects.end();)
    {
        auto end = run;
        long count = 0;
        while (end != found.objects.end() && end->first == run->first + count)
            ++end, ++count;
        section += std::to_string(run->first) + " " + std::to_string(count) + "\n";
        for (; run != end; ++run)
            section += Entry(run->second.first, run->second.second);
    }
    section += "trailer\n<< /Size " + std::to_string(last + 1) + " /Root " + root + trailer +
               " >>\nstartxref\n" + std::to_string(length + 1) + "\n%%EOF\n";
    return Rebuild::Rebuilt;
}
