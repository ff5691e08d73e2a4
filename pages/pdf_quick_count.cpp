// The exact PDF count of plain files, with the cross-reference tables looked
// up where they stand instead of parsed whole by qpdf.
#include "pages/pdf_quick_count.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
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
// Stream data read whole: a cross-reference or object stream larger than
// this is left to qpdf (and the decode budget).
constexpr long long kMaxStreamBytes = 16 << 20;
constexpr long long kMaxObject = 99999999;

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

// One subsection of a cross-reference section: `count` entries from object
// `first` on. In a table, the first entry is at file offset `entries`; in a
// cross-reference stream (`stream` >= 0), it is row `entries` of that
// stream's decoded data.
struct Subsection
{
    long long first;
    long long count;
    qpdf_offset_t entries;
    int stream;
};

// A cross-reference stream, decoded: rows of three big-endian fields.
struct XrefRows
{
    std::string data;
    int widths[3];
    std::size_t rowSize;
};

// Where an object is: in the file at `offset` (type 1), or in object stream
// `offset` at `index` (type 2); type 0 when free, missing or malformed.
struct Entry
{
    int type = 0;
    qpdf_offset_t offset = 0;
    long long index = 0;
};

// A decoded object stream: its data, and where each object of it starts.
struct ObjectStream
{
    std::shared_ptr<InputSource> data;
    std::map<long long, qpdf_offset_t> starts; // object number -> offset in data
};

