#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A PDF object read straight from bytes, for the quick reading of plain
// files: qpdf's parser spends a thousand or more instructions a token on
// objects it can resolve and edit later, where the quick reading only looks
// up a few keys.
//
// The reading is strict: whatever qpdf would only accept with a warning
// (a keyword that is no object, a dictionary key that is no name, a key
// given twice, an odd number of dictionary entries, a reference to object
// 0) is malformed here, and the caller leaves the file to qpdf.
// A reference as an array of references holds it: eight bytes, where a
// PdfObject takes a hundred, for the page tree node that lists a million
// pages.
struct PdfReference
{
    std::uint32_t number;
    std::uint32_t generation;
};

struct PdfObject
{
    enum class Kind
    {
        Null,
        Boolean,
        Integer,
        Real,
        String,
        Name,
        Array,
        Dictionary,
        Reference,
    };

    // Written out, so that a new object (four for each page's box) is made
    // member by member rather than zeroed whole first.
    PdfObject() noexcept {}

    Kind kind = Kind::Null;
    // An integer's value, a reference's object number, a boolean's 0 or 1.
    long long number = 0;
    // A reference's generation.
    long long generation = 0;
    // A name with its slash and its #xx escapes decoded ("/Type"); a string
    // or a real as written. Nothing reads strings or reals but the check
    // that they are well formed.
    std::string text;
    // An array's items; a dictionary's values, in the order of `keys`.
    std::vector<PdfObject> items;
    // A dictionary's keys, names as in `text`.
    std::vector<std::string> keys;
    // The items of an array read with compact references that holds
    // nothing but references; `items` is then empty.
    std::vector<PdfReference> references;

    // The value of dictionary key `key`, or nullptr when the object is no
    // dictionary or the key is absent. A null value counts as present here:
    // Present() tells the two apart as qpdf does.
    const PdfObject* Find(const char* key) const;
    // Whether `key` has a value other than null.
    bool Present(const char* key) const;

    bool Is(Kind wanted) const { return kind == wanted; }

    // Empties the object for the next reading into it, keeping the room of
    // its keys and values: a reading of one object after another keeps
    // reusing it. Room for compact references goes, since a node of a
    // million kids is no reason to hold its eight megabytes after it.
    void Reset()
    {
        kind = Kind::Null;
        number = 0;
        generation = 0;
        text.clear();
        items.clear();
        keys.clear();
        std::vector<PdfReference>().swap(references);
    }
    // A name equal to `name` (with its slash).
    bool IsName(const char* name) const { return kind == Kind::Name && text == name; }
};

enum class PdfParse
{
    Parsed,    // the object is complete and `at` is just past it
    NeedMore,  // the bytes ran out before the object did
    Malformed, // no object the quick reading trusts starts here
};

// Objects more deeply nested than this are malformed.
constexpr int kPdfMaxNesting = 64;

// The keys of a dictionary whose values a reading keeps. The values of all
// other keys are read as strictly as ever, so that the object is parsed,
// malformed or cut short exactly where it would be, but nothing of them is
// built: a page's /Resources and /Annots, hundreds of references in a
// document with links, cost a walk over their bytes and no allocation.
class PdfKeptKeys
{
public:
    template <std::size_t N>
    constexpr explicit PdfKeptKeys(const std::string_view (&keys)[N]) : m_keys(keys), m_count(N)
    {
    }

    // Keeps every key but `keys`.
    template <std::size_t N> static constexpr PdfKeptKeys AllBut(const std::string_view (&keys)[N])
    {
        return PdfKeptKeys(keys, N, true);
    }

    // Whether `key`, a name with its slash and its escapes decoded, is kept.
    bool Keeps(std::string_view key) const
    {
        for (std::size_t i = 0; i < m_count; ++i)
            if (m_keys[i] == key)
                return !m_allBut;
        return m_allBut;
    }

private:
    constexpr PdfKeptKeys(const std::string_view* keys, std::size_t count, bool allBut)
        : m_keys(keys), m_count(count), m_allBut(allBut)
    {
    }

    const std::string_view* m_keys;
    std::size_t m_count;
    bool m_allBut = false;
};

// Reads one object from `at` on (white space and comments before it are
// skipped) into `object`. `end` is where the bytes at hand end, which may
// be before the object's end (NeedMore). With `compactReferences`, an array
// of nothing but references keeps them in `references`. With `kept`, a
// dictionary holds only the values of those keys.
PdfParse ParsePdfObject(const char*& at, const char* end, PdfObject& object,
                        bool compactReferences = false, const PdfKeptKeys* kept = nullptr);

// Moves `at` past PDF white space and comments.
// Returns false when the bytes ran out first (`at` is then `end`).
bool SkipPdfSpace(const char*& at, const char* end);

// Reads an integer token (optional sign, digits, ending at white space or a
// delimiter) after any white space and moves `at` past it. NeedMore when the
// bytes end before the token does, Malformed when the next token is
// something else; `at` then stays where it was.
PdfParse ReadPdfInteger(const char*& at, const char* end, long long& value);

// Reads the keyword `word` (after any white space) as ReadPdfInteger() reads
// an integer.
PdfParse ReadPdfKeyword(const char*& at, const char* end, const char* word);

// The bytes of a string as PdfObject holds it (as written: a literal with
// its parentheses and escapes, or hex between angle brackets).
std::string DecodePdfString(const std::string& written);

// The value of a number as PdfObject holds it: an integer, or a real as
// written.
double PdfNumberValue(const PdfObject& number);
