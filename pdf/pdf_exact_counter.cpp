// Exact PDF page counts through libqpdf.
#include "pdf/pdf_exact_counter.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

#include "files/read_only_file.h"
#include "pdf/pdf_decode_bound.h"
#include "pdf/pdf_file_source.h"
#include "pdf/pdf_page_colours.h"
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

// Sections of one file's chain of updates. Honest files hold a few, or a few
// hundred for one saved again and again; each costs qpdf a read and a parse,
// and a longer chain is refused rather than followed.
constexpr int kMaxSections = 4096;

// Tokens of a cross-reference stream's dictionary, at most. It holds a few
// keys and two numbers per subsection in /Index; qpdf spends a few hundred
// bytes on each token it parses, so a dictionary of 200,000 filter names took
// 57 MB before its chain was refused. Longer ones are too large to read.
constexpr int kMaxDictionaryTokens = 1 << 16;

const char* const kNotPdf = "not a PDF file";
const char* const kEncrypted = "encrypted with a password";
const char* const kDamaged = "damaged past repair";
const char* const kNoPageTree = "no readable page tree";
const char* const kTooLarge = "too large to read exactly";
const char* const kOutOfMemory = "out of memory";
const char* const kLoops = "page tree loops back on itself";
const char* const kNoPages = "page tree holds no pages";
const char* const kMalformedTree = "page tree is malformed";
const char* const kMorePagesThanObjects = "page tree lists more pages than the file has objects";
const char* const kCutShort = "cut short: what is left of its page tree may hold fewer pages";
const char* const kUpdateCut = "cut short: its last update is incomplete";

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

// How the file ends. A PDF ends with "%%EOF" in its last kilobyte or so;
// one that does not was cut short (or never finished), and one with the
// start of an update after its last "%%EOF" lost the rest of that update.
// An update cut off right after an older "%%EOF" is not seen.
enum class Ending
{
    Whole,
    NoEof,
    UpdateCut,
};

