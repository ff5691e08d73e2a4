#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "office/zip_package.h"

// Names of elements and attributes as the reader gives them: the
// namespace's URI, a space, the local name ("urn:...:drawing:1.0 page"); a
// name in no namespace is the local name alone.
using XmlName = std::string_view;

// What a part's reader is told, element by element. Each call returns false
// to stop reading: the reader has what it needs, which is no fault.
class XmlHandler
{
public:
    virtual ~XmlHandler() = default;
    // An element opens, `depth` 1 for the root; `attributes` are pairs of
    // name and value, ended by a null name.
    virtual bool OnStart(XmlName name, const char** attributes, int depth) = 0;
    virtual bool OnEnd(XmlName name, int depth)
    {
        (void)name;
        (void)depth;
        return true;
    }
    // Text inside the element at `depth`, maybe in several pieces.
    virtual bool OnText(std::string_view text, int depth)
    {
        (void)text;
        (void)depth;
        return true;
    }
};

// Reads the XML part `name` of `package` with expat, piece by piece as it
// inflates, and tells `handler`. A document type declaration is refused
// (with it, entity expansion: no part of these formats has one), as is
// nesting deeper than kMaxXmlDepth. False with `reason` when the part is
// missing, cannot be unpacked or is not well-formed up to where the
// handler stopped.
bool ReadXmlPart(ZipPackage& package, const std::string& name, XmlHandler& handler,
                 std::string& reason, std::uint64_t limit = ZipPackage::kMaxPartBytes,
                 std::size_t piece = ZipPackage::kPieceBytes);

inline constexpr int kMaxXmlDepth = 256;

// The value of the attribute `name` among `attributes`, or null.
const char* XmlAttribute(const char** attributes, XmlName name);

// A whole number that an element's text holds, decimal digits only, with
// white space around them as XML allows; false when it is anything else or
// does not fit in 32 bits.
bool ParseXmlCount(std::string_view text, std::uint32_t& value);
