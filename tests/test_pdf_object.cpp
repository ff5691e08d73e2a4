// The quick PDF count's own reader of objects: what it reads, what it
// refuses, and that it reads well-formed objects as qpdf's parser does.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdf/pdf_object.h"

namespace
{
// One line for an object, the same for our reading and qpdf's: strings show
// only that they are strings (qpdf decodes them, we keep them as written),
// dictionaries list their keys in order, those with a null value left out.
std::string Describe(const PdfObject& object)
{
    switch (object.kind)
    {
    case PdfObject::Kind::Null:
        return "null";
    case PdfObject::Kind::Boolean:
        return object.number != 0 ? "true" : "false";
    case PdfObject::Kind::Integer:
        return std::to_string(object.number);
    case PdfObject::Kind::Real:
        return "real " + object.text;
    case PdfObject::Kind::String:
        return "string";
    case PdfObject::Kind::Name:
        return object.text;
    case PdfObject::Kind::Reference:
        return std::to_string(object.number) + " " + std::to_string(object.generation) + " R";
    case PdfObject::Kind::Array:
    {
        std::string text = "[";
        for (const PdfReference& reference : object.references)
            text += " " + std::to_string(reference.number) + " " +
                    std::to_string(reference.generation) + " R";
        for (const PdfObject& item : object.items)
            text += " " + Describe(item);
        return text + " ]";
    }
    case PdfObject::Kind::Dictionary:
    {
        std::vector<std::pair<std::string, std::string>> entries;
        for (std::size_t i = 0; i < object.keys.size(); ++i)
            if (!object.items[i].Is(PdfObject::Kind::Null))
                entries.emplace_back(object.keys[i], Describe(object.items[i]));
        std::sort(entries.begin(), entries.end());
        std::string text = "<<";
        for (const auto& entry : entries)
            text += " " + entry.first + " " + entry.second;
        return text + " >>";
    }
    }
    return "?";
}

std::string Describe(QPDFObjectHandle object)
{
    if (object.isIndirect())
        return std::to_string(object.getObjGen().getObj()) + " " +
               std::to_string(object.getObjGen().getGen()) + " R";
    if (object.isNull())
        return "null";
    if (object.isBool())
        return object.getBoolValue() ? "true" : "false";
    if (object.isInteger())
        return std::to_string(object.getIntValue());
    if (object.isReal())
        return "real " + object.getRealValue();
    if (object.isString())
        return "string";
    if (object.isName())
        return object.getName();
    if (object.isArray())
    {
        std::string text = "[";
        for (int i = 0; i < object.getArrayNItems(); ++i)
            text += " " + Describe(object.getArrayItem(i));
        return text + " ]";
    }
    if (object.isDictionary())
    {
        // getKeys() would resolve each value to leave out the nulls, and
        // the references lead nowhere here.
        std::string text = "<<";
        for (auto entry : object.getDictAsMap()) // in order
            if (entry.second.isIndirect() || !entry.second.isNull())
                text += " " + entry.first + " " + Describe(entry.second);
        return text + " >>";
    }
    return "?";
}

// Parses `text`, which holds exactly the bytes at hand (so that ASan sees a
// read past them).
PdfParse Parse(const std::string& text, PdfObject& object, std::size_t& used)
{
    const std::vector<char> bytes(text.begin(), text.end());
    const char* const begin = bytes.data();
    const char* at = begin;
    const PdfParse result = ParsePdfObject(at, begin + bytes.size(), object);
    used = static_cast<std::size_t>(at - begin);
    return result;
}

// Random well-formed objects written in the ways writers write them: any
// white space or a comment between tokens, none after a delimiter.
class ObjectWriter
{
public:
    explicit ObjectWriter(unsigned seed) : m_random(seed) {}

    // An array or a dictionary, as the objects of a file the quick reading
    // looks at are.
    std::string Container() { return Object(0, 9 + Pick(2)); }

