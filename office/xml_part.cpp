/*
 * Runs one package part through expat while it inflates and passes its elements and text to an
 * XmlHandler. The expat callbacks share one Reading through the user data pointer: it counts the
 * depth and records why parsing was stopped. A stop, for a fault or because the handler has
 * enough, makes XML_Parse fail, so the feed callback returns false and the inflating ends too.
 * ReadXmlPart then judges the outcome from the Reading before it looks at expat's own error.
 */
#include "office/xml_part.h"

#include <cstring>

#include <expat.h>

namespace
{
struct Reading
{
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    int depth = 0;
    // Why the reading was stopped short, when it is a fault.
    std::string fault;
    // The handler had what it needed.
    bool done = false;

    // Expat may still make a callback after XML_StopParser, so the first fault is kept and nothing
    // after Finish counts as one.
    void Stop(std::string why)
    {
        if (fault.empty() && !done)
            fault = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }
    void Finish()
    {
        done = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* reading = static_cast<Reading*>(data);
    // Raised before the test: the root is 1, an element at depth 256 passes and one at 257 stops
    // the reading.
    if (++reading->depth > kMaxXmlDepth)
    {
        reading->Stop("nests elements more than " + std::to_string(kMaxXmlDepth) + " deep");
        return;
    }
    if (!reading->handler->OnStart(name, attributes, reading->depth))
        reading->Finish();
}

void XMLCALL OnEnd(void* data, const XML_Char* name)
{
    auto* reading = static_cast<Reading*>(data);
    if (!reading->handler->OnEnd(name, reading->depth))
        reading->Finish();
    // Lowered only after the handler's call, so an element's end reports the same depth as its
    // start.
    --reading->depth;
}

void XMLCALL OnText(void* data, const XML_Char* text, int length)
{
    auto* reading = static_cast<Reading*>(data);
    if (length > 0 && !reading->handler->OnText(
                          std::string_view(text, static_cast<std::size_t>(length)), reading->depth))
        reading->Finish();
}

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<Reading*>(data)->Stop("declares a document type, which these formats never do");
}

void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                      const XML_Char*, const XML_Char*, const XML_Char*)
{
    static_cast<Reading*>(data)->Stop("declares an entity, which these formats never do");
}

// Owns the parser.
struct Parser
{
    // The space is what expat puts between a namespace's URI and the local name; every XmlName
    // comparison relies on it.
    XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
    ~Parser()
    {
        if (parser != nullptr)
            XML_ParserFree(parser);
    }
    Parser() = default;
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
};
} // namespace

bool ReadXmlPart(ZipPackage& package, const std::string& name, XmlHandler& handler,
                 std::string& reason, std::uint64_t limit, std::size_t piece)
{
    Parser owner;
    if (owner.parser == nullptr)
    {
        reason = "out of memory";
        return false;
    }
    Reading reading;
    reading.parser = owner.parser;
    reading.handler = &handler;
    XML_SetUserData(owner.parser, &reading);
    XML_SetElementHandler(owner.parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(owner.parser, OnText);
    XML_SetStartDoctypeDeclHandler(owner.parser, OnDoctype);
    XML_SetEntityDeclHandler(owner.parser, OnEntity);
    XML_SetParamEntityParsing(owner.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    bool stopped = false;
    std::string malformed;
    const auto feed = [&](const char* data, std::size_t size)
    {
        if (XML_Parse(owner.parser, data, static_cast<int>(size), XML_FALSE) == XML_STATUS_OK)
            return true;
        stopped = true;
        // XML_ERROR_ABORTED only means that a callback stopped the parser, which the Reading
        // explains; any other code is malformed XML.
        if (XML_GetErrorCode(owner.parser) != XML_ERROR_ABORTED)
            malformed = XML_ErrorString(XML_GetErrorCode(owner.parser));
        return false;
    };
    if (!package.Read(name, reason, feed, limit, piece))
        return false;
    // The empty final call tells expat that the text is complete, so an element left open or an
    // empty part becomes an error.
    if (!stopped && XML_Parse(owner.parser, nullptr, 0, XML_TRUE) != XML_STATUS_OK &&
        XML_GetErrorCode(owner.parser) != XML_ERROR_ABORTED)
        malformed = XML_ErrorString(XML_GetErrorCode(owner.parser));
    // Tested before `done`: for an empty element nested too deep, expat still calls OnEnd after
    // Stop, and the handler may finish there.
    if (!reading.fault.empty())
    {
        reason = "its part " + name + " " + reading.fault;
        return false;
    }
    if (reading.done)
        return true;
    if (!malformed.empty())
    {
        reason = "its part " + name + " is not well-formed XML (" + malformed + ")";
        return false;
    }
    return true;
}

// The value points into expat's storage and holds only during the OnStart call; copy it to keep
// it.
const char* XmlAttribute(const char** attributes, XmlName name)
{
    for (const char** at = attributes; at[0] != nullptr; at += 2)
        if (name == at[0])
            return at[1];
    return nullptr;
}

bool ParseXmlCount(std::string_view text, std::uint32_t& value)
{
    const std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos)
        return false;
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    std::uint64_t number = 0;
    for (std::size_t i = begin; i <= end; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + static_cast<unsigned>(text[i] - '0');
        // Tested at each digit, so the 64-bit sum cannot overflow: "4294967295" passes,
        // "4294967296" fails and leaves `value` untouched.
        if (number > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}
