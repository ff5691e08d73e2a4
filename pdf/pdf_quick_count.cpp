// The exact PDF count of plain files, with the cross-reference tables looked
// up where they stand instead of parsed whole by qpdf.
#include "pdf/pdf_quick_count.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/pdf_decode_bound.h"
#include "pdf/pdf_object.h"
#include "pdf/pdf_page_sizes.h"
#include "pdf/pdf_page_tree.h"
#include "pdf/pdf_quick_document.h"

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
// Bytes read at first for one object, and at most: an object that does not
// end within them is left to qpdf. Most objects a count reads are small
// page dictionaries, and a page tree walk reads each. A page tree node may
// be larger: a root that lists a million pages is ten megabytes, and its
// kids are held at eight bytes each (PdfReference).
constexpr std::size_t kFirstWindow = 512;
constexpr std::size_t kMaxObjectBytes = std::size_t{256} << 10;
constexpr std::size_t kMaxNodeBytes = std::size_t{32} << 20;
// Decoded object streams kept at once (as many as a walk down a deep tree
// whose nodes and pages lie in different streams goes through, while they
// hold no more than a few megabytes between them), and the bytes decoded
// for one file in all: a page tree spread over thousands of object streams
// decodes each once as it is walked, and a tree that jumps between streams
// more often than that is left to qpdf.
constexpr std::size_t kCachedObjectStreams = 8;
constexpr std::size_t kCachedObjectStreamBytes = std::size_t{8} << 20;
// A reading of every page's resources keeps more: a page's fonts are often
// in a stream of their own, written after every page.
constexpr std::size_t kCachedObjectStreamsForObjects = 32;
constexpr std::size_t kCachedObjectStreamBytesForObjects = std::size_t{16} << 20;
constexpr std::uint64_t kDecodedPerFileByte = 4;
constexpr std::uint64_t kDecodedBase = std::uint64_t{64} << 20;
// Subsections of all the chain's sections together.
constexpr std::size_t kMaxSubsections = 100000;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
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

// What is read of an object stream's dictionary.
constexpr std::string_view kObjectStreamKeyNames[] = {"/Type",   "/N",      "/First",
                                                      "/Length", "/Filter", "/DecodeParms"};
const PdfKeptKeys kObjectStreamKeys(kObjectStreamKeyNames);

// A decoded object stream: its data, and where each object of it starts.
struct ObjectStream
{
    long long number = 0;
    std::string data;
    // Object numbers and where they start in `data`, as the table lists
    // them; sorted by number once the stream is asked for more than a few.
    std::vector<std::pair<long long, std::size_t>> starts;
    bool sorted = false;
    unsigned lookups = 0;
    unsigned long lastUse = 0;

    // Where object `number` starts in `data`, the first listed where a
    // number is listed twice; false when the table does not list it.
    bool StartOf(long long number, std::size_t& start)
    {
        // A count or a page's size asks a stream for a few of the hundred
        // or more objects it holds, most often in a table that is not in
        // order: a look along the table costs less than sorting it, until
        // the stream has been asked often.
        constexpr unsigned kLooksAlong = 8;
        const auto byNumber = [](const std::pair<long long, std::size_t>& a,
                                 const std::pair<long long, std::size_t>& b)
        { return a.first < b.first; };
        if (!sorted && ++lookups > kLooksAlong)
        {
            if (!std::is_sorted(starts.begin(), starts.end(), byNumber))
                std::stable_sort(starts.begin(), starts.end(), byNumber);
            sorted = true;
        }
        if (!sorted)
        {
            for (const auto& listed : starts)
            {
                if (listed.first == number)
                {
                    start = listed.second;
                    return true;
                }
            }
            return false;
        }
        const auto found = std::lower_bound(starts.begin(), starts.end(),
                                            std::make_pair(number, std::size_t{0}), byNumber);
        if (found == starts.end() || found->first != number)
            return false;
        start = found->second;
        return true;
    }
};

// Whether `object`, read as a page tree node, is what it says it is: a node
// of /Type /Pages with /Kids, or a page of /Type /Page without. A kid that
// is neither is left to qpdf, which looks at it as the careful readers do
// (an object taken from the wrong place is often no page tree node at all).
bool KidIsTyped(const PdfObject& object, const PageTreeNode& node)
{
    const PdfObject* type = object.Find("/Type");
    if (type == nullptr)
        return false;
    return node.intermediate ? node.typedPages : type->IsName("/Page") && !object.Present("/Kids");
}

// The keys of an object that no reading of it through QuickPdfDocument
// looks at, and which can be long: a font's glyph widths (a hundred
// thousand numbers in a large CID font, each a PdfObject once built).
constexpr std::string_view kUnreadKeyNames[] = {"/Widths", "/W", "/W2"};
constexpr PdfKeptKeys kUnreadKeys = PdfKeptKeys::AllBut(kUnreadKeyNames);

