#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include <qpdf/Constants.h>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/pdf_object.h"

// Any object of a plain PDF, read by the quick reading's own reader: for the
// readings that go through every page's resources and content (the colour
// of each page), where qpdf would parse every entry of the cross-reference
// sections, resolve each object into a map of its keys and keep every object
// it ever read until the file is done: hundreds of megabytes for a manual
// of a thousand pages.
//
// The reading is as strict as the quick count's: a reference to an object
// that is not where its entry says, a malformed object, anything qpdf would
// accept with a warning, makes the document Failed(), and the caller reads
// the file through qpdf instead. What it resolves it keeps for a while, in
// a cache of bounded size: a page's fonts and colour spaces are most often
// the previous page's.

class QuickReader;

// An object as read from the file: the dictionary of a stream, with where
// its data is; an inline image's dictionary, with its data.
struct QuickPdfNode
{
    PdfObject object;
    bool stream = false;
    qpdf_offset_t data = 0; // where a stream's data starts in the file
    long long length = 0;   // and how many bytes it has
    bool inlineData = false;
    std::string bytes; // an inline image's data, when inlineData
};

class QuickPdfHandle;

class QuickPdfDocument
{
public:
    QuickPdfDocument(InputSource& source, qpdf_offset_t length);
    ~QuickPdfDocument();
    QuickPdfDocument(const QuickPdfDocument&) = delete;
    QuickPdfDocument& operator=(const QuickPdfDocument&) = delete;

    // Reads the cross-reference sections and the trailer; false where the
    // quick reading does not read the file (encrypted, damaged, a section
    // it does not know).
    bool Open();
    // The newest trailer, once Open().
    QuickPdfHandle Trailer();

    // The object `number` of `generation`, read now or held from before. A
    // null handle, and the document Failed(), where it cannot be read.
    QuickPdfHandle Object(long long number, long long generation);

    // A stream's data as stored in the file (an inline image's as it was
    // given); false (and the document Failed()) where it cannot be read.
    // Charged to the decode budget of the calling thread, as decoded data
    // is; throws as PdfDecodeBudget::Charge() does.
    bool Stored(const QuickPdfNode& stream, std::string& raw);

    // Whether anything read went wrong: what was read since may be wrong.
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }

private:
    // The bytes `object` holds, about.
    static std::size_t HeldSize(const PdfObject& object, int depth);

    std::unique_ptr<QuickReader> m_reader;
    std::shared_ptr<const QuickPdfNode> m_trailer;
    std::unordered_map<std::uint64_t, std::shared_ptr<const QuickPdfNode>> m_held;
    std::size_t m_heldBytes = 0;
    qpdf_offset_t m_length;
    std::uint64_t m_parsed = 0; // the bytes of every object read, again or not
    bool m_failed = false;
};

// Decodes `raw` by the filters `filter` and `parms` (direct qpdf objects, as
// a stream's dictionary gives them) through qpdf's pipeline, with the
// bounded decoders, to `level`, into `out`. False where qpdf leaves the data
// as it is stored (a filter it does not undo at that level); throws what the
// decoders throw.
bool DecodeStoredPdfStream(const std::string& raw, QPDFObjectHandle filter, QPDFObjectHandle parms,
                           qpdf_stream_decode_level_e level, std::string& out);

// The direct object `object` as qpdf's own; false for a reference, which it
// does not resolve. Strings are decoded.
bool PdfObjectToQpdf(const PdfObject& object, QPDFObjectHandle& result);

// An object of a QuickPdfDocument, or within one, as much like a
// QPDFObjectHandle as the readings that take either need: a reference is
// resolved when it is reached. A default handle is null. Holds what it
// refers to; the document must outlive it.
class QuickPdfHandle
{
public:
    QuickPdfHandle() = default;
    // A handle to `node`'s object, indirect when `number` is not 0.
    QuickPdfHandle(QuickPdfDocument* document, std::shared_ptr<const QuickPdfNode> node,
                   long long number, long long generation);

    static QuickPdfHandle newNull() { return QuickPdfHandle(); }

    bool isInitialized() const { return m_object != nullptr; }
    bool isNull() const { return m_object == nullptr || m_object->Is(PdfObject::Kind::Null); }
    bool isBool() const { return Is(PdfObject::Kind::Boolean); }
    bool isInteger() const { return Is(PdfObject::Kind::Integer); }
    bool isNumber() const { return isInteger() || Is(PdfObject::Kind::Real); }
    bool isName() const { return Is(PdfObject::Kind::Name); }
    bool isString() const { return Is(PdfObject::Kind::String); }
    bool isArray() const { return Is(PdfObject::Kind::Array); }
    // As qpdf has it: a stream is no dictionary, its getDict() is.
    bool isDictionary() const { return Is(PdfObject::Kind::Dictionary) && !isStream(); }
    bool isStream() const;
    bool isIndirect() const { return m_number != 0; }
    bool isNameAndEquals(const std::string& name) const
    {
        return isName() && m_object->text == name;
    }

    QPDFObjGen getObjGen() const
    {
        return QPDFObjGen(static_cast<int>(m_number), static_cast<int>(m_generation));
    }
    long long getIntValue() const { return isInteger() ? m_object->number : 0; }
    double getNumericValue() const { return isNumber() ? PdfNumberValue(*m_object) : 0; }
    bool getBoolValue() const { return isBool() && m_object->number != 0; }
    std::string getName() const { return isName() ? m_object->text : std::string(); }
    std::string getStringValue() const
    {
        return isString() ? DecodePdfString(m_object->text) : std::string();
    }

    // A dictionary's (or a stream's dictionary's) value of `key`, null
    // where it has none.
    QuickPdfHandle getKey(const std::string& key) const;
    // Whether it has `key` with a value other than null, as qpdf's hasKey().
    bool hasKey(const std::string& key) const;
    // The keys with values other than null.
    std::set<std::string> getKeys() const;
    int getArrayNItems() const;
    QuickPdfHandle getArrayItem(int index) const;
    // A stream's dictionary.
    QuickPdfHandle getDict() const;

    // What the handle holds: the object read, and the stream it is of.
    const PdfObject* Object() const { return m_object; }
    const QuickPdfNode* Node() const { return m_node.get(); }

private:
    bool Is(PdfObject::Kind kind) const { return m_object != nullptr && m_object->Is(kind); }
    // `value`, within this handle's node: resolved where it is a reference.
    QuickPdfHandle Within(const PdfObject* value) const;

    QuickPdfDocument* m_document = nullptr;
    std::shared_ptr<const QuickPdfNode> m_node;
    const PdfObject* m_object = nullptr;
    long long m_number = 0;
    long long m_generation = 0;
    bool m_dictionaryOnly = false; // a stream's getDict()
};
