// Objects of a plain PDF as handles that resolve their references when
// reached.
#include "pdf/pdf_quick_document.h"

#include <cstdlib>
#include <limits>
#include <utility>

// Converts direct parsed objects into qpdf's own, and gives handles that move through a plain PDF
// one value at a time. A handle pairs a pointer to a value with shared ownership of the node that
// value lies in, so stepping into a dictionary or array copies no objects. Key and item lookups
// lead either to another value in the same node or, for a reference, to the document, which
// supplies a new node. Lookups that find nothing give a null handle, so calls can be chained
// without checks between them.
bool PdfObjectToQpdf(const PdfObject& object, QPDFObjectHandle& result)
{
    switch (object.kind)
    {
    case PdfObject::Kind::Null:
        result = QPDFObjectHandle::newNull();
        return true;
    case PdfObject::Kind::Boolean:
        result = QPDFObjectHandle::newBool(object.number != 0);
        return true;
    case PdfObject::Kind::Integer:
        result = QPDFObjectHandle::newInteger(object.number);
        return true;
    case PdfObject::Kind::Real:
        result = QPDFObjectHandle::newReal(object.text);
        return true;
    case PdfObject::Kind::Name:
        result = QPDFObjectHandle::newName(object.text);
        return true;
    case PdfObject::Kind::String:
        result = QPDFObjectHandle::newString(DecodePdfString(object.text));
        return true;
    case PdfObject::Kind::Array:
        result = QPDFObjectHandle::newArray();
        // Items held compactly are all references, which cannot be converted here. On false,
        // `result` may already hold an empty or partly filled container, so callers must not use
        // it.
        if (!object.references.empty())
            return false;
        for (const PdfObject& item : object.items)
        {
            QPDFObjectHandle converted;
            if (!PdfObjectToQpdf(item, converted))
                return false;
            result.appendItem(converted);
        }
        return true;
    case PdfObject::Kind::Dictionary:
        result = QPDFObjectHandle::newDictionary();
        for (std::size_t i = 0; i < object.keys.size(); ++i)
        {
            QPDFObjectHandle converted;
            if (!PdfObjectToQpdf(object.items[i], converted))
                return false;
            result.replaceKey(object.keys[i], converted);
        }
        return true;
    case PdfObject::Kind::Reference:
        break;
    }
    return false;
}

QuickPdfHandle::QuickPdfHandle(QuickPdfDocument* document, std::shared_ptr<const QuickPdfNode> node,
                               long long number, long long generation)
    : m_document(document), m_node(std::move(node)), m_number(number), m_generation(generation)
{
    if (m_node)
        m_object = &m_node->object;
}

bool QuickPdfHandle::isStream() const
{
    // Values inside a stream's dictionary share its node, so the pointer comparison is what keeps
    // them from passing for the stream itself.
    return m_node && m_node->stream && m_object == &m_node->object && !m_dictionaryOnly;
}

QuickPdfHandle QuickPdfHandle::Within(const PdfObject* value) const
{
    if (value == nullptr)
        return QuickPdfHandle();
    if (value->Is(PdfObject::Kind::Reference))
    {
        if (m_document == nullptr)
            return QuickPdfHandle();
        return m_document->Object(value->number, value->generation);
    }
    // The number stays 0, so the value counts as direct; sharing the node keeps `value` alive
    // after this handle is gone.
    QuickPdfHandle direct;
    direct.m_document = m_document;
    direct.m_node = m_node;
    direct.m_object = value;
    return direct;
}

QuickPdfHandle QuickPdfHandle::getKey(const std::string& key) const
{
    if (!Is(PdfObject::Kind::Dictionary))
        return QuickPdfHandle();
    return Within(m_object->Find(key.c_str()));
}

bool QuickPdfHandle::hasKey(const std::string& key) const
{
    // Resolves a reference to decide, so this may read the file and can leave the document
    // Failed().
    return !getKey(key).isNull();
}

std::set<std::string> QuickPdfHandle::getKeys() const
{
    std::set<std::string> keys;
    if (!Is(PdfObject::Kind::Dictionary))
        return keys;
    for (std::size_t i = 0; i < m_object->keys.size(); ++i)
        if (!m_object->items[i].Is(PdfObject::Kind::Null))
            keys.insert(m_object->keys[i]);
    return keys;
}

int QuickPdfHandle::getArrayNItems() const
{
    if (!isArray())
        return 0;
    // An array fills either `items` or `references`; an empty one has neither and gives 0.
    const std::size_t n =
        m_object->items.empty() ? m_object->references.size() : m_object->items.size();
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

QuickPdfHandle QuickPdfHandle::getArrayItem(int index) const
{
    if (index < 0 || index >= getArrayNItems())
        return QuickPdfHandle();
    const auto i = static_cast<std::size_t>(index);
    // With [5 0 R 6 0 R] held this way, index 1 asks the document for object 6, generation 0.
    if (m_object->items.empty())
    {
        // An array of references only, held compactly.
        const PdfReference& ref = m_object->references[i];
        if (m_document == nullptr)
            return QuickPdfHandle();
        return m_document->Object(ref.number, ref.generation);
    }
    return Within(&m_object->items[i]);
}

QuickPdfHandle QuickPdfHandle::getDict() const
{
    if (!isStream())
        return QuickPdfHandle();
    // Direct, as qpdf has it: the stream is the object, not its dictionary.
    QuickPdfHandle dictionary = *this;
    // The copy still points at the node's own object, so only this flag makes isStream() false and
    // isDictionary() true.
    dictionary.m_dictionaryOnly = true;
    dictionary.m_number = 0;
    dictionary.m_generation = 0;
    return dictionary;
}
