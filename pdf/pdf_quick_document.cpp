// Objects of a plain PDF as handles that resolve their references when
// reached.
#include "pdf/pdf_quick_document.h"

#include <cstdlib>
#include <limits>
#include <utility>

namespace
{
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::string DecodePdfString(const std::string& written)
{
    std::string bytes;
    if (written.size() < 2)
        return bytes;
    if (written.front() == '<')
    {
        int high = -1;
        for (std::size_t i = 1; i + 1 < written.size(); ++i)
        {
            const int digit = HexDigit(written[i]);
            if (digit < 0)
                continue;
            if (high < 0)
            {
                high = digit;
                continue;
            }
            bytes += static_cast<char>(high * 16 + digit);
            high = -1;
        }
        // An odd digit at the end stands for its high half.
        if (high >= 0)
            bytes += static_cast<char>(high * 16);
        return bytes;
    }
    // A literal: between its outer parentheses, with its escapes.
    const char* p = written.data() + 1;
    const char* const end = written.data() + written.size() - 1;
    while (p < end)
    {
        const char c = *p++;
        if (c == '\r')
        {
            // An end of line in a literal is a line feed, however written.
            if (p < end && *p == '\n')
                ++p;
            bytes += '\n';
            continue;
        }
        if (c != '\\' || p == end)
        {
            bytes += c;
            continue;
        }
        const char e = *p++;
        switch (e)
        {
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'b':
            bytes += '\b';
            break;
        case 'f':
            bytes += '\f';
            break;
        case '\r':
            if (p < end && *p == '\n')
                ++p;
            break; // a line continued
        case '\n':
            break;
        default:
            if (e >= '0' && e <= '7')
            {
                int value = e - '0';
                for (int i = 0; i < 2 && p < end && *p >= '0' && *p <= '7'; ++i)
                    value = value * 8 + (*p++ - '0');
                bytes += static_cast<char>(value & 0xff);
            }
            else
            {
                bytes += e; // \( \) \\ and any other byte stand for themselves
            }
        }
    }
    return bytes;
}

double PdfNumberValue(const PdfObject& number)
{
    if (number.Is(PdfObject::Kind::Integer))
        return static_cast<double>(number.number);
    if (!number.Is(PdfObject::Kind::Real))
        return 0;
    // As written: a sign, digits and one point, read without the locale.
    const char* p = number.text.data();
    const char* const end = p + number.text.size();
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    double value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + (*p - '0');
    if (p != end && *p == '.')
    {
        double scale = 0.1;
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p, scale /= 10)
            value += (*p - '0') * scale;
    }
    return negative ? -value : value;
}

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
    const std::size_t n =
        m_object->items.empty() ? m_object->references.size() : m_object->items.size();
    return static_cast<int>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
}

QuickPdfHandle QuickPdfHandle::getArrayItem(int index) const
{
    if (index < 0 || index >= getArrayNItems())
        return QuickPdfHandle();
    const auto i = static_cast<std::size_t>(index);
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
    dictionary.m_dictionaryOnly = true;
    dictionary.m_number = 0;
    dictionary.m_generation = 0;
    return dictionary;
}