    std::string Object(int depth) { return Object(depth, Pick(depth < 4 ? 11 : 9)); }

private:
    std::string Object(int depth, int kind)
    {
        switch (kind)
        {
        case 0:
            return std::to_string(static_cast<long long>(m_random() % 2000000) - 1000000);
        case 1:
            return std::to_string(Pick(1000)) + "." + std::to_string(Pick(100));
        case 2:
            return Name();
        case 3:
            return "(a \\) b (nested (twice)) \\\\ c)";
        case 4:
            return "<41 42 4a>";
        case 5:
            return Pick(2) != 0 ? "true" : "false";
        case 6:
            return "null";
        case 7:
        case 8:
            return std::to_string(1 + Pick(5000)) + Space() + std::to_string(Pick(3)) + Space() +
                   "R";
        case 9:
        {
            std::string text = "[";
            const int n = Pick(6);
            for (int i = 0; i < n; ++i)
                text += (Pick(2) != 0 ? Space() : "") + Object(depth + 1) + Space();
            return text + "]";
        }
        default:
        {
            std::string text = "<<";
            std::vector<std::string> keys;
            const int n = Pick(6);
            for (int i = 0; i < n; ++i)
            {
                std::string key = Name();
                if (std::find(keys.begin(), keys.end(), key) != keys.end())
                    continue;
                keys.push_back(key);
                text += (Pick(2) != 0 ? Space() : "") + key + Space() + Object(depth + 1) + Space();
            }
            return text + ">>";
        }
        }
    }

    int Pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }

    std::string Name()
    {
        // No two the same once decoded: a key given twice is malformed.
        static const char* const names[] = {"/Type",   "/Count", "/K#69ds", "/A",
                                            "/#50age", "/",      "/a.b-c_d"};
        return names[Pick(static_cast<int>(sizeof names / sizeof names[0]))];
    }

    std::string Space()
    {
        static const char* const spaces[] = {" ",   "\n", "\r\n", "\t", "\f", " % a comment\n",
                                             "  \r"};
        return spaces[Pick(static_cast<int>(sizeof spaces / sizeof spaces[0]))];
    }

    std::mt19937 m_random;
};
} // namespace

TEST(PdfObjectReader, ReadsWhatItTrustsAndRefusesTheRest)
{
    const struct
    {
        const char* text;
        PdfParse result;
        const char* object; // when parsed
    } cases[] = {
        {"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", PdfParse::Parsed,
         "<< /Count 2 /Kids [ 3 0 R 4 0 R ] /Type /Pages >>"},
        {"<</Kids[3 0 R]/Count 1>>", PdfParse::Parsed, "<< /Count 1 /Kids [ 3 0 R ] >>"},
        {"% a comment\n<< /K#69ds [] /Count -0 >>", PdfParse::Parsed, "<< /Count 0 /Kids [ ] >>"},
        {"[1 2 R]", PdfParse::Parsed, "[ 1 2 R ]"},
        {"[1 2 3 R]", PdfParse::Parsed, "[ 1 2 3 R ]"},
        {"[1 2 /R]", PdfParse::Parsed, "[ 1 2 /R ]"},
        // References as writers put them, and as they may be put.
        {"[4294967295 65535 R 01 00 R]", PdfParse::Parsed, "[ 4294967295 65535 R 1 0 R ]"},
        {"[1 % a comment\n0\r\nR%\n 2 0 R]", PdfParse::Parsed, "[ 1 0 R 2 0 R ]"},
        {"[+1 0 R 4294967296 0 R]", PdfParse::Parsed, "[ 1 0 R 4294967296 0 R ]"},
        {"[(a\\)b(c)) <4142> true false null 1.5 -.5]", PdfParse::Parsed,
         "[ string string true false null real 1.5 real -.5 ]"},
        {"12 0 obj\n", PdfParse::Parsed, "12"}, // the header of the object after it
        {"12 0 obj", PdfParse::NeedMore, ""},   // "obj" might go on
        // Cut short: more bytes could still make an object of them.
        {"12", PdfParse::NeedMore, ""},
        {"12 0", PdfParse::NeedMore, ""},
        {"12 0 R", PdfParse::NeedMore, ""}, // "R" might go on
        {"[12 0 R", PdfParse::NeedMore, ""},
        {"<< /Count 2 >", PdfParse::NeedMore, ""},
        {"<< /Title (a \\", PdfParse::NeedMore, ""},
        {"[ tru", PdfParse::NeedMore, ""},
        {"/Nam#4", PdfParse::NeedMore, ""},
        {"   % a comment that goes on", PdfParse::NeedMore, ""},
        // What qpdf would only take with a warning, or not at all.
        {"<< /Count 1 /Count 2 >>", PdfParse::Malformed, ""},
        {"<< /Count >>", PdfParse::Malformed, ""},
        {"<< 1 2 >>", PdfParse::Malformed, ""},
        {"[ 0 0 R ]", PdfParse::Malformed, ""},
        {"[ 3 -1 R ]", PdfParse::Malformed, ""},
        {"[ 3 0 Rx ]", PdfParse::Malformed, ""},
        {"[ 3 0R ]", PdfParse::Malformed, ""},
        {"[ 3 0.0 R ]", PdfParse::Malformed, ""},
        {"[ endobj ]", PdfParse::Malformed, ""},
        {"[ truex ]", PdfParse::Malformed, ""},
        {"[ 12x ]", PdfParse::Malformed, ""},
        // A sign alone is no number (qpdf reads it as 0, with a warning).
        {"[ - ]", PdfParse::Malformed, ""},
        {"<< /Count + >>", PdfParse::Malformed, ""},
        {"[ -. ]", PdfParse::Malformed, ""},
        {"[ 99999999999999999999 ]", PdfParse::Malformed, ""},
        {"[ /A#00 ]", PdfParse::Malformed, ""},
        {"[ /A#4g ]", PdfParse::Malformed, ""},
        {"[ <41 zz> ]", PdfParse::Malformed, ""},
        {"[ ) ]", PdfParse::Malformed, ""},
        {"[ { ]", PdfParse::Malformed, ""},
        {"<< /A 1 ]", PdfParse::Malformed, ""},
        {"[ 1 >> ]", PdfParse::Malformed, ""},
        {">>", PdfParse::Malformed, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        PdfObject object;
        std::size_t used = 0;
        ASSERT_EQ(Parse(c.text, object, used), c.result);
        if (c.result == PdfParse::Parsed)
        {
            EXPECT_EQ(Describe(object), c.object);
        }
        else
        {
            EXPECT_EQ(used, 0u); // nothing consumed
        }
    }

    // Nesting is bounded.
    for (const int depth : {kPdfMaxNesting + 1, kPdfMaxNesting + 2})
    {
        const std::string nested = std::string(static_cast<std::size_t>(depth), '[') +
                                   std::string(static_cast<std::size_t>(depth), ']');
        PdfObject object;
        std::size_t used = 0;
        EXPECT_EQ(Parse(nested, object, used),
                  depth <= kPdfMaxNesting + 1 ? PdfParse::Parsed : PdfParse::Malformed);
    }
}

// Well-formed objects read as qpdf reads them, and every one cut short asks
// for more bytes instead of giving a different object.
TEST(PdfObjectReader, ReadsWellFormedObjectsAsQpdfDoes)
{
    QPDF context;
    context.emptyPDF();
    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        ObjectWriter writer(seed);
        // A keyword after the object ends it, as "endobj" does in a file.
        const std::string object = writer.Container();
        const std::string text = object + "\nendobj\n";
        SCOPED_TRACE(text);
        PdfObject ours;
        std::size_t used = 0;
        ASSERT_EQ(Parse(text, ours, used), PdfParse::Parsed);
        EXPECT_EQ(text.substr(used), "\nendobj\n");
        std::string theirs;
        try
        {
            theirs = Describe(QPDFObjectHandle::parse(&context, object));
        }
        catch (const std::exception& e)
        {
            theirs = e.what();
        }
        EXPECT_EQ(Describe(ours), theirs);
        for (std::size_t cut = 0; cut < object.size(); ++cut)
        {
            PdfObject partial;
            ASSERT_EQ(Parse(object.substr(0, cut), partial, used), PdfParse::NeedMore)
                << "cut after " << cut << " bytes";
        }
    }
}

