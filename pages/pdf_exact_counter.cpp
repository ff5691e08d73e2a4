// Exact PDF page counts through libqpdf.
#include "pages/exact_page_count.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pages/pdf_file_source.h"
#include "pages/read_only_file.h"

namespace
{
// Like most readers, qpdf accepts a header anywhere in the first kilobyte.
constexpr std::size_t kHeaderWindow = 1024;

const char* const kNotPdf = "not a PDF file";
const char* const kEncrypted = "encrypted with a password";
const char* const kDamaged = "damaged past repair";
const char* const kNoPageTree = "no readable page tree";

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

bool HasPdfHeader(const ReadOnlyFile& file)
{
    char head[kHeaderWindow];
    const std::int64_t got = file.ReadAt(head, sizeof head, 0);
    if (got < 5)
        return false;
    const auto size = static_cast<std::size_t>(got);
    for (std::size_t i = 0; i + 5 <= size; ++i)
        if (std::memcmp(head + i, "%PDF-", 5) == 0)
            return true;
    return false;
}

// A node's /Count when it is an integer from 0 to 2^32 - 1.
bool ReadCount(QPDFObjectHandle node, std::uint32_t& count)
{
    QPDFObjectHandle value = node.getKey("/Count");
    if (!value.isInteger())
        return false;
    const long long number = value.getIntValue();
    if (number < 0 || number > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
        return false;
    count = static_cast<std::uint32_t>(number);
    return true;
}

bool IsIntermediate(QPDFObjectHandle node)
{
    return node.isDictionary() && node.getKey("/Kids").isArray();
}

// Whether the first and the last few of a root's children are pages: what
// marks the flat tree most writers make.
bool EndsArePages(QPDFObjectHandle kids, int n, const QPDFObjGen& rootId)
{
    constexpr int kEnds = 4;
    for (int i = 0; i < n; i = (i + 1 == kEnds && n > 2 * kEnds) ? n - kEnds : i + 1)
    {
        QPDFObjectHandle kid = kids.getArrayItem(i);
        if (!kid.isDictionary() || (kid.isIndirect() && kid.getObjGen() == rootId) ||
            IsIntermediate(kid))
            return false;
    }
    return true;
}

// The root's /Count holds when its children account for it: every
// intermediate child brings its own /Count, every page one. Only the root and
// its direct children are resolved, never a content stream. A flat tree
// whose root has as many children as its /Count, with pages at both ends, is
// taken at its word: resolving each of hundreds of page objects would cost
// more than everything else the count does.
bool RootCountHolds(QPDFObjectHandle root, std::uint32_t& count)
{
    if (!ReadCount(root, count))
        return false;
    QPDFObjectHandle kids = root.getKey("/Kids");
    if (!kids.isArray())
        return false;
    const int n = kids.getArrayNItems();
    const QPDFObjGen rootId = root.getObjGen();
    if (n > 0 && static_cast<std::uint32_t>(n) == count && EndsArePages(kids, n, rootId))
        return true;
    std::uint64_t sum = 0;
    for (int i = 0; i < n && sum <= count; ++i)
    {
        QPDFObjectHandle kid = kids.getArrayItem(i);
        if (!kid.isDictionary() || (kid.isIndirect() && kid.getObjGen() == rootId))
            return false;
        if (IsIntermediate(kid))
        {
            std::uint32_t kidCount = 0;
            if (!ReadCount(kid, kidCount))
                return false;
            sum += kidCount;
        }
        else
        {
            sum += 1;
        }
    }
    return sum == count;
}

// Counts the leaves under `root` without recursion. An intermediate node is
// entered once only, so a tree that loops back on itself still ends; a page
// listed twice counts twice, as readers show it twice.
bool WalkPageTree(QPDFObjectHandle root, std::uint32_t& pages)
{
    std::uint64_t leaves = 0;
    std::set<QPDFObjGen> entered;
    std::vector<QPDFObjectHandle> pending{root};
    while (!pending.empty())
    {
        QPDFObjectHandle node = pending.back();
        pending.pop_back();
        if (!node.isDictionary())
            continue;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (!kids.isArray())
        {
            if (++leaves > std::numeric_limits<std::uint32_t>::max())
                return false;
            continue;
        }
        if (node.isIndirect() && !entered.insert(node.getObjGen()).second)
            continue;
        const int n = kids.getArrayNItems();
        for (int i = n - 1; i >= 0; --i)
            pending.push_back(kids.getArrayItem(i));
    }
    pages = static_cast<std::uint32_t>(leaves);
    return true;
}

ExactPageCount CountOpenPdf(ReadOnlyFile file, const wxString& path)
{
    if (!HasPdfHeader(file))
        return NotExact(kNotPdf);
    // Each call has its own QPDF object and its own logger, which discards
    // what qpdf would say; nothing is shared between threads.
    QPDF pdf;
    std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    pdf.setLogger(logger);
    pdf.setSuppressWarnings(true);

    const std::int64_t length = file.Length();
    if (length < 0)
        return NotExact("cannot be opened");
    auto source = std::make_shared<PdfFileSource>(std::move(file), std::string(path.utf8_str()),
                                                  static_cast<qpdf_offset_t>(length));
    pdf.processInputSource(source);

    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle catalog = trailer.isDictionary() ? trailer.getKey("/Root") : trailer;
    if (!catalog.isDictionary())
        return NotExact(kNoPageTree);
    QPDFObjectHandle root = catalog.getKey("/Pages");
    if (!root.isDictionary())
        return NotExact(kNoPageTree);

    std::uint32_t pages = 0;
    if (RootCountHolds(root, pages))
        return Exact(pages);
    if (WalkPageTree(root, pages))
        return Exact(pages);
    return NotExact(kNoPageTree);
}
} // namespace

ExactPageCount CountPdfPagesExact(const wxString& path)
{
    try
    {
        std::string reason;
        ReadOnlyFile file;
        if (!file.Open(path, reason))
            return NotExact(reason);
        return CountOpenPdf(std::move(file), path);
    }
    catch (const QPDFExc& e)
    {
        return NotExact(e.getErrorCode() == qpdf_e_password ? kEncrypted : kDamaged);
    }
    catch (const std::bad_alloc&)
    {
        return NotExact("out of memory");
    }
    catch (...)
    {
        return NotExact(kDamaged);
    }
}
