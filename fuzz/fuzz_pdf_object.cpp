// The quick PDF reading's object reader on arbitrary bytes, read whole and
// read keeping only some keys: both must parse, refuse or ask for more
// bytes at the same place, and give the kept keys the same values.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf_object.h"

namespace
{
// One line for an object, enough to tell two readings apart.
std::string Describe(const PdfObject& object)
{
    std::string text = std::to_string(static_cast<int>(object.kind)) + ":" +
                       std::to_string(object.number) + ":" + std::to_string(object.generation) +
                       ":" + object.text + "[";
    for (const PdfReference& reference : object.references)
        text += std::to_string(reference.number) + " " + std::to_string(reference.generation) + ",";
    for (std::size_t i = 0; i < object.items.size(); ++i)
        text += (i < object.keys.size() ? object.keys[i] + "=" : std::string()) +
                Describe(object.items[i]) + ",";
    return text + "]";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::string_view kKeys[] = {"/Type", "/Kids", "/MediaBox"};
    static const PdfKeptKeys kept(kKeys);
    // Exactly the bytes given, so that a read past them is seen.
    const std::vector<char> bytes(data, data + size);
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    PdfObject whole;
    PdfObject some;
    const char* wholeAt = begin;
    const char* someAt = begin;
    const PdfParse wholeResult = ParsePdfObject(wholeAt, end, whole, true);
    const PdfParse someResult = ParsePdfObject(someAt, end, some, true, &kept);
    if (someResult != wholeResult || someAt != wholeAt)
        std::abort();
    if (wholeResult != PdfParse::Parsed)
        return 0;
    if (!whole.Is(PdfObject::Kind::Dictionary))
    {
        if (Describe(some) != Describe(whole))
            std::abort();
        return 0;
    }
    std::size_t keptKeys = 0;
    for (std::size_t i = 0; i < whole.keys.size(); ++i)
    {
        const PdfObject* value = some.Find(whole.keys[i].c_str());
        if (!kept.Keeps(whole.keys[i]))
        {
            if (value != nullptr)
                std::abort();
            continue;
        }
        ++keptKeys;
        if (value == nullptr || Describe(*value) != Describe(whole.items[i]))
            std::abort();
    }
    if (some.keys.size() != keptKeys)
        std::abort();
    return 0;
}