class QuickReader
{
public:
    QuickReader(InputSource& source, const std::shared_ptr<InputSource>& shared,
                qpdf_offset_t length, QPDF& scratch)
        : m_source(source), m_shared(shared), m_length(length), m_scratch(scratch)
    {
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
            if (!ReadTable(offset, sectionTrailer) && !ReadXrefStream(offset, sectionTrailer))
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

    qpdf_offset_t StartXref() { return FindStartXref(m_source, m_length); }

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
            m_subsections.push_back({first, n, at, -1});
            m_shared->seek(at + n * static_cast<qpdf_offset_t>(kEntrySize), SEEK_SET);
        }
        bool empty = false;
        trailer =
            QPDFObjectHandle::parse(m_shared, "trailer", tokenizer, empty, nullptr, &m_scratch);
        return trailer.isDictionary();
    }

    // Reads the cross-reference stream object at `offset`; `trailer`
    // receives its dictionary, which stands for the trailer.
    bool ReadXrefStream(qpdf_offset_t offset, QPDFObjectHandle& trailer)
    {
        std::string data;
        if (!ReadStreamObject(offset, -1, trailer, data) || !HasName(trailer, "/Type", "/XRef"))
            return false;
        QPDFObjectHandle w = trailer.getKey("/W");
        if (!w.isArray() || w.getArrayNItems() != 3)
            return false;
        XrefRows rows;
        rows.rowSize = 0;
        for (int i = 0; i < 3; ++i)
        {
            QPDFObjectHandle width = w.getArrayItem(i);
            if (!width.isInteger() || width.getIntValue() < 0 || width.getIntValue() > 8)
                return false;
            rows.widths[i] = static_cast<int>(width.getIntValue());
            rows.rowSize += static_cast<std::size_t>(rows.widths[i]);
        }
        if (rows.rowSize == 0)
            return false;
        std::vector<long long> index;
        QPDFObjectHandle indexArray = trailer.getKey("/Index");
        QPDFObjectHandle size = trailer.getKey("/Size");
        if (indexArray.isArray())
        {
            for (int i = 0; i < indexArray.getArrayNItems(); ++i)
            {
                QPDFObjectHandle item = indexArray.getArrayItem(i);
                if (!item.isInteger() || item.getIntValue() < 0)
                    return false;
                index.push_back(item.getIntValue());
            }
        }
        else if (size.isInteger() && indexArray.isNull() && !indexArray.isIndirect())
        {
            index = {0, size.getIntValue()};
        }
        if (index.empty() || index.size() % 2 != 0)
            return false;
        const auto stream = static_cast<int>(m_streams.size());
        long long row = 0;
        for (std::size_t i = 0; i < index.size(); i += 2)
        {
            m_subsections.push_back({index[i], index[i + 1], row, stream});
            row += index[i + 1];
        }
        if (static_cast<unsigned long long>(row) > data.size() / rows.rowSize)
            return false; // fewer rows than the index lists
        rows.data = std::move(data);
        m_streams.push_back(std::move(rows));
        return true;
    }

    // Reads the stream object at `offset` (object `number`, any when -1):
    // its dictionary and its data, decoded. Only a direct /Length, and
    // direct filters, are followed.
    bool ReadStreamObject(qpdf_offset_t offset, long long number, QPDFObjectHandle& dictionary,
                          std::string& decoded)
    {
        m_shared->seek(offset, SEEK_SET);
        QPDFTokenizer tokenizer;
        QPDFTokenizer::Token objectNumber = tokenizer.readToken(m_shared, "stream", true);
        if (!objectNumber.isInteger() ||
            !tokenizer.readToken(m_shared, "stream", true).isInteger() ||
            !tokenizer.readToken(m_shared, "stream", true).isWord("obj") ||
            (number >= 0 && QUtil::string_to_ll(objectNumber.getValue().c_str()) != number))
            return false;
        bool empty = false;
        dictionary =
            QPDFObjectHandle::parse(m_shared, "stream", tokenizer, empty, nullptr, &m_scratch);
        if (!dictionary.isDictionary() ||
            !tokenizer.readToken(m_shared, "stream", true).isWord("stream"))
            return false;
        char eol[2];
        qpdf_offset_t data = m_shared->tell();
        if (m_shared->read(eol, 2) < 1)
            return false;
        data += eol[0] == '\r' && eol[1] == '\n' ? 2 : eol[0] == '\n' ? 1 : 0;
        QPDFObjectHandle length = dictionary.getKey("/Length");
        if (!length.isInteger() || length.getIntValue() < 0 ||
            length.getIntValue() > kMaxStreamBytes || length.getIntValue() > m_length - data)
            return false;
        std::string raw(static_cast<std::size_t>(length.getIntValue()), '\0');
        m_shared->seek(data, SEEK_SET);
        if (m_shared->read(raw.data(), raw.size()) != raw.size())
            return false;
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&m_scratch, raw);
        for (const char* key : {"/Filter", "/DecodeParms"})
        {
            QPDFObjectHandle value = dictionary.getKey(key);
            if (value.isIndirect())
                return false;
            if (!value.isNull())
                stream.getDict().replaceKey(key, value);
        }
        // The scratch document outlives this file: it must not keep the data.
        struct Drop
        {
            QPDF& scratch;
            QPDFObjGen id;
            ~Drop() { scratch.replaceObject(id, QPDFObjectHandle::newNull()); }
        } drop{m_scratch, stream.getObjGen()};
        const std::shared_ptr<Buffer> bytes = stream.getStreamData(qpdf_dl_specialized);
        decoded.assign(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
        return true;
    }

    static bool HasName(QPDFObjectHandle dictionary, const char* key, const char* name)
    {
        QPDFObjectHandle value = dictionary.getKey(key);
        return !value.isIndirect() && value.isName() && value.getName() == name;
    }

    // A big-endian field of `width` bytes at `at`.
    static unsigned long long Field(const std::string& data, std::size_t at, int width)
    {
        unsigned long long value = 0;
        for (int i = 0; i < width; ++i)
            value = value << 8 | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
        return value;
    }

    // Where object `number` of `generation` is, by the newest section that
    // lists it.
    Entry Lookup(long long number, long long generation)
    {
        for (const Subsection& sub : m_subsections)
        {
            if (number < sub.first || number >= sub.first + sub.count)
                continue;
            return sub.stream < 0 ? TableEntry(sub, number, generation)
                                  : StreamEntry(sub, number, generation);
        }
        return {};
    }

    Entry TableEntry(const Subsection& sub, long long number, long long generation)
    {
        char entry[kEntrySize];
        m_source.seek(sub.entries + (number - sub.first) * static_cast<qpdf_offset_t>(kEntrySize),
                      SEEK_SET);
        if (m_source.read(entry, sizeof entry) != sizeof entry || entry[10] != ' ' ||
            entry[16] != ' ' || entry[17] != 'n' || !IsSpace(entry[18]) || !IsSpace(entry[19]))
            return {};
        Entry found;
        long long entryGeneration = 0;
        for (int i = 0; i < 10; ++i)
        {
            if (!IsDigit(entry[i]))
                return {};
            found.offset = found.offset * 10 + (entry[i] - '0');
        }
        for (int i = 11; i < 16; ++i)
        {
            if (!IsDigit(entry[i]))
                return {};
            entryGeneration = entryGeneration * 10 + (entry[i] - '0');
        }
        if (entryGeneration != generation || found.offset >= m_length)
            return {};
        found.type = 1;
        return found;
    }

    Entry StreamEntry(const Subsection& sub, long long number, long long generation)
    {
        const XrefRows& rows = m_streams[static_cast<std::size_t>(sub.stream)];
        const std::size_t at =
            static_cast<std::size_t>(sub.entries + (number - sub.first)) * rows.rowSize;
        const unsigned long long type =
            rows.widths[0] == 0 ? 1 : Field(rows.data, at, rows.widths[0]);
        const unsigned long long second = Field(rows.data, at + rows.widths[0], rows.widths[1]);
        const unsigned long long third =
            Field(rows.data, at + rows.widths[0] + rows.widths[1], rows.widths[2]);
        Entry found;
        if (type == 1 && third == static_cast<unsigned long long>(generation) &&
            second < static_cast<unsigned long long>(m_length))
        {
            found.type = 1;
            found.offset = static_cast<qpdf_offset_t>(second);
        }
        else if (type == 2 && generation == 0 &&
                 second <= static_cast<unsigned long long>(kMaxObject))
        {
            found.type = 2;
            found.offset = static_cast<qpdf_offset_t>(second);
            found.index = static_cast<long long>(third);
        }
        return found;
    }

    // The object `ref` names, read where its entry says; null (and the
    // reading failed) when it is not there.
    QPDFObjectHandle Resolve(QPDFObjectHandle ref)
    {
        if (!ref.isIndirect())
            return ref;
        const QPDFObjGen id = ref.getObjGen();
        const Entry entry = Lookup(id.getObj(), id.getGen());
        if (entry.type == 2)
            return ResolveCompressed(id.getObj(), entry.offset);
        if (entry.type != 1)
            return Fail();
        m_shared->seek(entry.offset, SEEK_SET);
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

    // Object `number`, held by object stream `stream`.
    QPDFObjectHandle ResolveCompressed(long long number, long long stream)
    {
        auto held = m_objectStreams.find(stream);
        if (held == m_objectStreams.end())
        {
            ObjectStream loaded;
            if (!LoadObjectStream(stream, loaded))
                return Fail();
            held = m_objectStreams.emplace(stream, std::move(loaded)).first;
        }
        const auto start = held->second.starts.find(number);
        if (start == held->second.starts.end())
            return Fail();
        held->second.data->seek(start->second, SEEK_SET);
        QPDFTokenizer tokenizer;
        bool empty = false;
        QPDFObjectHandle object = QPDFObjectHandle::parse(held->second.data, "object", tokenizer,
                                                          empty, nullptr, &m_scratch);
        return object.isDictionary() ? object : Fail();
    }

    bool LoadObjectStream(long long stream, ObjectStream& loaded)
    {
        const Entry entry = Lookup(stream, 0);
        QPDFObjectHandle dictionary;
        std::string data;
        if (entry.type != 1 || !ReadStreamObject(entry.offset, stream, dictionary, data) ||
            !HasName(dictionary, "/Type", "/ObjStm"))
            return false;
        QPDFObjectHandle n = dictionary.getKey("/N");
        QPDFObjectHandle first = dictionary.getKey("/First");
        if (!n.isInteger() || !first.isInteger() || n.getIntValue() < 0 ||
            first.getIntValue() < 0 || static_cast<std::size_t>(first.getIntValue()) > data.size())
            return false;
        const qpdf_offset_t dataSize = static_cast<qpdf_offset_t>(data.size());
        loaded.data = std::make_shared<BufferInputSource>("object stream", data);
        QPDFTokenizer tokenizer;
        for (long long i = 0; i < n.getIntValue(); ++i)
        {
            QPDFTokenizer::Token object = tokenizer.readToken(loaded.data, "object stream", true);
            QPDFTokenizer::Token offset = tokenizer.readToken(loaded.data, "object stream", true);
            if (!object.isInteger() || !offset.isInteger())
                return false;
            const qpdf_offset_t at =
                first.getIntValue() + QUtil::string_to_ll(offset.getValue().c_str());
            if (at < first.getIntValue() || at >= dataSize)
                return false;
            loaded.starts.emplace(QUtil::string_to_ll(object.getValue().c_str()), at);
        }
        return true;
    }

    QPDFObjectHandle Fail()
    {
        m_failed = true;
        return QPDFObjectHandle::newNull();
    }

    // The entries in use of every section of the chain: "n" in a table,
    // types 1 and 2 in a stream.
    bool CountObjectsInUse(std::size_t& objects)
    {
        std::vector<char> entries(kEntriesPerRead * kEntrySize);
        for (const Subsection& sub : m_subsections)
        {
            if (sub.stream >= 0)
            {
                const XrefRows& rows = m_streams[static_cast<std::size_t>(sub.stream)];
                for (long long row = sub.entries; row < sub.entries + sub.count; ++row)
                {
                    const std::size_t at = static_cast<std::size_t>(row) * rows.rowSize;
                    const unsigned long long type =
                        rows.widths[0] == 0 ? 1 : Field(rows.data, at, rows.widths[0]);
                    objects += type == 1 || type == 2;
                }
                continue;
            }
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
    QPDF& m_scratch; // holds what the parsed objects refer to; nothing is resolved
    std::vector<Subsection> m_subsections; // newest section first
    std::vector<XrefRows> m_streams;
    std::map<long long, ObjectStream> m_objectStreams;
    bool m_failed = false;
};
// The document that holds what the parsed objects refer to, made anew now
// and then. Setting one up costs more than a quick count, and nothing in it
// is resolved, so files can share it: a reference to object 5 stands for
// object 5 of whatever file is being read. Idle ones wait in a pool for the
// next file on any thread (not in thread_local storage, whose destructors
// some Windows toolchains run unreliably at thread exit).
struct Scratch
{
    std::unique_ptr<QPDF> document;
    int files = 0;
};

// Never destroyed: at exit qpdf's own statics may be gone before ours, and
// a document must not outlive them.
struct ScratchPool
{
    std::mutex mutex;
    std::vector<Scratch> idle;
};

ScratchPool& Pool()
{
    static ScratchPool* const pool = new ScratchPool;
    return *pool;
}

// One scratch document for the length of one count, back to the pool after.
class ScratchLease
{
public:
    ScratchLease()
    {
        {
            ScratchPool& pool = Pool();
            std::lock_guard<std::mutex> lock(pool.mutex);
            if (!pool.idle.empty())
            {
                m_scratch = std::move(pool.idle.back());
                pool.idle.pop_back();
            }
        }
        constexpr int kFilesPerScratch = 1000;
        if (!m_scratch.document || ++m_scratch.files == kFilesPerScratch)
        {
            m_scratch.files = 0;
            m_scratch.document = std::make_unique<QPDF>();
            SilenceQpdf(*m_scratch.document);
            m_scratch.document->emptyPDF();
        }
    }
    ~ScratchLease()
    {
        try
        {
            ScratchPool& pool = Pool();
            std::lock_guard<std::mutex> lock(pool.mutex);
            pool.idle.push_back(std::move(m_scratch));
        }
        catch (...)
        {
            // No room to keep it: the document simply goes.
        }
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    QPDF& Document() { return *m_scratch.document; }

private:
    Scratch m_scratch;
};
} // namespace

qpdf_offset_t FindStartXref(InputSource& source, qpdf_offset_t length)
{
    char tail[kTrailerWindow];
    const qpdf_offset_t start = length > static_cast<qpdf_offset_t>(sizeof tail)
                                    ? length - static_cast<qpdf_offset_t>(sizeof tail)
                                    : 0;
    source.seek(start, SEEK_SET);
    const std::size_t got = source.read(tail, sizeof tail);
    for (std::size_t i = got >= 9 ? got - 9 + 1 : 0; i-- > 0;)
    {
        if (std::memcmp(tail + i, "startxref", 9) != 0)
            continue;
        std::size_t at = i + 9;
        while (at < got && IsSpace(tail[at]))
            ++at;
        qpdf_offset_t offset = 0;
        const std::size_t digits = at;
        for (; at < got && IsDigit(tail[at]) && offset < length; ++at)
            offset = offset * 10 + (tail[at] - '0');
        return at > digits ? offset : -1;
    }
    return -1;
}

void SilenceQpdf(QPDF& pdf)
{
    std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    pdf.setLogger(logger);
    pdf.setSuppressWarnings(true);
}

bool QuickCountPdfPages(InputSource& source, const std::shared_ptr<InputSource>& shared,
                        qpdf_offset_t length, std::uint32_t& pages)
{
    try
    {
        ScratchLease scratch;
        QuickReader reader(source, shared, length, scratch.Document());
        return reader.Count(pages);
    }
    catch (const std::exception&)
    {
        return false; // qpdf's parser found fault: qpdf reads the file whole
    }
}