Ending EndingOf(InputSource& source, qpdf_offset_t length)
{
    char tail[kTrailerWindow];
    const qpdf_offset_t start =
        length > static_cast<qpdf_offset_t>(sizeof tail) ? length - sizeof tail : 0;
    source.seek(start, SEEK_SET);
    const std::size_t got = source.read(tail, static_cast<std::size_t>(length - start));
    const char* eof = nullptr;
    for (const char* p = tail; tail + got - p >= 5; ++p)
        if (std::memcmp(p, "%%EOF", 5) == 0)
            eof = p;
    if (eof == nullptr)
        return Ending::NoEof;
    // Writers leave comments after the end (qpdf's test files note their
    // offsets there): only what is not a comment can be the start of an
    // update.
    std::string after;
    for (const char* p = eof + 5; p != tail + got; ++p)
    {
        if (*p == '%')
            while (p + 1 != tail + got && *(p + 1) != '\n' && *(p + 1) != '\r')
                ++p;
        else
            after += *p;
    }
    const char* const begin = after.data();
    const char* const end = begin + after.size();
    return HasObjectHeader(begin, end) || Contains(begin, end, "xref") ||
                   Contains(begin, end, "trailer")
               ? Ending::UpdateCut
               : Ending::Whole;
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
    if (!dict.isDictionary())
        return -1;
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

// Whether the cross-reference stream `dict` names more filters than a chain
// may hold. qpdf lists a stream's filter names, and the parsed array holds
// them too, before the first filter is made and refuses the chain: a long
// /Filter costs a few hundred bytes a name before anything is decoded, so it
// is refused here, before qpdf reads the file.
bool TooManyFilters(QPDFObjectHandle dict)
{
    if (!dict.isDictionary())
        return false;
    QPDFObjectHandle filters = dict.getKey("/Filter");
    return filters.isArray() && filters.getArrayNItems() > PdfDecodeBudget::kMaxFilters;
}

// Passes over the `count` entries of a cross-reference table from the source's
// position on, as qpdf reads them: two numbers and "n" or "f", whatever the
// spaces and line ends between them. Reads the file in blocks. False when an
// entry is malformed or missing, which qpdf does not read past either.
bool SkipTableEntries(InputSource& source, long long count)
{
    char block[4096];
    std::size_t size = 0;
    std::size_t at = 0;
    qpdf_offset_t blockStart = source.tell();
    const auto next = [&](char& c)
    {
        if (at == size)
        {
            blockStart += static_cast<qpdf_offset_t>(size);
            size = source.read(block, sizeof block);
            at = 0;
            if (size == 0)
                return false;
        }
        c = block[at++];
        return true;
    };
    const auto isSpace = [](char c)
    { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; };
    char c = ' ';
    for (long long entry = 0; entry < count; ++entry)
    {
        for (int field = 0; field < 3; ++field)
        {
            // Spaces before each field; at least one between them.
            int spaces = 0;
            for (; isSpace(c); ++spaces)
                if (!next(c))
                    return false;
            if (entry + field > 0 && spaces == 0)
                return false;
            if (field == 2)
            {
                if (c != 'n' && c != 'f')
                    return false;
                if (!next(c))
                    return false;
                continue;
            }
            if (!IsDigit(c))
                return false;
            while (IsDigit(c))
                if (!next(c))
                    return false;
        }
    }
    // Leaves the source at the character after the last entry.
    source.seek(blockStart + static_cast<qpdf_offset_t>(at) - (count > 0 ? 1 : 0), SEEK_SET);
    return true;
}

// Reads the cross-reference table whose "xref" the tokenizer has just read
// in a file of `length` bytes: `listed` receives the objects its readable
// subsections list, `trailer` its trailer. False when the table or its
// trailer is unreadable.
bool ReadTableSection(InputSource& source, const std::shared_ptr<InputSource>& shared,
                      QPDFTokenizer& tokenizer, QPDF& scratch, qpdf_offset_t length,
                      long long& listed, QPDFObjectHandle& trailer)
{
    // The shortest entry qpdf reads, "0 0 n" and a space: a subsection that
    // lists more than its bytes could hold is unreadable, not large.
    constexpr qpdf_offset_t kShortestEntry = 6;
    listed = 0;
    for (;;)
    {
        const QPDFTokenizer::Token token = tokenizer.readToken(shared, "xref", true);
        if (token.isWord("trailer"))
        {
            bool empty = false;
            trailer =
                QPDFObjectHandle::parse(shared, "trailer", tokenizer, empty, nullptr, &scratch);
            return trailer.isDictionary();
        }
        const QPDFTokenizer::Token countToken = tokenizer.readToken(shared, "xref", true);
        if (!token.isInteger() || !countToken.isInteger())
            return false;
        const std::string& digits = countToken.getValue();
        if (digits.empty() || digits[0] == '-' || digits.size() > 18)
            return false;
        const long long count = QUtil::string_to_ll(digits.c_str());
        if (count > (length - source.tell()) / kShortestEntry || !SkipTableEntries(source, count))
            return false;
        listed += count;
    }
}

// Whether the object that starts at the source's position ends within
// kMaxDictionaryTokens tokens (or the file ends first). The source is left
// where it was. Tokens cost no memory once read; the objects qpdf parses
// them into cost a few hundred bytes each.
bool ObjectIsShort(const std::shared_ptr<InputSource>& shared)
{
    const qpdf_offset_t start = shared->tell();
    QPDFTokenizer tokenizer;
    int depth = 0;
    bool ended = false;
    for (int tokens = 0; tokens < kMaxDictionaryTokens && !ended; ++tokens)
    {
        const QPDFTokenizer::token_type_e type =
            tokenizer.readToken(shared, "xref", true).getType();
        if (type == QPDFTokenizer::tt_dict_open || type == QPDFTokenizer::tt_array_open)
            ++depth;
        else if (type == QPDFTokenizer::tt_dict_close || type == QPDFTokenizer::tt_array_close)
            --depth;
        ended = depth <= 0 || type == QPDFTokenizer::tt_eof;
    }
    shared->seek(start, SEEK_SET);
    return ended;
}

// The dictionary of the cross-reference stream at `offset`; a null when
// there is none, or when it is too long to parse (`tooLong` is then set).
QPDFObjectHandle XrefStreamDictionary(const std::shared_ptr<InputSource>& shared,
                                      qpdf_offset_t offset, QPDF& scratch, bool& tooLong)
{
    tooLong = false;
    shared->seek(offset, SEEK_SET);
    QPDFTokenizer tokenizer;
    if (!tokenizer.readToken(shared, "xref", true).isInteger() ||
        !tokenizer.readToken(shared, "xref", true).isInteger() ||
        !tokenizer.readToken(shared, "xref", true).isWord("obj"))
        return QPDFObjectHandle::newNull();
    if (!ObjectIsShort(shared))
    {
        tooLong = true;
        return QPDFObjectHandle::newNull();
    }
    bool empty = false;
    return QPDFObjectHandle::parse(shared, "xref stream", tokenizer, empty, nullptr, &scratch);
}

// Whether the cross-reference sections the file's end leads to, followed by
// their /Prev to the oldest, list no more objects than the file could hold,
// read before qpdf reads them: qpdf keeps an entry for each listed object,
// and a few kilobytes of stream can list hundreds of millions. The whole
// chain counts, tables, streams and the streams a table's trailer names
// (/XRefStm) alike, and a chain of more than kMaxSections does not fit
// whatever its sections list. A section that cannot be read ends the look:
// qpdf cannot read it either, and what it then reads comes from the
// rebuilt section (pdf_rebuild.h) or its own repair.
bool CrossReferenceFits(InputSource& source, const std::shared_ptr<InputSource>& shared,
                        qpdf_offset_t length)
{
    // Only holds what the dictionaries refer to; nothing is resolved.
    QPDF scratch;
    SilenceQpdf(scratch);
    scratch.emptyPDF();
    // What the sections read so far leave of the objects the file could
    // hold.
    long long left =
        static_cast<long long>(static_cast<std::uint64_t>(length) / kFileBytesPerObject);
    const auto fits = [&left](long long objects)
    {
        if (objects > left)
            return false;
        left -= std::max(objects, 0LL);
        return true;
    };
    std::set<qpdf_offset_t> seen;
    qpdf_offset_t offset = FindStartXref(source, length);
    for (int sections = 0; offset > 0 && offset < length && seen.insert(offset).second; ++sections)
    {
        if (sections == kMaxSections)
            return false;
        source.seek(offset, SEEK_SET);
        QPDFTokenizer tokenizer;
        QPDFObjectHandle dict;
        if (tokenizer.readToken(shared, "xref", true).isWord("xref"))
        {
            long long objects = 0;
            const bool read =
                ReadTableSection(source, shared, tokenizer, scratch, length, objects, dict);
            if (!fits(objects))
                return false;
            if (!read)
                return true;
            QPDFObjectHandle stream = dict.getKey("/XRefStm");
            if (stream.isInteger() && stream.getIntValue() > 0 && stream.getIntValue() < length)
            {
                bool tooLong = false;
                QPDFObjectHandle streamDict = XrefStreamDictionary(
                    shared, static_cast<qpdf_offset_t>(stream.getIntValue()), scratch, tooLong);
                if (tooLong || TooManyFilters(streamDict) || !fits(ListedObjects(streamDict)))
                    return false;
            }
        }
        else
        {
            bool tooLong = false;
            dict = XrefStreamDictionary(shared, offset, scratch, tooLong);
            if (tooLong)
                return false;
            if (!dict.isDictionary())
                return true;
            if (TooManyFilters(dict))
                return false;
            const long long objects = ListedObjects(dict);
            if (objects < 0)
                return true;
            if (!fits(objects))
                return false;
        }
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
    QPDFObjectHandle kids = object.getKey("/Kids");
    node.intermediate = kids.isArray();
    node.kidsMalformed = !node.intermediate && !kids.isNull();
    node.typedPages = object.getKey("/Type").isNameAndEquals("/Pages");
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
// cope with such a tree do not agree on what it shows. Nodes are told apart
// by the object qpdf holds for them, so that a direct node or a /Kids array
// shared by several parents is met again as surely as an indirect one; a
// shared array would otherwise be walked once for every path that leads to
// it, exponentially often. A kid that is no dictionary, or a /Kids that is
// no array, is no tree either. A page listed twice counts twice, as readers
// show it twice; the walk stops as soon as it has more pages than the file
// has `objects` in use, or has looked at more kids than any honest tree of
// that many objects holds. Returns the reason when the tree gives no count.
const char* WalkPageTree(QPDFObjectHandle root, std::size_t objects, std::uint32_t& pages)
{
    struct Step
    {
        QPDFObjectHandle node;
        bool leaving; // true: its children are done
    };
    const std::uint64_t kidsBudget = std::uint64_t{4} * objects + 4096;
    std::uint64_t kidsRead = 0;
    std::uint64_t leaves = 0;
    std::set<const void*> onPath;
    std::set<const void*> done;
    std::set<const void*> arrays;
    std::vector<Step> pending{{root, false}};
    while (!pending.empty())
    {
        Step step = pending.back();
        pending.pop_back();
        const void* const id = step.node.getObjectPtr();
        if (step.leaving)
        {
            onPath.erase(id);
            done.insert(id);
            continue;
        }
        QPDFObjectHandle node = step.node;
        if (!node.isDictionary())
            return kMalformedTree;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
        {
            if (!kids.isNull())
                return kMalformedTree;
            if (++leaves > objects || leaves > std::numeric_limits<std::uint32_t>::max())
                return kMorePagesThanObjects;
            continue;
        }
        if (onPath.count(id) != 0)
            return kLoops;
        if (done.count(id) != 0 || !arrays.insert(kids.getObjectPtr()).second)
            return kNoPageTree;
        onPath.insert(id);
        pending.push_back({node, true});
        const int n = kids.getArrayNItems();
        kidsRead += static_cast<std::uint64_t>(n);
        if (kidsRead > kidsBudget)
            return kTooLarge;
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
    if (!RootIsWellFormed(NodeOf(root)))
        return NotExact(kMalformedTree);

    const std::size_t objects = pdf.getXRefTable().size();
    std::uint32_t pages = 0;
    QpdfKids kids(root);
    if (!RootCountHolds(NodeOf(root), objects, kids, pages))
    {
        const char* const broken = WalkPageTree(root, objects, pages);
        if (budget.Exceeded())
            return NotExact(kTooLarge);
        // A kid qpdf could not read where its entry points (a table whose
        // numbers are off by one, an offset into another update) is damage
        // that its repair may mend.
        if (broken == kMalformedTree && !repair && pdf.anyWarnings())
            damaged = true;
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

// The sizes of the pages the quick reading counted but did not size (a box
// by reference, a node below the root's children it does not read plainly):
// qpdf's, when qpdf counts the same pages; otherwise they stay unknown. The
// count is the one --exact gives without sizes either way.
void AddQpdfSizesOfSamePages(const std::shared_ptr<PdfFileSource>& source,
                             const PdfDecodeBudget& budget, ExactPageCount& counted)
{
    if (budget.Exceeded())
        return;
    try
    {
        bool damaged = false;
        ExactPageCount viaQpdf = CountWithQpdf(source, false, budget, true, damaged);
        if (viaQpdf.exact && viaQpdf.pages == counted.pages)
            counted.sizes = std::move(viaQpdf.sizes);
    }
    catch (const std::exception&)
    {
        // qpdf cannot read it as it stands: the sizes stay unknown.
    }
}

// Reads the colour of each page of the file `counted` counted, with a
// decode budget of its own (what the count decoded is not held against
// it): with `quick` (a file the quick count read) by our own reader of
// objects where it can, else through qpdf (with its repair after `repair`).
void AddPageColours(const std::shared_ptr<PdfFileSource>& source, bool quick, bool repair,
                    bool sizes, PdfDecodeBudget& budget, ExactPageCount& counted)
{
    if (!counted.exact)
        return;
    budget.Renew(kPdfColourDecodeBudget);
    ReadPdfPageColours(source, quick, repair, counted.pages, budget, counted.colours,
                       sizes ? &counted.sizes : nullptr);
}

ExactPageCount CountOpenPdf(ReadOnlyFile file, const wxString& path, PdfDecodeBudget& budget,
                            bool sizes, bool colour)
{
    const std::int64_t length = file.Length();
    if (length < 0)
        return NotExact("cannot be opened");
    if (!LooksLikePdf(file, length))
        return NotExact(kNotPdf);
    auto source = std::make_shared<PdfFileSource>(
        std::move(file), ReadOnlyFile::NameForLibraries(path), static_cast<qpdf_offset_t>(length));
    if (!CrossReferenceFits(*source, source, static_cast<qpdf_offset_t>(length)))
        return NotExact(kTooLarge);
    // What reads as the file before its last update is not the document.
    const Ending ending = EndingOf(*source, static_cast<qpdf_offset_t>(length));
    if (ending == Ending::UpdateCut)
        return NotExact(kUpdateCut);

    // Plain files need no more than their trailer, catalogue and page tree
    // root, looked up in place.
    std::uint32_t pages = 0;
    PageSizeTally quickSizes;
    bool sized = false;
    if (QuickCountPdfPages(*source, static_cast<qpdf_offset_t>(length), pages,
                           sizes ? &quickSizes : nullptr, &sized))
    {
        ExactPageCount counted = Exact(pages);
        if (sized)
            counted.sizes = std::move(quickSizes);
        else if (sizes)
            AddQpdfSizesOfSamePages(source, budget, counted);
        if (colour)
            AddPageColours(source, true, false, sizes, budget, counted);
        return counted;
    }
    // What the quick reading could not decode within the budget, qpdf
    // cannot either: it would only take longer to find out.
    if (budget.Exceeded())
        return NotExact(kTooLarge);

    // Most other files read as they stand. qpdf's own repair of the others
    // tokenises the whole file, images and all, and finds no object in an
    // object stream; our rebuilt cross-reference section costs a few reads
    // per object and leads qpdf to those too. qpdf may still repair what the
    // section gets wrong.
    bool damaged = false;
    ExactPageCount asItStands = CountWithQpdf(source, false, budget, sizes, damaged);
    if (!damaged || budget.Exceeded())
    {
        if (colour)
            AddPageColours(source, false, false, sizes, budget, asItStands);
        return asItStands;
    }
    // What a repair finds in a file cut short is no more than was there:
    // its pages are an upper bound, however well qpdf reads the rest.
    const bool cutShort = ending == Ending::NoEof;
    std::string section;
    std::int64_t pageObjects = -1;
    switch (RebuildCrossReference(*source, source, static_cast<qpdf_offset_t>(length), section,
                                  pageObjects))
    {
    case Rebuild::Rebuilt:
    {
        const auto appended = static_cast<qpdf_offset_t>(section.size());
        source->Append(std::move(section));
        // The rebuilt section leads on (/Prev) to the last cross-reference
        // stream the scan met, which no startxref may have named: it is held
        // to what the file could hold before qpdf reads it.
        if (!CrossReferenceFits(*source, source, static_cast<qpdf_offset_t>(length) + appended))
            return NotExact(kTooLarge);
        break;
    }
    case Rebuild::LeftToQpdf:
        break;
    case Rebuild::NothingFound:
        if (colour)
            AddPageColours(source, false, false, sizes, budget, asItStands);
        return asItStands;
    }
    ExactPageCount repaired = CountWithQpdf(source, true, budget, sizes, damaged);
    if (!repaired.exact)
    {
        repaired.pageObjects = pageObjects;
        return repaired;
    }
    if (cutShort)
    {
        repaired.exact = false;
        repaired.upperBound = true;
        repaired.reason = kCutShort;
        repaired.sizes = PageSizeTally();
    }
    else if (colour)
        AddPageColours(source, false, true, sizes, budget, repaired);
    return repaired;
}
} // namespace

ExactPageCount CountPdfPagesExact(const wxString& path, bool sizes, bool colour)
{
    std::string reason;
    int error = 0;
    ReadOnlyFile file;
    if (!file.Open(path, reason, &error))
    {
        ExactPageCount unread = NotExact(reason);
        unread.readError = error != 0 ? error : kNotRegularFileError;
        return unread;
    }
    return CountPdfPagesExact(std::move(file), path, sizes, colour);
}

ExactPageCount CountPdfPagesExact(ReadOnlyFile file, const wxString& path, bool sizes, bool colour)
{
    InstallBoundedPdfDecoders();
    PdfDecodeBudget budget(kDecodeBudget);
    try
    {
        return CountOpenPdf(std::move(file), path, budget, sizes, colour);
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
