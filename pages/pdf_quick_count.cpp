// The exact PDF count of plain files, with the cross-reference tables looked
// up where they stand instead of parsed whole by qpdf.
#include "pages/pdf_quick_count.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include "pages/pdf_page_tree.h"

namespace
{
constexpr std::size_t kTrailerWindow = 1054;
constexpr std::size_t kEntrySize = 20;
// Sections of a file's update chain read before the file is left to qpdf.
constexpr int kMaxSections = 64;
// Table entries read at once when counting those in use.
constexpr std::size_t kEntriesPerRead = 4096;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// Whether `dictionary` has `key`. qpdf's hasKey() resolves a reference to
// see whether it is null, and nothing resolves in our scratch document.
bool Present(QPDFObjectHandle dictionary, const char* key)
{
    QPDFObjectHandle value = dictionary.getKey(key);
    return value.isIndirect() || !value.isNull();
}

// One subsection of a cross-reference table: `count` entries from object
// `first` on, the first of them at `entries` in the file.
struct Subsection
{
    long long first;
    long long count;
    qpdf_offset_t entries;
};

class QuickReader
{
public:
    QuickReader(InputSource& source, const std::shared_ptr<InputSource>& shared,
                qpdf_offset_t length)
        : m_source(source), m_shared(shared), m_length(length)
    {
        std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
        logger->setInfo(logger->discard());
        logger->setWarn(logger->discard());
        logger->setError(logger->discard());
        m_scratch.setLogger(logger);
        m_scratch.setSuppressWarnings(true);
        m_scratch.emptyPDF();
    }

    bool Count(std::uint32_t& pages)
    {
        QPDFObjectHandle trailer;
        if (!ReadSections(trailer))
            return false;
        QPDFObjectHandle rootRef = trailer.getKey("/Root");
        if (!rootRef.isIndirect())
            return false;
        QPDFObjectHandle catalog = Resolve(rootRef);
        if (!catalog.isDictionary())
            return false;
        QPDFObjectHandle pagesRef = catalog.getKey("/Pages");
        if (!pagesRef.isIndirect())
            return false;
        QPDFObjectHandle root = Resolve(pagesRef);
        std::size_t objects = 0;
        return root.isDictionary() && CountObjectsInUse(objects) &&
               RootCountHolds(
                   root, pagesRef.getObjGen(), objects,
                   [this](QPDFObjectHandle kid) { return Resolve(kid); }, pages) &&
               !m_failed;
    }

private:
    // Reads the chain of tables from the file's startxref on, newest first;
    // `trailer` receives the newest trailer.
    bool ReadSections(QPDFObjectHandle& trailer)
    {
        qpdf_offset_t offset = StartXref();
        std::set<qpdf_offset_t> seen;
        for (int n = 0; offset > 0; ++n)
        {
            if (n == kMaxSections || offset >= m_length || !seen.insert(offset).second)
                return false;
            QPDFObjectHandle sectionTrailer;
            if (!ReadTable(offset, sectionTrailer))
                return false;
            if (n == 0)
                trailer = sectionTrailer;
            if (Present(sectionTrailer, "/Encrypt") || Present(sectionTrailer, "/XRefStm"))
                return false;
            QPDFObjectHandle prev = sectionTrailer.getKey("/Prev");
            if (prev.isNull())
                break;
            if (!prev.isInteger())
                return false;
            offset = static_cast<qpdf_offset_t>(prev.getIntValue());
        }
        return trailer.isDictionary();
    }

    qpdf_offset_t StartXref()
    {
        char tail[kTrailerWindow];
        const qpdf_offset_t start = m_length > static_cast<qpdf_offset_t>(sizeof tail)
                                        ? m_length - static_cast<qpdf_offset_t>(sizeof tail)
                                        : 0;
        m_source.seek(start, SEEK_SET);
        const std::size_t got = m_source.read(tail, sizeof tail);
        for (std::size_t i = got >= 9 ? got - 9 + 1 : 0; i-- > 0;)
        {
            if (std::memcmp(tail + i, "startxref", 9) != 0)
                continue;
            std::size_t at = i + 9;
            while (at < got && IsSpace(tail[at]))
                ++at;
            qpdf_offset_t offset = 0;
            const std::size_t digits = at;
            for (; at < got && IsDigit(tail[at]) && offset < m_length; ++at)
                offset = offset * 10 + (tail[at] - '0');
            return at > digits ? offset : -1;
        }
        return -1;
    }

