// Exact PDF page counts through libqpdf.
#include "pdf/pdf_exact_counter.h"

#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

#include "files/read_only_file.h"
#include "pdf/pdf_decode_bound.h"
#include "pdf/pdf_file_source.h"
#include "pdf/pdf_page_sizes.h"
#include "pdf/pdf_page_tree.h"
#include "pdf/pdf_quick_count.h"
#include "pdf/pdf_rebuild.h"

namespace
{
// qpdf looks for the header in the first kilobyte and for "startxref" in
// the last one (and a little more, for the offset after it).
constexpr std::size_t kHeaderWindow = 1024;
constexpr std::size_t kTrailerWindow = 1054;

// What qpdf may decode for one file: cross-reference and object streams, not
// content. The largest honest cross-reference streams hold a few megabytes;
// qpdf holds up to three times what it decodes while it grows its buffer.
constexpr std::uint64_t kDecodeBudget = std::uint64_t{32} << 20;

// Every object a cross-reference section lists costs qpdf a hundred bytes or
// so of memory whether it exists or not. Even the densest object streams
// spend more than a byte of the file on each object, so sections that list
// more objects than the file has bytes describe objects that are not there.
constexpr std::uint64_t kFileBytesPerObject = 1;

// Cross-reference sections looked at before qpdf reads them; a chain longer
// than this is left to qpdf unchecked beyond it.
constexpr int kSectionsChecked = 1024;

const char* const kNotPdf = "not a PDF file";
const char* const kEncrypted = "encrypted with a password";
const char* const kDamaged = "damaged past repair";
const char* const kNoPageTree = "no readable page tree";
const char* const kTooLarge = "too large to read exactly";
const char* const kOutOfMemory = "out of memory";
const char* const kLoops = "page tree loops back on itself";
const char* const kNoPages = "page tree holds no pages";
const char* const kMorePagesThanObjects = "page tree lists more pages than the file has objects";

ExactPageCount NotExact(std::string reason)
{
    ExactPageCount result;
    result.reason = std::move(reason);
    return result;
}

ExactPageCount Exact(std::uint32_t pages)
{
    ExactPageCount result;
    result.exact = true;
    result.pages = pages;
    return result;
}

bool Contains(const char* begin, const char* end, const char* word)
{
    const std::size_t n = std::strlen(word);
    for (const char* p = begin; end - p >= static_cast<std::ptrdiff_t>(n); ++p)
        if (std::memcmp(p, word, n) == 0)
            return true;
    return false;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether "<number> <number> obj" starts somewhere in [begin, end).
bool HasObjectHeader(const char* begin, const char* end)
{
    for (const char* p = begin; end - p >= 3; ++p)
    {
        if (std::memcmp(p, "obj", 3) != 0)
            continue;
        const char* q = p;
        int numbers = 0;
        while (numbers < 2 && q != begin)
        {
            const char* const afterNumber = q;
            while (q != begin && (q[-1] == ' ' || q[-1] == '\r' || q[-1] == '\n'))
                --q;
            if (q == afterNumber)
                break;
            const char* const numberEnd = q;
            while (q != begin && IsDigit(q[-1]))
                --q;
            if (q == numberEnd)
                break;
            ++numbers;
        }
        if (numbers == 2)
            return true;
    }
    return false;
}

// Whether qpdf might read the file: a header in the first kilobyte, or
// object syntax where qpdf looks when there is none (the first kilobyte, the
// "startxref" at the end). Anything else is refused without qpdf, which
// would otherwise scan the whole of a file that is no PDF for objects.
bool LooksLikePdf(const ReadOnlyFile& file, std::int64_t length)
{
    char head[kHeaderWindow];
    const std::int64_t got = file.ReadAt(head, sizeof head, 0);
    if (got < 5)
        return false;
    const char* const headEnd = head + got;
    if (Contains(head, headEnd, "%PDF-") || HasObjectHeader(head, headEnd))
        return true;
    char tail[kTrailerWindow];
    const std::int64_t tailStart = length > static_cast<std::int64_t>(sizeof tail)
                                       ? length - static_cast<std::int64_t>(sizeof tail)
                                       : 0;
    const std::int64_t tailGot = file.ReadAt(tail, sizeof tail, tailStart);
    return tailGot > 0 && Contains(tail, tail + tailGot, "startxref");
}

// The number of objects a cross-reference stream's dictionary lists: the
// counts of its /Index, or its /Size; -1 when they are no numbers.
long long ListedObjects(QPDFObjectHandle dict)
{
    QPDFObjectHandle index = dict.getKey("/Index");
    if (index.isArray())
    {
        long long listed = 0;
        const int n = index.getArrayNItems();
        for (int i = 1; i < n; i += 2)
        {
            QPDFObjectHandle count = index.getArrayItem(i);
            if (!count.isInteger() || count.getIntValue() < 0)
                return -1;
            listed += std::min<long long>(count.getIntValue(), std::numeric_limits<int>::max());
        }
        return listed;
    }
    QPDFObjectHandle size = dict.getKey("/Size");
    return size.isInteger() && size.getIntValue() >= 0 ? size.getIntValue() : -1;
}

// Whether the cross-reference streams the file's end leads to, followed by
// their /Prev, list no more objects than the file could hold, read before qpdf
// reads them: qpdf keeps an entry for each listed object, and a few kilobytes
// of stream can list hundreds of millions. Sections that are tables (one
// line of text per object) and anything unreadable are left to qpdf.
bool CrossReferenceFits(InputSource& source, const std::shared_ptr<InputSource>& shared,
                        qpdf_offset_t length)
{
    // Only holds what the dictionaries refer to; nothing is resolved. Made
    // when the first cross-reference stream is met: a file of tables needs
    // none.
    std::unique_ptr<QPDF> scratch;
    const long long limit =
        static_cast<long long>(static_cast<std::uint64_t>(length) / kFileBytesPerObject);
    long long listed = 0;
    std::set<qpdf_offset_t> seen;
    qpdf_offset_t offset = FindStartXref(source, length);
    for (int sections = 0;
         sections < kSectionsChecked && offset > 0 && offset < length && seen.insert(offset).second;
         ++sections)
    {
        source.seek(offset, SEEK_SET);
        QPDFTokenizer tokenizer;
        if (!tokenizer.readToken(shared, "xref", true).isInteger() ||
            !tokenizer.readToken(shared, "xref", true).isInteger() ||
            !tokenizer.readToken(shared, "xref", true).isWord("obj"))
            return true;
        if (!scratch)
        {
            scratch = std::make_unique<QPDF>();
            SilenceQpdf(*scratch);
            scratch->emptyPDF();
        }
        bool empty = false;
        QPDFObjectHandle dict = QPDFObjectHandle::parse(shared, "xref stream", tokenizer, empty,
                                                        nullptr, scratch.get());
        if (!dict.isDictionary())
            return true;
        const long long objects = ListedObjects(dict);
        if (objects < 0)
            return true;
        listed += objects;
        if (listed > limit)
            return false;
        QPDFObjectHandle prev = dict.getKey("/Prev");
        offset = prev.isInteger() ? static_cast<qpdf_offset_t>(prev.getIntValue()) : 0;
    }
    return true;
}

// A page tree node as qpdf reads it, references resolved.
PageTreeNode NodeOf(QPDFObjectHandle object)
{
    PageTreeNode node;
    node.dictionary = object.isDictionary();
    if (!node.dictionary)
        return node;
    node.intermediate = object.getKey("/Kids").isArray();
    QPDFObjectHandle count = object.getKey("/Count");
    if (count.isInteger() && count.getIntValue() >= 0 &&
        count.getIntValue() <= static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
    {
        node.counted = true;
        node.count = static_cast<std::uint32_t>(count.getIntValue());
    }
    return node;
}

// The children of a page tree root as qpdf reads them.
class QpdfKids : public PageTreeKids
{
public:
    explicit QpdfKids(QPDFObjectHandle root)
        : m_rootId(root.getObjGen()), m_kids(root.getKey("/Kids"))
    {
    }
    int Size() override { return m_kids.isArray() ? m_kids.getArrayNItems() : 0; }
    bool IsRoot(int i) override
    {
        QPDFObjectHandle kid = m_kids.getArrayItem(i);
        return kid.isIndirect() && kid.getObjGen() == m_rootId;
    }
    PageTreeNode Resolve(int i) override { return NodeOf(m_kids.getArrayItem(i)); }

private:
    QPDFObjGen m_rootId;
    QPDFObjectHandle m_kids;
};

// Counts the leaves under `root` without recursion, depth first. A node met
// again while it is being walked is a loop, and one met again after it is
// a node listed twice: both leave the tree unreadable, as the readers that
// cope with such a tree do not agree on what it shows. A page listed twice
// counts twice, as readers show it twice; the walk stops as soon as it has
// more pages than the file has `objects` in use. Returns the reason when the
// tree gives no count.
const char* WalkPageTree(QPDFObjectHandle root, std::size_t objects, std::uint32_t& pages)
{
    struct Step
    {
        QPDFObjectHandle node;
        bool leaving; // true: its children are done
    };
    std::uint64_t leaves = 0;
    std::set<QPDFObjGen> onPath;
    std::set<QPDFObjGen> done;
    std::vector<Step> pending{{root, false}};
    while (!pending.empty())
    {
        Step step = pending.back();
        pending.pop_back();
        if (step.leaving)
        {
            onPath.erase(step.node.getObjGen());
            done.insert(step.node.getObjGen());
            continue;
        }
        QPDFObjectHandle node = step.node;
        if (!node.isDictionary())
            continue;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
        {
            if (++leaves > objects || leaves > std::numeric_limits<std::uint32_t>::max())
                return kMorePagesThanObjects;
            continue;
        }
        if (node.isIndirect())
        {
            const QPDFObjGen id = node.getObjGen();
            if (onPath.count(id) != 0)
                return kLoops;
            if (done.count(id) != 0)
                return kNoPageTree;
            onPath.insert(id);
            pending.push_back({node, true});
        }
        const int n = kids.getArrayNItems();
        for (int i = n - 1; i >= 0; --i)
            pending.push_back({kids.getArrayItem(i), false});
    }
    pages = static_cast<std::uint32_t>(leaves);
    return nullptr;
}

// Adds the sizes of the `pages` pages under `root` to `sizes`. The count
// stands whatever happens here: a page tree qpdf could count but whose
// boxes it cannot all resolve within the budget leaves the sizes unknown.
void AddQpdfPageSizes(QPDFObjectHandle root, std::uint32_t pages, const PdfDecodeBudget& budget,
                      PageSizeTally& sizes)
{
    PageSizeTally read;
    try
    {
        QpdfPageSizes(root, pages, read);
    }
    catch (const std::exception&)
    {
        return;
    }
    if (!budget.Exceeded())
        sizes.Add(read);
}

// Counts the pages of the file `source` reads through qpdf, with or without
// qpdf's own repair of a damaged file. `damaged` is set when the file could
// not be read as it stands (an error, or no page tree where the trailer
// points): a rebuilt cross-reference section may then do better.
ExactPageCount CountWithQpdf(const std::shared_ptr<PdfFileSource>& source, bool repair,
                             const PdfDecodeBudget& budget, bool sizes, bool& damaged)
{
    damaged = false;
    // Each call has its own QPDF object and its own logger, which discards
    // what qpdf would say; nothing is shared between threads.
    QPDF pdf;
    SilenceQpdf(pdf);
    pdf.setAttemptRecovery(repair);
    QPDFObjectHandle root;
    try
    {
        source->seek(0, SEEK_SET);
        pdf.processInputSource(source);
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle catalog = trailer.isDictionary() ? trailer.getKey("/Root") : trailer;
        root = catalog.isDictionary() ? catalog.getKey("/Pages") : catalog;
    }
    catch (const QPDFExc& e)
    {
        if (e.getErrorCode() == qpdf_e_password)
            return NotExact(kEncrypted);
        damaged = true;
        return NotExact(budget.Exceeded() ? kTooLarge : kDamaged);
    }
    // What qpdf could not decode it made a null: a budget that ran out
    // explains a missing page tree better than damage does.
    if (budget.Exceeded())
        return NotExact(kTooLarge);
    if (!root.isDictionary())
    {
        damaged = true;
        return NotExact(kNoPageTree);
    }

    const std::size_t objects = pdf.getXRefTable().size();
    std::uint32_t pages = 0;
    QpdfKids kids(root);
    if (!RootCountHolds(NodeOf(root), objects, kids, pages))
    {
        const char* const broken = WalkPageTree(root, objects, pages);
        if (budget.Exceeded())
            return NotExact(kTooLarge);
        if (broken != nullptr)
            return NotExact(broken);
        if (pages == 0)
            return NotExact(kNoPages);
    }
    ExactPageCount counted = Exact(pages);
    if (sizes)
        AddQpdfPageSizes(root, pages, budget, counted.sizes);
    return counted;
}

ExactPageCount CountOpenPdf(ReadOnlyFile file, const wxString& path, const PdfDecodeBudget& budget,
                            bool sizes)
{
    const std::int64_t length = file.Length();
    if (length < 0)
        return NotExact("cannot be opened");
    if (!LooksLikePdf(file, length))
        return NotExact(kNotPdf);
    auto source = std::make_shared<PdfFileSource>(std::move(file), std::string(path.utf8_str()),
                                                  static_cast<qpdf_offset_t>(length));
    if (!CrossReferenceFits(*source, source, static_cast<qpdf_offset_t>(length)))
        return NotExact(kTooLarge);

    // Plain files need no more than their trailer, catalogue and page tree
    // root, looked up in place.
    std::uint32_t pages = 0;
    PageSizeTally quickSizes;
    if (QuickCountPdfPages(*source, static_cast<qpdf_offset_t>(length), pages,
                           sizes ? &quickSizes : nullptr))
    {
        ExactPageCount counted = Exact(pages);
        counted.sizes = std::move(quickSizes);
        return counted;
    }

    // Most other files read as they stand. qpdf's own repair of the others
    // tokenises the whole file, images and all, and finds no object in an
    // object stream; our rebuilt cross-reference section costs a few reads
    // per object and leads qpdf to those too. qpdf may still repair what the
    // section gets wrong.
    bool damaged = false;
    const ExactPageCount asItStands = CountWithQpdf(source, false, budget, sizes, damaged);
    if (!damaged || budget.Exceeded())
        return asItStands;
    std::string section;
    switch (RebuildCrossReference(*source, source, static_cast<qpdf_offset_t>(length), section))
    {
    case Rebuild::Rebuilt:
        source->Append(std::move(section));
        break;
    case Rebuild::LeftToQpdf:
        break;
    case Rebuild::NothingFound:
        return asItStands;
    }
    return CountWithQpdf(source, true, budget, sizes, damaged);
}
} // namespace

ExactPageCount CountPdfPagesExact(const wxString& path, bool sizes)
{
    InstallBoundedPdfDecoders();
    PdfDecodeBudget budget(kDecodeBudget);
    try
    {
        std::string reason;
        ReadOnlyFile file;
        if (!file.Open(path, reason))
            return NotExact(reason);
        return CountOpenPdf(std::move(file), path, budget, sizes);
    }
    catch (const QPDFExc& e)
    {
        if (budget.Exceeded())
            return NotExact(kTooLarge);
        return NotExact(e.getErrorCode() == qpdf_e_password ? kEncrypted : kDamaged);
    }
    catch (const std::bad_alloc&)
    {
        return NotExact(kOutOfMemory);
    }
    catch (...)
    {
        return NotExact(budget.Exceeded() ? kTooLarge : kDamaged);
    }
}