// Arrays of nothing but references, read compactly, hold them at eight
// bytes each and read as the same object; any other array is held as
// before.
TEST(PdfObjectReader, HoldsArraysOfReferencesCompactly)
{
    const struct
    {
        const char* text;
        std::size_t references; // of the /Kids array
        std::size_t items;
    } cases[] = {
        {"<< /Kids [1 0 R 2 0 R 3 5 R] >>", 3, 0},
        {"<< /Kids [1 0 R 2 0 R 7] >>", 0, 3},
        {"<< /Kids [7 1 0 R] >>", 0, 2},
        {"<< /Kids [] >>", 0, 0},
        {"<< /Kids [[1 0 R] 2 0 R] >>", 0, 2},
        {"<< /Kids [1 0 R 4294967296 0 R] >>", 0, 2},
        {"<< /Kids [1 0 R 2 4294967296 R] >>", 0, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string text = c.text;
        PdfObject plain;
        PdfObject compact;
        const char* at = text.data();
        ASSERT_EQ(ParsePdfObject(at, text.data() + text.size(), plain), PdfParse::Parsed);
        at = text.data();
        ASSERT_EQ(ParsePdfObject(at, text.data() + text.size(), compact, true), PdfParse::Parsed);
        EXPECT_EQ(Describe(compact), Describe(plain));
        const PdfObject* kids = compact.Find("/Kids");
        ASSERT_NE(kids, nullptr);
        EXPECT_EQ(kids->references.size(), c.references);
        EXPECT_EQ(kids->items.size(), c.items);
        EXPECT_TRUE(plain.Find("/Kids")->references.empty());
    }
}

// A reading that keeps only some keys parses, refuses and asks for more
// exactly where the whole reading does, and keeps those keys' values as the
// whole reading reads them: on the table above, on random objects, on every
// cut of them and on every object with one of its bytes changed.
TEST(PdfObjectReader, KeepingSomeKeysReadsAsStrictlyAsKeepingAll)
{
    static constexpr std::string_view kKeys[] = {"/Type", "/Kids", "/A"};
    const PdfKeptKeys kept(kKeys);
    const auto check = [&](const std::string& text)
    {
        SCOPED_TRACE(text);
        const std::vector<char> bytes(text.begin(), text.end());
        const char* const begin = bytes.data();
        const char* const end = begin + bytes.size();
        PdfObject whole;
        PdfObject some;
        const char* wholeAt = begin;
        const char* someAt = begin;
        const PdfParse wholeResult = ParsePdfObject(wholeAt, end, whole, true);
        const PdfParse someResult = ParsePdfObject(someAt, end, some, true, &kept);
        ASSERT_EQ(someResult, wholeResult);
        EXPECT_EQ(someAt - begin, wholeAt - begin);
        if (wholeResult != PdfParse::Parsed)
            return;
        if (!whole.Is(PdfObject::Kind::Dictionary))
        {
            EXPECT_EQ(Describe(some), Describe(whole));
            return;
        }
        ASSERT_TRUE(some.Is(PdfObject::Kind::Dictionary));
        std::size_t keptKeys = 0;
        for (std::size_t i = 0; i < whole.keys.size(); ++i)
        {
            const PdfObject* value = some.Find(whole.keys[i].c_str());
            if (!kept.Keeps(whole.keys[i]))
            {
                EXPECT_EQ(value, nullptr) << whole.keys[i];
                continue;
            }
            ++keptKeys;
            ASSERT_NE(value, nullptr) << whole.keys[i];
            EXPECT_EQ(Describe(*value), Describe(whole.items[i]));
        }
        EXPECT_EQ(some.keys.size(), keptKeys);
    };

    for (const char* text :
         {"<< /Type /Page /Resources << /Font << /F1 5 0 R >> /ProcSet [/PDF /Text] >> "
          "/Annots [7 0 R 8 0 R] /A 1 >>",
          "<< /B << /C 1 /C 2 >> /A 1 >>", "<< /B << /C 1 /#43 2 >> >>", "<< /B [ 0 0 R ] /A 1 >>",
          "<< /B [ 3 -1 R ] >>", "<< /B [ truex ] >>", "<< /B [ /X#00 ] >>",
          "<< /B (unbalanced ( >>", "<< /B <4g> >>", "<< /B 1 /#42 2 >>",
          "<< /B << /A 1 >> /A << /B 2 >> >>", "<< /B 12 0 R /A 3 0 R >>",
          "<< /T#79pe /Pages /B [1 2 3 R] >>",
          "<< /K1 1 /K2 2 /K3 3 /K4 4 /K5 5 /K6 6 /K7 7 /K8 8 /K9 9 /K10 10 /K11 11 /K12 12 "
          "/K13 13 /K14 14 /K15 15 /K16 16 /K17 17 /K#31 18 /A 1 >>",
          "<< /B << /K1 1 /K2 2 /K3 3 /K4 4 /K5 5 /K6 6 /K7 7 /K8 8 /K9 9 /K10 10 /K11 11 "
          "/K12 12 /K13 13 /K14 14 /K15 15 /K16 16 /K17 17 /K1 18 >> >>",
          "<< /B [[[[1]]]] /A [2] >>", "[ << /B 1 /B 2 >> ]"})
        check(text);
    // Nesting is bounded inside what is skipped as inside what is kept.
    for (const int depth : {kPdfMaxNesting - 1, kPdfMaxNesting, kPdfMaxNesting + 1})
        check("<< /B " + std::string(static_cast<std::size_t>(depth), '[') +
              std::string(static_cast<std::size_t>(depth), ']') + " >>");

    std::mt19937 random(7);
    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        ObjectWriter writer(seed);
        const std::string object = "<< /B " + writer.Object(1) + " " + writer.Container().substr(2);
        check(object + "\nendobj\n");
        for (std::size_t cut = 0; cut < object.size(); cut += 1 + object.size() / 40)
            check(object.substr(0, cut));
        for (int change = 0; change < 20; ++change)
        {
            std::string changed = object;
            changed[random() % changed.size()] = "[]<>()/%#R0 1-.e\\\n"[random() % 18];
            check(changed + " endobj ");
        }
    }
}