    // Reads the subsection headers of the table at `offset` (each entry is
    // passed over, not read) and the trailer after them.
    bool ReadTable(qpdf_offset_t offset, QPDFObjectHandle& trailer)
    {
        m_shared->seek(offset, SEEK_SET);
        QPDFTokenizer tokenizer;
        if (!tokenizer.readToken(m_shared, "xref", true).isWord("xref"))
            return false;
        for (;;)
        {
            QPDFTokenizer::Token token = tokenizer.readToken(m_shared, "xref", true);
            if (token.isWord("trailer"))
                break;
            if (!token.isInteger())
                return false;
            QPDFTokenizer::Token count = tokenizer.readToken(m_shared, "xref", true);
            if (!count.isInteger())
                return false;
            const long long first = QUtil::string_to_ll(token.getValue().c_str());
            const long long n = QUtil::string_to_ll(count.getValue().c_str());
            // The entries start after the end of the count's line.
            char eol[2];
            qpdf_offset_t at = m_shared->tell();
            if (m_shared->read(eol, 2) < 1)
                return false;
            if (eol[0] == '\r' && eol[1] == '\n')
                at += 2;
            else if (eol[0] == '\n' || eol[0] == '\r' || eol[0] == ' ')
                at += eol[0] == ' ' && eol[1] == '\n' ? 2 : 1;
            else
                return false;
            if (first < 0 || n < 0 || n > (m_length - at) / static_cast<qpdf_offset_t>(kEntrySize))
                return false;
            m_subsections.push_back({first, n, at});
            m_shared->seek(at + n * static_cast<qpdf_offset_t>(kEntrySize), SEEK_SET);
        }
        bool empty = false;
        trailer =
            QPDFObjectHandle::parse(m_shared, "trailer", tokenizer, empty, nullptr, &m_scratch);
        return trailer.isDictionary();
    }

    // The 20-byte entry of object `number` in the newest section that lists
    // it: its offset when in use, -1 when free, missing or malformed.
    qpdf_offset_t Lookup(int number, int generation)
    {
        for (const Subsection& sub : m_subsections)
        {
            if (number < sub.first || number >= sub.first + sub.count)
                continue;
            char entry[kEntrySize];
            m_source.seek(sub.entries +
                              (number - sub.first) * static_cast<qpdf_offset_t>(kEntrySize),
                          SEEK_SET);
            if (m_source.read(entry, sizeof entry) != sizeof entry || entry[10] != ' ' ||
                entry[16] != ' ' || entry[17] != 'n' || !IsSpace(entry[18]) || !IsSpace(entry[19]))
                return -1;
            qpdf_offset_t offset = 0;
            long entryGeneration = 0;
            for (int i = 0; i < 10; ++i)
            {
                if (!IsDigit(entry[i]))
                    return -1;
                offset = offset * 10 + (entry[i] - '0');
            }
            for (int i = 11; i < 16; ++i)
            {
                if (!IsDigit(entry[i]))
                    return -1;
                entryGeneration = entryGeneration * 10 + (entry[i] - '0');
            }
            return entryGeneration == generation && offset < m_length ? offset : -1;
        }
        return -1;
    }

    // The object `ref` names, read where its entry says; null (and the
    // reading failed) when it is not there as "n g obj".
    QPDFObjectHandle Resolve(QPDFObjectHandle ref)
    {
        if (!ref.isIndirect())
            return ref;
        const QPDFObjGen id = ref.getObjGen();
        const qpdf_offset_t offset = Lookup(id.getObj(), id.getGen());
        if (offset < 0)
            return Fail();
        m_shared->seek(offset, SEEK_SET);
        QPDFTokenizer tokenizer;
        QPDFTokenizer::Token number = tokenizer.readToken(m_shared, "object", true);
        QPDFTokenizer::Token generation = tokenizer.readToken(m_shared, "object", true);
        if (!number.isInteger() || !generation.isInteger() ||
            !tokenizer.readToken(m_shared, "object", true).isWord("obj") ||
            QUtil::string_to_ll(number.getValue().c_str()) != id.getObj() ||
            QUtil::string_to_ll(generation.getValue().c_str()) != id.getGen())
            return Fail();
        bool empty = false;
        QPDFObjectHandle object =
            QPDFObjectHandle::parse(m_shared, "object", tokenizer, empty, nullptr, &m_scratch);
        return object.isDictionary() ? object : Fail();
    }

    QPDFObjectHandle Fail()
    {
        m_failed = true;
        return QPDFObjectHandle::newNull();
    }

    // The entries in use ("n") of every table of the chain, read in runs.
    bool CountObjectsInUse(std::size_t& objects)
    {
        std::vector<char> entries(kEntriesPerRead * kEntrySize);
        for (const Subsection& sub : m_subsections)
        {
            for (long long done = 0; done < sub.count;)
            {
                const auto n = static_cast<std::size_t>(
                    std::min<long long>(sub.count - done, static_cast<long long>(kEntriesPerRead)));
                m_source.seek(sub.entries + done * static_cast<qpdf_offset_t>(kEntrySize),
                              SEEK_SET);
                if (m_source.read(entries.data(), n * kEntrySize) != n * kEntrySize)
                    return false;
                for (std::size_t i = 0; i < n; ++i)
                    objects += entries[i * kEntrySize + 17] == 'n';
                done += static_cast<long long>(n);
            }
        }
        return true;
    }

    InputSource& m_source;
    const std::shared_ptr<InputSource>& m_shared;
    qpdf_offset_t m_length;
    QPDF m_scratch; // holds what the parsed objects refer to; nothing is resolved
    std::vector<Subsection> m_subsections; // newest section first
    bool m_failed = false;
};
} // namespace

bool QuickCountPdfPages(InputSource& source, const std::shared_ptr<InputSource>& shared,
                        qpdf_offset_t length, std::uint32_t& pages)
{
    try
    {
        QuickReader reader(source, shared, length);
        return reader.Count(pages);
    }
    catch (const std::exception&)
    {
        return false; // qpdf's parser found fault: qpdf reads the file whole
    }
}