// A page tree node as the quick reading sees it. `unsure` is set where
// qpdf would resolve a reference that decides what the node is.
PageTreeNode NodeOf(const PdfObject& object, bool& unsure)
{
    PageTreeNode node;
    node.dictionary = object.Is(PdfObject::Kind::Dictionary);
    if (!node.dictionary)
        return node;
    const PdfObject* kids = object.Find("/Kids");
    const PdfObject* count = object.Find("/Count");
    unsure = (kids != nullptr && kids->Is(PdfObject::Kind::Reference)) ||
             (count != nullptr && count->Is(PdfObject::Kind::Reference));
    node.intermediate = kids != nullptr && kids->Is(PdfObject::Kind::Array);
    node.kidsMalformed =
        kids != nullptr && !node.intermediate && !unsure && !kids->Is(PdfObject::Kind::Null);
    node.typedPages = object.Find("/Type") != nullptr && object.Find("/Type")->IsName("/Pages");
    if (count != nullptr && count->Is(PdfObject::Kind::Integer) && count->number >= 0 &&
        count->number <= static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
    {
        node.counted = true;
        node.count = static_cast<std::uint32_t>(count->number);
    }
    return node;
}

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

class QuickReader
{
public:
    QuickReader(InputSource& source, qpdf_offset_t length) : m_source(source), m_length(length) {}

    // With `keepRoot`, the root stays whole for Sizes() after.
    bool Count(std::uint32_t& pages, bool keepRoot)
    {
        PdfObject trailer;
        if (!ReadSections(trailer))
            return false;
        const PdfObject* rootRef = trailer.Find("/Root");
        if (rootRef == nullptr || !rootRef->Is(PdfObject::Kind::Reference))
            return false;
        const PdfObject catalog = Resolve(*rootRef);
        const PdfObject* pagesRef = catalog.Find("/Pages");
        if (pagesRef == nullptr || !pagesRef->Is(PdfObject::Kind::Reference))
            return false;
        m_rootRef = *pagesRef;
        m_root = Resolve(*pagesRef);
        PdfObject& root = m_root;
        bool unsure = false;
        const PageTreeNode rootNode = NodeOf(root, unsure);
        std::size_t objects = 0;
        if (m_failed || unsure || !RootIsWellFormed(rootNode) || !CountObjectsInUse(objects))
            return false;
        Kids kids(*this, root, *pagesRef);
        if (!kids.Readable())
            return false;
        if (!RootCountHolds(rootNode, objects, kids, pages))
        {
            if (m_failed)
                return false;
            // The walk takes the root's kids; the sizes' walk needs them after.
            PdfObject walked = keepRoot ? root : PdfObject();
            if (!Walk(keepRoot ? walked : root, *pagesRef, objects, pages))
                return false;
        }
        return !m_failed;
    }

    // Adds the sizes of the `pages` pages that Count() counted, read by a
    // walk of the whole tree; false, with nothing added, where the walk does
    // not read the tree plainly. The count stands either way.
    bool Sizes(std::uint32_t pages, PageSizeTally& sizes)
    {
        try
        {
            return QuickPdfPageSizes(
                       m_root, m_rootRef, pages,
                       [this](const PdfReference& ref, PdfObject& node) {
                           return ResolveInto(ref.number, ref.generation, &kPdfPageSizeKeys,
                                              node) &&
                                  !m_failed;
                       },
                       sizes) &&
                   !m_failed;
        }
        catch (const std::exception&)
        {
            return false; // a stream the walk needed did not decode
        }
    }

    // For QuickPdfDocument: the sections and the newest trailer.
    bool Open(PdfObject& trailer)
    {
        // A reading of every page's objects goes back and forth between
        // more object streams than a walk down the tree.
        m_cachedStreams = kCachedObjectStreamsForObjects;
        m_cachedStreamBytes = kCachedObjectStreamBytesForObjects;
        return ReadSections(trailer) && !m_failed;
    }

    // Object `wanted` of `wantedGeneration`, whatever it is, into `node`,
    // with where its data is if it is a stream; `size` receives the bytes
    // it took. False where it is not where its entry says or does not read.
    bool ReadNode(long long wanted, long long wantedGeneration, QuickPdfNode& node,
                  std::size_t& size)
    {
        const Entry entry = Lookup(wanted, wantedGeneration);
        node.stream = false;
        if (entry.type == 2)
        {
            ObjectStream* held = HeldObjectStream(entry.offset);
            std::size_t start = 0;
            if (held == nullptr || !held->StartOf(wanted, start))
                return false;
            const char* const begin = held->data.data() + start;
            const char* at = begin;
            if (ParsePdfObject(at, held->data.data() + held->data.size(), node.object, true,
                               &kUnreadKeys) != PdfParse::Parsed)
                return false;
            size = static_cast<std::size_t>(at - begin);
            return true;
        }
        if (entry.type != 1)
            return false;
        qpdf_offset_t data = 0;
        const bool read = ParseAt(
            entry.offset,
            [&](const char* begin, const char* end)
            {
                node.stream = false;
                const char* p = begin;
                const PdfParse step =
                    ReadObject(p, end, wanted, wantedGeneration, node.object, &kUnreadKeys);
                size = static_cast<std::size_t>(p - begin);
                if (step != PdfParse::Parsed || !node.object.Is(PdfObject::Kind::Dictionary))
                    return step;
                // A dictionary may head a stream.
                const char* q = p;
                const PdfParse keyword = ReadPdfKeyword(q, end, "stream");
                if (keyword != PdfParse::Parsed)
                    return keyword == PdfParse::NeedMore ? keyword : PdfParse::Parsed;
                if (end - q < 2)
                    return PdfParse::NeedMore;
                node.stream = true;
                data = entry.offset + (q - begin) + EndOfStreamLine(q);
                return PdfParse::Parsed;
            },
            kMaxNodeBytes);
        if (!read)
            return false;
        if (!node.stream)
            return true;
        long long length = -1;
        if (!StreamLength(node.object, data, false, length))
            return false;
        node.data = data;
        node.length = length;
        return true;
    }

    // `length` bytes of the file from `data` on.
    bool ReadStored(qpdf_offset_t data, long long length, std::string& raw)
    {
        if (data < 0 || length < 0 || length > m_length - data)
            return false;
        raw.resize(static_cast<std::size_t>(length));
        m_source.seek(data, SEEK_SET);
        return m_source.read(raw.data(), raw.size()) == raw.size();
    }

private:
    // The root's children, each read from the file when asked for.
    class Kids : public PageTreeKids
    {
    public:
        Kids(QuickReader& reader, const PdfObject& root, const PdfObject& rootRef)
            : m_reader(reader), m_rootRef(rootRef)
        {
            const PdfObject* kids = root.Find("/Kids");
            if (kids != nullptr && kids->Is(PdfObject::Kind::Array))
            {
                m_kids = &kids->references;
                m_direct = !kids->items.empty();
            }
        }
        // Whether every kid is a reference: a direct kid is left to qpdf.
        bool Readable() const { return !m_direct; }
        int Size() override
        {
            return m_kids != nullptr ? static_cast<int>(std::min<std::size_t>(
                                           m_kids->size(), std::numeric_limits<int>::max()))
                                     : 0;
        }
        bool IsRoot(int i) override
        {
            const PdfReference& kid = (*m_kids)[static_cast<std::size_t>(i)];
            return kid.number == m_rootRef.number && kid.generation == m_rootRef.generation;
        }
        PageTreeNode Resolve(int i) override
        {
            const PdfReference& kid = (*m_kids)[static_cast<std::size_t>(i)];
            // A node named again is read once: a root may name one large
            // node thousands of times. Pages are not kept: a root may list
            // a million.
            const std::pair<long long, long long> id{kid.number, kid.generation};
            const auto known = m_nodes.find(id);
            if (known != m_nodes.end())
                return known->second;
            bool unsure = false;
            const PdfObject object = m_reader.Resolve(kid);
            const PageTreeNode node = NodeOf(object, unsure);
            if (unsure || !KidIsTyped(object, node))
                m_reader.Fail();
            if (node.intermediate)
                m_nodes.emplace(id, node);
            return node;
        }

    private:
        QuickReader& m_reader;
        const PdfObject& m_rootRef;
        const std::vector<PdfReference>* m_kids = nullptr;
        bool m_direct = false;
        std::map<std::pair<long long, long long>, PageTreeNode> m_nodes;
    };

    // Counts the pages under `root` depth first, holding the kids of the
    // nodes on the current path and a bit per node met, never the tree: a
    // tree of a million pages costs a megabyte or so of bits and the root's
    // kids. Anything the careful path may see otherwise is left to it (a
    // loop, a node listed twice, a direct or untyped kid, more pages than
    // objects, no pages at all), as is a tree that reads more kids than an
    // honest tree of `objects` objects holds. A page listed twice counts
    // twice, as there.
    bool Walk(PdfObject& root, const PdfObject& rootRef, std::size_t objects, std::uint32_t& pages)
    {
        struct Level
        {
            std::vector<PdfReference> kids;
            std::size_t next;
            long long number;
        };
        const std::uint64_t kidsBudget = std::uint64_t{4} * objects + 4096;
        std::uint64_t kidsRead = 0;
        std::uint64_t leaves = 0;
        ObjectBits onPath;
        ObjectBits done;
        std::vector<Level> path;
        const auto enter = [&](PdfObject& node, long long number)
        {
            PdfObject* kids = nullptr;
            for (std::size_t i = 0; i < node.keys.size(); ++i)
                if (node.keys[i] == "/Kids")
                    kids = &node.items[i];
            if (kids == nullptr || !kids->Is(PdfObject::Kind::Array) || !kids->items.empty() ||
                number > kMaxWalkedObject || onPath.Test(number) || done.Test(number))
                return false;
            kidsRead += kids->references.size();
            if (kidsRead > kidsBudget)
                return false;
            onPath.Set(number, true);
            path.push_back({std::move(kids->references), 0, number});
            return true;
        };
        if (!enter(root, rootRef.number))
            return false;
        while (!path.empty())
        {
            Level& top = path.back();
            if (top.next == top.kids.size())
            {
                onPath.Set(top.number, false);
                done.Set(top.number, true);
                path.pop_back();
                continue;
            }
            const PdfReference kid = top.kids[top.next++];
            PdfObject object = Resolve(kid);
            bool unsure = false;
            const PageTreeNode node = NodeOf(object, unsure);
            if (m_failed || unsure || !KidIsTyped(object, node))
                return false;
            if (node.intermediate)
            {
                if (!enter(object, kid.number))
                    return false;
            }
            else if (++leaves > objects || leaves > std::numeric_limits<std::uint32_t>::max())
            {
                return false;
            }
        }
        if (leaves == 0)
            return false;
        pages = static_cast<std::uint32_t>(leaves);
        return true;
    }

    // Hands `parse` the bytes from `offset` on, more of them each time it
    // needs more, up to kMaxObjectBytes. True when it parsed what it wanted.
    template <class Parse>
    bool ParseAt(qpdf_offset_t offset, Parse parse, std::size_t most = kMaxObjectBytes)
    {
        if (offset < 0 || offset >= m_length)
            return false;
        // Four times as much each time while that is little, then twice:
        // a large node is read about twice, and no window is much larger
        // than it.
        for (std::size_t size = kFirstWindow;; size *= size < (std::size_t{1} << 20) ? 4 : 2)
        {
            const auto wanted = static_cast<std::size_t>(std::min<qpdf_offset_t>(
                static_cast<qpdf_offset_t>(std::min(size, most)), m_length - offset));
            m_window.resize(wanted);
            m_source.seek(offset, SEEK_SET);
            const std::size_t got = m_source.read(m_window.data(), wanted);
            const char* const begin = m_window.data();
            const PdfParse result = parse(begin, begin + got);
            if (result != PdfParse::NeedMore)
            {
                // What was read for a large node is parsed: its bytes go.
                if (m_window.size() > kMaxObjectBytes)
                    std::string().swap(m_window);
                return result == PdfParse::Parsed;
            }
            if (got < wanted || offset + static_cast<qpdf_offset_t>(got) >= m_length ||
                size >= most)
                return false;
        }
    }

    // "number generation obj" at `at`: the object number and generation.
    static PdfParse ReadObjectHeader(const char*& at, const char* end, long long& number,
                                     long long& generation)
    {
        PdfParse step = ReadPdfInteger(at, end, number);
        if (step == PdfParse::Parsed)
            step = ReadPdfInteger(at, end, generation);
        if (step == PdfParse::Parsed)
            step = ReadPdfKeyword(at, end, "obj");
        return step;
    }

    // "number generation obj" for object `wanted` of `wantedGeneration` at
    // `at`, then the object, into `object` (compact references; with
    // `kept`, those keys only).
    static PdfParse ReadObject(const char*& at, const char* end, long long wanted,
                               long long wantedGeneration, PdfObject& object,
                               const PdfKeptKeys* kept)
    {
        long long number = 0;
        long long generation = 0;
        PdfParse step = ReadObjectHeader(at, end, number, generation);
        if (step == PdfParse::Parsed && (number != wanted || generation != wantedGeneration))
            step = PdfParse::Malformed;
        if (step == PdfParse::Parsed)
            step = ParsePdfObject(at, end, object, true, kept);
        return step;
    }

    // Reads the chain of tables from the file's startxref on, newest first;
    // `trailer` receives the newest trailer.
    bool ReadSections(PdfObject& trailer)
    {
        qpdf_offset_t offset = FindStartXref(m_source, m_length);
        std::set<qpdf_offset_t> seen;
        for (int n = 0; offset > 0; ++n)
        {
            if (n == kMaxSections || offset >= m_length || !seen.insert(offset).second)
                return false;
            PdfObject sectionTrailer;
            if (!ReadTable(offset, sectionTrailer) && !ReadXrefStream(offset, sectionTrailer))
                return false;
            if (sectionTrailer.Present("/Encrypt") || sectionTrailer.Present("/XRefStm"))
                return false;
            const PdfObject* prev = sectionTrailer.Find("/Prev");
            const bool last = prev == nullptr || prev->Is(PdfObject::Kind::Null);
            if (!last && !prev->Is(PdfObject::Kind::Integer))
                return false;
            const qpdf_offset_t next = last ? 0 : static_cast<qpdf_offset_t>(prev->number);
            if (n == 0)
                trailer = std::move(sectionTrailer);
            if (last)
                break;
            offset = next;
        }
        return trailer.Is(PdfObject::Kind::Dictionary);
    }

    // Reads the subsection headers of the table at `offset` (each entry is
    // passed over, not read) and the trailer after them.
    bool ReadTable(qpdf_offset_t offset, PdfObject& trailer)
    {
        qpdf_offset_t at = offset;
        for (bool first = true;; first = false)
        {
            bool isTrailer = false;
            long long number = 0;
            long long count = 0;
            qpdf_offset_t entries = 0;
            const bool read = ParseAt(at,
                                      [&](const char* begin, const char* end)
                                      {
                                          const char* p = begin;
                                          PdfParse step = first ? ReadPdfKeyword(p, end, "xref")
                                                                : PdfParse::Parsed;
                                          if (step != PdfParse::Parsed)
                                              return step;
                                          if (ReadPdfKeyword(p, end, "trailer") == PdfParse::Parsed)
                                          {
                                              isTrailer = true;
                                              return ParsePdfObject(p, end, trailer);
                                          }
                                          step = ReadPdfInteger(p, end, number);
                                          if (step == PdfParse::Parsed)
                                              step = ReadPdfInteger(p, end, count);
                                          if (step != PdfParse::Parsed)
                                              return step;
                                          // The entries start after the end of the count's line.
                                          if (end - p < 2)
                                              return PdfParse::NeedMore;
                                          entries = at + (p - begin);
                                          if (p[0] == '\r' && p[1] == '\n')
                                              entries += 2;
                                          else if (p[0] == '\n' || p[0] == '\r' || p[0] == ' ')
                                              entries += p[0] == ' ' && p[1] == '\n' ? 2 : 1;
                                          else
                                              return PdfParse::Malformed;
                                          return PdfParse::Parsed;
                                      });
            if (!read)
                return false;
            if (isTrailer)
                return trailer.Is(PdfObject::Kind::Dictionary);
            if (number < 0 || count < 0 ||
                count > (m_length - entries) / static_cast<qpdf_offset_t>(kEntrySize) ||
                m_subsections.size() >= kMaxSubsections)
                return false;
            m_subsections.push_back({number, count, entries, -1});
            at = entries + count * static_cast<qpdf_offset_t>(kEntrySize);
        }
    }

    // Reads the cross-reference stream object at `offset`; `trailer`
    // receives its dictionary, which stands for the trailer.
    bool ReadXrefStream(qpdf_offset_t offset, PdfObject& trailer)
    {
        std::string data;
        if (!ReadStreamObject(offset, -1, trailer, data) || !HasName(trailer, "/Type", "/XRef"))
            return false;
        const PdfObject* w = trailer.Find("/W");
        if (w == nullptr || !w->Is(PdfObject::Kind::Array) || w->items.size() != 3)
            return false;
        XrefRows rows;
        rows.rowSize = 0;
        for (int i = 0; i < 3; ++i)
        {
            const PdfObject& width = w->items[static_cast<std::size_t>(i)];
            if (!width.Is(PdfObject::Kind::Integer) || width.number < 0 || width.number > 8)
                return false;
            rows.widths[i] = static_cast<int>(width.number);
            rows.rowSize += static_cast<std::size_t>(rows.widths[i]);
        }
        if (rows.rowSize == 0)
            return false;
        std::vector<long long> index;
        const PdfObject* indexArray = trailer.Find("/Index");
        const PdfObject* size = trailer.Find("/Size");
        if (indexArray != nullptr && indexArray->Is(PdfObject::Kind::Array))
        {
            for (const PdfObject& item : indexArray->items)
            {
                if (!item.Is(PdfObject::Kind::Integer) || item.number < 0)
                    return false;
                index.push_back(item.number);
            }
        }
        else if (size != nullptr && size->Is(PdfObject::Kind::Integer) &&
                 (indexArray == nullptr || indexArray->Is(PdfObject::Kind::Null)))
        {
            index = {0, size->number};
        }
        if (index.empty() || index.size() % 2 != 0 ||
            m_subsections.size() + index.size() / 2 > kMaxSubsections)
            return false;
        const auto stream = static_cast<int>(m_streams.size());
        long long row = 0;
        for (std::size_t i = 0; i < index.size(); i += 2)
        {
            if (index[i + 1] > static_cast<long long>(data.size()))
                return false; // fewer rows than the index lists
            m_subsections.push_back({index[i], index[i + 1], row, stream});
            row += index[i + 1];
        }
        if (static_cast<unsigned long long>(row) > data.size() / rows.rowSize)
            return false; // fewer rows than the index lists
        rows.data = std::move(data);
        m_streams.push_back(std::move(rows));
        return true;
    }

    // The integer object `ref` names, at `offset`: "n g obj INTEGER endobj".
    bool ReadIntegerObject(qpdf_offset_t offset, const PdfObject& ref, long long& value)
    {
        return ParseAt(
            offset,
            [&](const char* begin, const char* end)
            {
                const char* p = begin;
                long long number = 0;
                long long generation = 0;
                PdfParse step = ReadObjectHeader(p, end, number, generation);
                if (step == PdfParse::Parsed &&
                    (number != ref.number || generation != ref.generation))
                    step = PdfParse::Malformed;
                if (step == PdfParse::Parsed)
                    step = ReadPdfInteger(p, end, value);
                if (step == PdfParse::Parsed)
                    step = ReadPdfKeyword(p, end, "endobj");
                return step;
            },
            kFirstWindow);
    }

    // Where the first "endstream" after `from` starts, within the bytes a
    // stream read here may have.
    bool FindEndstream(qpdf_offset_t from, qpdf_offset_t& found)
    {
        constexpr std::string_view kWord = "endstream";
        constexpr std::size_t kBlock = std::size_t{64} << 10;
        const qpdf_offset_t last = std::min<qpdf_offset_t>(
            m_length, from + kMaxStreamBytes + 2 + static_cast<qpdf_offset_t>(kWord.size()));
        std::string block;
        for (qpdf_offset_t at = from; at < last;)
        {
            const auto wanted =
                static_cast<std::size_t>(std::min<qpdf_offset_t>(kBlock, last - at));
            block.resize(wanted);
            m_source.seek(at, SEEK_SET);
            const std::size_t got = m_source.read(block.data(), wanted);
            const std::size_t hit = std::string_view(block.data(), got).find(kWord);
            if (hit != std::string_view::npos)
            {
                found = at + static_cast<qpdf_offset_t>(hit);
                return true;
            }
            if (got < wanted || got <= kWord.size())
                return false;
            // The next block starts where a word cut at this one's end would.
            at += static_cast<qpdf_offset_t>(got - (kWord.size() - 1));
        }
        return false;
    }

    // The bytes of the end of line after "stream" at `at` (two bytes are
    // there at least): CR LF or LF, else none.
    static int EndOfStreamLine(const char* at)
    {
        return at[0] == '\r' && at[1] == '\n' ? 2 : at[0] == '\n' ? 1 : 0;
    }

    // The length of the stream of `dictionary`, its data at `data`: its
    // /Length, direct or by reference (IndirectLength()), within the file.
    bool StreamLength(const PdfObject& dictionary, qpdf_offset_t data, bool crossReference,
                      long long& length)
    {
        const PdfObject* const value = dictionary.Find("/Length");
        length = -1;
        if (value != nullptr && value->Is(PdfObject::Kind::Integer))
            length = value->number;
        else if (value != nullptr && value->Is(PdfObject::Kind::Reference) &&
                 !IndirectLength(*value, data, crossReference, length))
            return false;
        return length >= 0 && length <= m_length - data;
    }

    // The length of a stream whose /Length is the reference `ref`, its data
    // at `data`: the integer object `ref` names, where the sections read so
    // far list it. A cross-reference stream (`crossReference`) is read
    // before its own section is known, and cairo's lists its length object
    // nowhere (it is numbered /Size): cairo writes it right after the
    // stream. There the length is taken when all agree: the data ends at
    // the first "endstream" after `data` (as the careful readers find the
    // end of a stream of unknown length), "endobj" and the object `ref`
    // names follow it, and that object's integer ends the data where only a
    // line end is left before "endstream".
    bool IndirectLength(const PdfObject& ref, qpdf_offset_t data, bool crossReference,
                        long long& length)
    {
        const Entry entry = Lookup(ref.number, ref.generation);
        if (entry.type == 1)
            return ReadIntegerObject(entry.offset, ref, length);
        // A stream's length held in an object stream, but not an object
        // stream's own: that might name the stream being loaded.
        if (entry.type == 2 && !m_loadingObjectStream)
        {
            PdfObject value;
            if (!ResolveCompressed(ref.number, entry.offset, nullptr, value) ||
                !value.Is(PdfObject::Kind::Integer))
                return false;
            length = value.number;
            return true;
        }
        qpdf_offset_t endstream = 0;
        if (entry.type != 0 || !crossReference || !FindEndstream(data, endstream))
            return false;
        qpdf_offset_t object = 0;
        const bool ended = ParseAt(
            endstream,
            [&](const char* begin, const char* end)
            {
                const char* p = begin;
                PdfParse step = ReadPdfKeyword(p, end, "endstream");
                if (step == PdfParse::Parsed)
                    step = ReadPdfKeyword(p, end, "endobj");
                object = endstream + (p - begin);
                return step;
            },
            kFirstWindow);
        if (!ended || !ReadIntegerObject(object, ref, length) || length < 0 ||
            length > endstream - data || endstream - data - length > 2)
            return false;
        // Between the data and "endstream", nothing but a line end.
        char gap[2] = {};
        const auto gapSize = static_cast<std::size_t>(endstream - data - length);
        m_source.seek(data + length, SEEK_SET);
        if (m_source.read(gap, gapSize) != gapSize)
            return false;
        const std::string_view between(gap, gapSize);
        return between.empty() || between == "\n" || between == "\r" || between == "\r\n";
    }

    // Reads the stream object at `offset` (object `number`, any when -1):
    // its dictionary and its data, decoded. A /Length by reference is read
    // where IndirectLength() finds it; filters must be direct.
    // With `kept`, the dictionary holds only those keys; it must keep what
    // decoding reads (/Length, /Filter, /DecodeParms).
    bool ReadStreamObject(qpdf_offset_t offset, long long number, PdfObject& dictionary,
                          std::string& decoded, const PdfKeptKeys* kept = nullptr)
    {
        qpdf_offset_t data = 0;
        const bool read =
            ParseAt(offset,
                    [&](const char* begin, const char* end)
                    {
                        const char* p = begin;
                        long long objectNumber = 0;
                        long long generation = 0;
                        PdfParse step = ReadObjectHeader(p, end, objectNumber, generation);
                        if (step == PdfParse::Parsed && number >= 0 && objectNumber != number)
                            step = PdfParse::Malformed;
                        if (step == PdfParse::Parsed)
                            step = ParsePdfObject(p, end, dictionary, false, kept);
                        if (step == PdfParse::Parsed)
                            step = ReadPdfKeyword(p, end, "stream");
                        if (step != PdfParse::Parsed)
                            return step;
                        if (end - p < 2)
                            return PdfParse::NeedMore;
                        data = offset + (p - begin) + EndOfStreamLine(p);
                        return PdfParse::Parsed;
                    });
        if (!read || !dictionary.Is(PdfObject::Kind::Dictionary))
            return false;
        long long streamLength = -1;
        if (!StreamLength(dictionary, data, number < 0, streamLength))
            return false;
        // Data that no filter decodes is held as it stands: it draws on the
        // decode budget as decoded data does, and qpdf is not left to read a
        // stream larger than the budget whole.
        if (!dictionary.Present("/Filter"))
            PdfDecodeBudget::Charge(static_cast<std::size_t>(streamLength));
        if (streamLength > kMaxStreamBytes)
            return false;
        std::string raw(static_cast<std::size_t>(streamLength), '\0');
        m_source.seek(data, SEEK_SET);
        if (m_source.read(raw.data(), raw.size()) != raw.size())
            return false;
        // Object streams are nearly always Flate alone: inflated here at
        // once, not through qpdf's pipeline.
        const PdfObject* const filter = dictionary.Find("/Filter");
        const PdfObject* const parms = dictionary.Find("/DecodeParms");
        if (filter != nullptr && (parms == nullptr || parms->Is(PdfObject::Kind::Null)) &&
            (filter->IsName("/FlateDecode") ||
             (filter->Is(PdfObject::Kind::Array) && filter->items.size() == 1 &&
              filter->items[0].IsName("/FlateDecode"))) &&
            m_inflater.Inflate(raw, decoded))
            return true;
        QPDFObjectHandle qpdfFilter = QPDFObjectHandle::newNull();
        QPDFObjectHandle qpdfParms = QPDFObjectHandle::newNull();
        if ((filter != nullptr && !PdfObjectToQpdf(*filter, qpdfFilter)) ||
            (parms != nullptr && !PdfObjectToQpdf(*parms, qpdfParms)))
            return false;
        return DecodeStoredPdfStream(raw, qpdfFilter, qpdfParms, qpdf_dl_specialized, decoded);
    }

    static bool HasName(const PdfObject& dictionary, const char* key, const char* name)
    {
        const PdfObject* value = dictionary.Find(key);
        return value != nullptr && value->IsName(name);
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
            if (number < sub.first || number - sub.first >= sub.count)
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

    // The dictionary `ref` names, read where its entry says; null (and the
    // reading failed) when it is not there, or when what stands there is
    // headed by another object's number or generation: a table that is off
    // by one, or an offset into the wrong update, which qpdf repairs.
    PdfObject Resolve(const PdfObject& ref)
    {
        if (!ref.Is(PdfObject::Kind::Reference))
            return ref;
        return Resolve(ref.number, ref.generation);
    }
    PdfObject Resolve(const PdfReference& ref) { return Resolve(ref.number, ref.generation); }
    PdfObject Resolve(long long wanted, long long wantedGeneration)
    {
        PdfObject object;
        ResolveInto(wanted, wantedGeneration, nullptr, object);
        return object; // moved: a node may list a million kids
    }

    // Resolve() into `object`, whose room is used again: a walk over every
    // page reads one after the other into the same object. With `kept`,
    // only the values of those keys are built. False (and the reading
    // failed, `object` null) where Resolve() gives null.
    bool ResolveInto(long long wanted, long long wantedGeneration, const PdfKeptKeys* kept,
                     PdfObject& object)
    {
        const Entry entry = Lookup(wanted, wantedGeneration);
        bool read = false;
        if (entry.type == 2)
        {
            read = ResolveCompressed(wanted, entry.offset, kept, object);
        }
        else if (entry.type == 1)
        {
            read = ParseAt(
                entry.offset,
                [&](const char* begin, const char* end)
                {
                    const char* p = begin;
                    return ReadObject(p, end, wanted, wantedGeneration, object, kept);
                },
                kMaxNodeBytes);
        }
        if (read && object.Is(PdfObject::Kind::Dictionary))
            return true;
        object = Fail();
        return false;
    }

    // Object `number`, held by object stream `stream`, into `object`.
    bool ResolveCompressed(long long number, long long stream, const PdfKeptKeys* kept,
                           PdfObject& object)
    {
        ObjectStream* held = HeldObjectStream(stream);
        std::size_t start = 0;
        if (held == nullptr || !held->StartOf(number, start))
            return false;
        const std::string& data = held->data;
        const char* at = data.data() + start;
        return ParsePdfObject(at, data.data() + data.size(), object, true, kept) ==
               PdfParse::Parsed;
    }

    // Object stream `stream`, decoded now or kept from before; the least
    // recently used of those kept goes when more are.
    ObjectStream* HeldObjectStream(long long stream)
    {
        ++m_uses;
        for (ObjectStream& kept : m_objectStreams)
        {
            if (kept.number == stream)
            {
                kept.lastUse = m_uses;
                return &kept;
            }
        }
        ObjectStream loaded;
        loaded.number = stream;
        loaded.lastUse = m_uses;
        struct Loading
        {
            bool& flag;
            ~Loading() { flag = false; }
        } loading{m_loadingObjectStream = true};
        if (!LoadObjectStream(stream, loaded))
            return nullptr;
        m_decoded += loaded.data.size();
        if (m_decoded > kDecodedBase + kDecodedPerFileByte * static_cast<std::uint64_t>(m_length))
            return nullptr;
        std::size_t held = loaded.data.size();
        for (const ObjectStream& kept : m_objectStreams)
            held += kept.data.size();
        if (m_objectStreams.empty() ||
            (m_objectStreams.size() < m_cachedStreams && held <= m_cachedStreamBytes))
        {
            m_objectStreams.push_back(std::move(loaded));
            return &m_objectStreams.back();
        }
        ObjectStream& oldest = *std::min_element(m_objectStreams.begin(), m_objectStreams.end(),
                                                 [](const ObjectStream& a, const ObjectStream& b)
                                                 { return a.lastUse < b.lastUse; });
        // What is no longer held no longer draws on the decode budget; the
        // bytes decoded in all are bounded above.
        PdfDecodeBudget::Release(oldest.data.size());
        oldest = std::move(loaded);
        return &oldest;
    }

    bool LoadObjectStream(long long stream, ObjectStream& loaded)
    {
        const Entry entry = Lookup(stream, 0);
        PdfObject dictionary;
        if (entry.type != 1 ||
            !ReadStreamObject(entry.offset, stream, dictionary, loaded.data, &kObjectStreamKeys) ||
            !HasName(dictionary, "/Type", "/ObjStm"))
            return false;
        const PdfObject* n = dictionary.Find("/N");
        const PdfObject* first = dictionary.Find("/First");
        if (n == nullptr || first == nullptr || !n->Is(PdfObject::Kind::Integer) ||
            !first->Is(PdfObject::Kind::Integer) || n->number < 0 || first->number < 0 ||
            static_cast<unsigned long long>(first->number) > loaded.data.size())
            return false;
        const auto dataSize = static_cast<long long>(loaded.data.size());
        const char* at = loaded.data.data();
        const char* const end = at + loaded.data.size();
        // Each pair takes two bytes at least: a count past that is no
        // reason to reserve.
        loaded.starts.reserve(
            static_cast<std::size_t>(std::min<long long>(n->number, (first->number + 1) / 2)));
        for (long long i = 0; i < n->number; ++i)
        {
            long long object = 0;
            long long offset = 0;
            if (ReadPdfInteger(at, end, object) != PdfParse::Parsed ||
                ReadPdfInteger(at, end, offset) != PdfParse::Parsed)
                return false;
            if (offset < 0 || offset >= dataSize - first->number)
                return false;
            loaded.starts.emplace_back(object, static_cast<std::size_t>(first->number + offset));
        }
        return true;
    }

    PdfObject Fail()
    {
        m_failed = true;
        return PdfObject();
    }

    // The entries in use of every section of the chain: "n" in a table,
    // types 1 and 2 in a stream.
    bool CountObjectsInUse(std::size_t& objects)
    {
        std::vector<char> entries;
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
                if (entries.size() < n * kEntrySize)
                    entries.resize(n * kEntrySize);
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
    qpdf_offset_t m_length;
    // The page tree root, as Count() read it, for Sizes().
    PdfObject m_root;
    PdfObject m_rootRef;
    std::string m_window; // the bytes ParseAt() hands on
    WholeStreamInflater m_inflater;
    std::vector<Subsection> m_subsections; // newest section first
    std::vector<XrefRows> m_streams;
    std::vector<ObjectStream> m_objectStreams;
    std::size_t m_cachedStreams = kCachedObjectStreams;
    std::size_t m_cachedStreamBytes = kCachedObjectStreamBytes;
    unsigned long m_uses = 0;
    std::uint64_t m_decoded = 0;
    bool m_failed = false;
    bool m_loadingObjectStream = false;
};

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

bool QuickCountPdfPages(InputSource& source, qpdf_offset_t length, std::uint32_t& pages,
                        PageSizeTally* sizes, bool* sized)
{
    if (sized != nullptr)
        *sized = false;
    try
    {
        QuickReader reader(source, length);
        if (!reader.Count(pages, sizes != nullptr))
            return false;
        if (sizes != nullptr)
        {
            const bool read = reader.Sizes(pages, *sizes);
            if (sized != nullptr)
                *sized = read;
        }
        return true;
    }
    catch (const std::exception&)
    {
        return false; // qpdf's parser found fault: qpdf reads the file whole
    }
}

bool DecodeStoredPdfStream(const std::string& raw, QPDFObjectHandle filter, QPDFObjectHandle parms,
                           qpdf_stream_decode_level_e level, std::string& out)
{
    if (filter.isArray())
        PdfDecodeBudget::CheckChain(static_cast<std::size_t>(filter.getArrayNItems()));
    ScratchLease lease;
    QPDF& scratch = lease.Document();
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, raw);
    // The scratch document outlives this stream: it must not keep the data.
    struct Drop
    {
        QPDF& scratch;
        QPDFObjGen id;
        ~Drop() { scratch.replaceObject(id, QPDFObjectHandle::newNull()); }
    } drop{scratch, stream.getObjGen()};
    if (!filter.isNull())
        stream.getDict().replaceKey("/Filter", filter);
    if (!parms.isNull())
        stream.getDict().replaceKey("/DecodeParms", parms);
    out.clear();
    Pl_String decoded("decoded", nullptr, out);
    bool filtered = false;
    return stream.pipeStreamData(&decoded, &filtered, 0, level, true) &&
           (filtered || filter.isNull());
}

QuickPdfDocument::QuickPdfDocument(InputSource& source, qpdf_offset_t length)
    : m_reader(std::make_unique<QuickReader>(source, length)), m_length(length)
{
}

QuickPdfDocument::~QuickPdfDocument() = default;

bool QuickPdfDocument::Open()
{
    auto trailer = std::make_shared<QuickPdfNode>();
    try
    {
        if (!m_reader->Open(trailer->object))
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    m_trailer = std::move(trailer);
    return true;
}

std::size_t QuickPdfDocument::HeldSize(const PdfObject& object, int depth)
{
    // What a parsed object holds: a number in an array takes a PdfObject.
    std::size_t size = sizeof(PdfObject) + object.text.capacity() +
                       object.references.capacity() * sizeof(PdfReference) +
                       object.keys.capacity() * sizeof(std::string);
    for (const std::string& key : object.keys)
        size += key.capacity();
    if (depth < kPdfMaxNesting)
        for (const PdfObject& item : object.items)
            size += HeldSize(item, depth + 1);
    return size;
}

QuickPdfHandle QuickPdfDocument::Trailer()
{
    if (!m_trailer)
        return QuickPdfHandle();
    return QuickPdfHandle(this, m_trailer, 0, 0);
}

QuickPdfHandle QuickPdfDocument::Object(long long number, long long generation)
{
    // What is held goes all at once when there is too much of it: the
    // handles still in use keep theirs.
    constexpr std::size_t kMostHeld = 8192;
    constexpr std::size_t kMostHeldBytes = std::size_t{8} << 20;
    constexpr std::uint64_t kMostParsed = std::uint64_t{16} << 20;
    if (m_failed || number <= 0 || number > std::numeric_limits<int>::max() || generation < 0 ||
        generation > 65535)
    {
        Fail();
        return QuickPdfHandle();
    }
    const std::uint64_t key =
        static_cast<std::uint64_t>(number) << 16 | static_cast<std::uint64_t>(generation);
    const auto held = m_held.find(key);
    if (held != m_held.end())
        return QuickPdfHandle(this, held->second, number, generation);
    auto node = std::make_shared<QuickPdfNode>();
    std::size_t size = 0;
    bool read = false;
    try
    {
        read = m_reader->ReadNode(number, generation, *node, size);
    }
    catch (const std::length_error&)
    {
        throw; // over the decode budget: the caller's to judge
    }
    catch (const std::exception&)
    {
        read = false;
    }
    if (!read)
    {
        Fail();
        return QuickPdfHandle();
    }
    // A file whose objects are read over and over (a page that names more
    // large objects than are held, on every page) is left to qpdf, which
    // reads each once.
    m_parsed += size;
    if (m_parsed > kMostParsed + 2 * static_cast<std::uint64_t>(m_length))
    {
        Fail();
        return QuickPdfHandle();
    }
    const std::size_t cost = HeldSize(node->object, 0);
    if (m_held.size() >= kMostHeld || m_heldBytes + cost > kMostHeldBytes)
    {
        m_held.clear();
        m_heldBytes = 0;
    }
    m_heldBytes += cost;
    m_held.emplace(key, node);
    return QuickPdfHandle(this, std::move(node), number, generation);
}

bool QuickPdfDocument::Stored(const QuickPdfNode& stream, std::string& raw)
{
    if (stream.inlineData)
    {
        raw = stream.bytes;
        return true;
    }
    // Stored bytes count against the page's budget as decoded ones do: a
    // stream of gigabytes is never read whole.
    if (stream.stream)
        PdfDecodeBudget::Charge(static_cast<std::size_t>(stream.length));
    bool read = false;
    try
    {
        read = stream.stream && m_reader->ReadStored(stream.data, stream.length, raw);
    }
    catch (const std::exception&)
    {
        read = false;
    }
    if (!read)
        Fail();
    return read;
}
