#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "office/xml_part.h"
#include "office/zip_package.h"

// What the readers of the two families of packages share, inside office/.

// A relationship of an Office Open XML part.
struct Relationship
{
    std::string id;
    std::string target; // the part it leads to, resolved from the package's root
};

// The relationships of `source` ("" for the package itself) whose type ends
// in `typeEnd` ("/officeDocument"), read from its .rels part; those that
// lead outside the package are left out. A missing .rels part gives none.
// False with `reason` when the part cannot be read.
bool ReadRelationships(ZipPackage& package, const std::string& source, std::string_view typeEnd,
                       std::vector<Relationship>& found, std::string& reason);

// A length as the formats write it ("21cm", "8.5in", "720pt"), in points;
// a bare number is in `bareUnit` points (1/20 for twips). -1 when it is
// no length.
double LengthInPoints(const char* text, double bareUnit);

// Whether an xsd:boolean is false ("0" or "false").
bool IsXmlFalse(const char* value);

// Readers of each family; `count` comes in not read.
void CountOoxmlPresentation(ZipPackage& package, bool sizes, FormatCount& count);
void CountOoxmlText(ZipPackage& package, bool sizes, FormatCount& count);
void CountOdfPresentation(ZipPackage& package, bool sizes, FormatCount& count);
void CountOdfText(ZipPackage& package, bool sizes, FormatCount& count);

// A doubt about a page count that `writer` wrote, or empty where it is a
// writer that lays its pages out and so counts them.
std::string WriterDoubt(const std::string& writer);
