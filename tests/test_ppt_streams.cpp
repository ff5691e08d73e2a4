// The PowerPoint record reader on hand-built "Current User" and
// "PowerPoint Document" streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ppt/ppt_stream_reader.h"
#include "tests/hostile_files.h"
#include "tests/test_pages_util.h"

namespace
{
// Small builders turn numbers into little-endian records, and records into the two streams a
// presentation is read from; the tests then hand those streams to CountPptSlidesInStreams and
// compare the count, the reason or the slide sizes. Records refer to each other by byte offset, so
// each stream is built from the back of the chain forwards: document container, persist directory,
// user edit, and last the Current User record that names the newest edit. Faults are made by
// giving a builder a false length or offset, or by overwriting bytes at fixed places in a finished
// stream.
constexpr std::uint16_t kRtDocument = 0x03E8;
constexpr std::uint16_t kRtDocumentAtom = 0x03E9;
constexpr std::uint16_t kRtSlidePersistAtom = 0x03F3;
constexpr std::uint16_t kRtTextHeaderAtom = 0x0F9F;
constexpr std::uint16_t kRtSlideListWithText = 0x0FF0;
constexpr std::uint16_t kRtUserEditAtom = 0x0FF5;
constexpr std::uint16_t kRtCurrentUserAtom = 0x0FF6;
constexpr std::uint16_t kRtPersistDirectoryAtom = 0x1772;
constexpr std::uint16_t kRtCryptSession10Container = 0x2F14;

// CurrentUser writes one of these into its header. The encrypted one is enough by itself for a
// refusal, even when the rest of the deck is plain.
constexpr std::uint32_t kPlainToken = 0xE391C05F;
constexpr std::uint32_t kEncryptedToken = 0xF3D1C4DF;

const std::string kDamaged = "damaged past repair";
const std::string kNotPpt = "not a PowerPoint 97-2003 file";
const std::string kEncrypted = "encrypted with a password";

std::string U16(std::uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string U32(std::uint32_t value)
{
    return U16(static_cast<std::uint16_t>(value)) + U16(static_cast<std::uint16_t>(value >> 16));
}

// A record: header (version and instance, type, length) and body. `length`
// overrides the body's true length where a test needs a lying header.
std::string Record(std::uint16_t version, std::uint16_t instance, std::uint16_t type,
                   const std::string& body, std::int64_t length = -1)
{
    // Any negative length means the true size, so a test can still declare a length of 0.
    const auto declared = static_cast<std::uint32_t>(length < 0 ? body.size() : length);
    // The version fills the low four bits and the instance the twelve above: a container (version
    // 0xF) of instance 1 starts with 0x001F. The header is always 8 bytes, which the offsets
    // patched by the tests rely on.
    return U16(static_cast<std::uint16_t>(version | instance << 4)) + U16(type) + U32(declared) +
           body;
}

// Children are joined without padding, and version 0xF marks the record as a container. A false
// length changes only this header, not those of the children.
std::string Container(std::uint16_t type, std::uint16_t instance,
                      const std::vector<std::string>& children, std::int64_t length = -1)
{
    std::string body;
    for (const std::string& child : children)
        body += child;
    return Record(0xF, instance, type, body, length);
}

// Five 32-bit fields make a 20-byte body, so the whole record takes 28 bytes.
std::string SlidePersist(std::uint32_t persistId, std::uint32_t slideId, std::uint32_t flags = 0)
{
    return Record(0, 0, kRtSlidePersistAtom,
                  U32(persistId) + U32(flags) + U32(1) + U32(slideId) + U32(0));
}

// A slide list: `slides` SlidePersistAtoms, each followed by a text header,
// as presentations store them.
std::string SlideList(std::uint16_t instance, int slides, std::int64_t length = -1)
{
    std::vector<std::string> children;
    for (int i = 0; i < slides; ++i)
    {
        // The flags alternate between 4 and 0, yet the tests expect every slide to be counted, so
        // a reader that went by the flag would fail: three slides carry 4, 0, 4 and must give 3.
        // The persist ids from 10 on appear in no directory built here, so the count has to come
        // from the list alone.
        children.push_back(SlidePersist(static_cast<std::uint32_t>(10 + i),
                                        static_cast<std::uint32_t>(256 + i), i % 2 == 0 ? 4 : 0));
        children.push_back(Record(0, 0, kRtTextHeaderAtom, U32(0)));
    }
    return Container(kRtSlideListWithText, instance, children, length);
}

std::string DocumentContainer(const std::vector<std::string>& lists, std::int64_t length = -1)
{
    // The atom's 40 bytes are zero, which leaves the slide size unknown. Tests of sizes put their
    // own atom into a container instead.
    std::vector<std::string> children{Record(1, 0, kRtDocumentAtom, std::string(40, '\0'))};
    children.insert(children.end(), lists.begin(), lists.end());
    return Container(kRtDocument, 0, children, length);
}

// One PersistDirectoryEntry run: first persist id and the offsets from it on.
using PersistRun = std::pair<std::uint32_t, std::vector<std::uint32_t>>;

std::string PersistDirectory(const std::vector<PersistRun>& runs)
{
    std::string body;
    for (const auto& [firstId, offsets] : runs)
    {
        // The first id takes the low 20 bits and the number of offsets the 12 above, and the ids
        // then run on by one. The run {5, {other, doc}} starts with 0x00200005 and gives id 5 to
        // the first offset and id 6 to the second.
        body += U32(firstId | static_cast<std::uint32_t>(offsets.size()) << 20);
        for (std::uint32_t offset : offsets)
            body += U32(offset);
    }
    return Record(0, 0, kRtPersistDirectoryAtom, body);
}

// Without a tail the body is 28 (0x1C) bytes and the record 36, which is why tests find the last
// edit at the stream's size minus (8 + 0x1C). Counted from the record's start, lastEdit stands at
// 16, directory at 20 and docId at 24. A lastEdit of 0 ends the chain. The tail holds the optional
// reference to an encryption record.
std::string UserEdit(std::uint32_t lastEdit, std::uint32_t directory, std::uint32_t docId = 1,
                     const std::string& tail = "")
{
    // The length is passed along with the literal because its first byte is zero and would
    // otherwise end the string.
    return Record(0, 0, kRtUserEditAtom,
                  U32(256) + U16(0) + std::string("\x00\x03", 2) + U32(lastEdit) + U32(directory) +
                      U32(docId) + U32(20) + U16(1) + U16(0) + tail);
}

// The edit's offset takes bytes 16 to 19 of the record, so 20 bytes are the least from which it
// can be read.
std::string CurrentUser(std::uint32_t editOffset, std::uint32_t token = kPlainToken)
{
    const std::string name = "tester";
    return Record(0, 0, kRtCurrentUserAtom,
                  U32(0x14) + U32(token) + U32(editOffset) +
                      U16(static_cast<std::uint16_t>(name.size())) + U16(0x03F4) +
                      std::string("\x03\x00\x00\x00", 4) + name + U32(8));
}

// A presentation's two streams, built record by record.
struct Streams
{
    std::string currentUser;
    std::string document;

    // Returns the offset at which the record starts, for use in records appended later. A record
    // must therefore be appended before any that names it.
    std::uint32_t Append(const std::string& record)
    {
        const auto at = static_cast<std::uint32_t>(document.size());
        document += record;
        return at;
    }
};

// The usual single-edit layout: DocumentContainer, directory, edit.
Streams OneEdit(const std::string& container)
{
    // The edit is appended last, so it ends the stream; cases that patch it by counting back from
    // the end depend on this. Persist id 1 is the docId UserEdit uses by default.
    Streams s;
    const std::uint32_t doc = s.Append(container);
    const std::uint32_t dir = s.Append(PersistDirectory({{1, {doc}}}));
    s.currentUser = CurrentUser(s.Append(UserEdit(0, dir)));
    return s;
}

Streams Slides(int slides)
{
    return OneEdit(DocumentContainer({SlideList(0, slides)}));
}

// Two edits: the first lists `olderSlides`, the second a new DocumentContainer
// with `newerSlides` under the same persist id.
Streams TwoEdits(int olderSlides, int newerSlides)
{
    // Both directories define id 1, so the newer must hide the older. Id 2 is left to the older
    // one alone.
    Streams s;
    const std::uint32_t doc1 = s.Append(DocumentContainer({SlideList(0, olderSlides)}));
    const std::uint32_t dir1 = s.Append(PersistDirectory({{1, {doc1}}, {2, {doc1}}}));
    const std::uint32_t edit1 = s.Append(UserEdit(0, dir1));
    const std::uint32_t doc2 = s.Append(DocumentContainer({SlideList(0, newerSlides)}));
    const std::uint32_t dir2 = s.Append(PersistDirectory({{1, {doc2}}}));
    s.currentUser = CurrentUser(s.Append(UserEdit(edit1, dir2)));
    return s;
}

// One deck and its expected outcome; the exact and notExact helpers below fill in the half that
// does not apply.
struct StreamCase
{
    const char* name;
    Streams streams;
    bool exact;
    std::uint32_t pages; // when exact
    std::string reason;  // when not
};

std::vector<StreamCase> StreamCases()
{
    std::vector<StreamCase> cases;
    // The streams are taken by value and moved into the list, so a block can go on using or
    // changing its own copy.
    auto exact = [&](const char* name, Streams s, std::uint32_t pages) {
        cases.push_back({name, std::move(s), true, pages, ""});
    };
    auto notExact = [&](const char* name, Streams s, const std::string& reason) {
        cases.push_back({name, std::move(s), false, 0, reason});
    };

    // The slide list and what is not in it.
    exact("three slides", Slides(3), 3);
    exact("no slides in an empty list", Slides(0), 0);
    exact("no slide list at all", OneEdit(DocumentContainer({})), 0);
    // Instances 1 and 2 must add nothing: the three lists hold 2, 4 and 4 slides, and only the 4
    // of instance 0 count.
    exact("masters and notes lists are not slides",
          OneEdit(DocumentContainer({SlideList(1, 2), SlideList(0, 4), SlideList(2, 4)})), 4);
    // The second list is neither added nor preferred, so the result is 2, not 7 or 5.
    exact("the first slide list of instance 0 counts",
          OneEdit(DocumentContainer({SlideList(0, 2), SlideList(0, 5)})), 2);
    // The second SlidePersistAtom sits inside a nested container. Only direct children of the list
    // count, so the result is 1.
    exact("records other than SlidePersistAtoms in the list are passed over",
          OneEdit(DocumentContainer({Container(kRtSlideListWithText, 0,
                                               {SlidePersist(3, 256), Record(0, 0, 0x0FA0, "ab"),
                                                Container(0x0FA1, 0, {SlidePersist(4, 257)})})})),
          1);

    // The edit chain.
    exact("the newest edit's container wins", TwoEdits(3, 5), 5);
    // Together with the case above, this rules out a reader that takes the larger count or adds
    // the two.
    exact("also when it lists fewer slides", TwoEdits(5, 2), 2);
    {
        // The newer edit's directory lacks the document; the older one has it.
        Streams s;
        const std::uint32_t doc = s.Append(DocumentContainer({SlideList(0, 4)}));
        const std::uint32_t dir1 = s.Append(PersistDirectory({{1, {doc}}}));
        const std::uint32_t edit1 = s.Append(UserEdit(0, dir1));
        // The newest directory knows only id 7 while its edit asks for id 1, so the lookup has to
        // go on to the older edit.
        const std::uint32_t dir2 = s.Append(PersistDirectory({{7, {doc}}}));
        s.currentUser = CurrentUser(s.Append(UserEdit(edit1, dir2)));
        exact("an entry only an older edit has still counts", s, 4);
    }
    {
        // docPersistIdRef need not be 1.
        Streams s;
        const std::uint32_t other = s.Append(DocumentContainer({SlideList(0, 9)}));
        const std::uint32_t doc = s.Append(DocumentContainer({SlideList(0, 6)}));
        // Ids 1 and 5 lead to the container with nine slides and only id 6 to the one with six, so
        // a fixed id or a lookup that stops at the start of a run gives 9.
        const std::uint32_t dir = s.Append(PersistDirectory({{1, {other}}, {5, {other, doc}}}));
        s.currentUser = CurrentUser(s.Append(UserEdit(0, dir, 6)));
        exact("the document is looked up by its persist id", s, 6);
    }
    {
        Streams s = Slides(2);
        const std::uint32_t edit = static_cast<std::uint32_t>(s.document.size()) - (8 + 0x1C);
        s.document.replace(edit + 16, 4, U32(edit)); // offsetLastEdit names itself
        notExact("an edit that names itself as the older one", s, kDamaged);
    }
    {
        Streams s = TwoEdits(2, 3);
        // Point the older edit back at the newer one.
        const std::uint32_t newer = static_cast<std::uint32_t>(s.document.size()) - (8 + 0x1C);
        // The search takes the first UserEditAtom header in the stream, which is the older edit
        // because it was appended first.
        const std::size_t older = s.document.find(U16(0) + U16(kRtUserEditAtom));
        s.document.replace(older + 16, 4, U32(newer));
        notExact("two edits that name each other", s, kDamaged);
    }
    {
        Streams s = TwoEdits(2, 3);
        const std::uint32_t newer = static_cast<std::uint32_t>(s.document.size()) - (8 + 0x1C);
        s.document.replace(newer + 16, 4, U32(0x7FFFFFF0));
        notExact("an older edit past the stream's end", s, kDamaged);
    }

    {
        // Every edit names the same directory: it is read once, not once per
        // edit (which made a megabyte deck take minutes).
        const hostile::PptStreams chain = hostile::PptSharedDirectoryChain(20000, 20000, 3);
        // Three slides are expected however long the chain is, so sharing a directory is not
        // damage in itself.
        exact("twenty thousand edits share one directory", {chain.currentUser, chain.document}, 3);
    }
    {
        // Directories that overlap add up to more bytes than the stream has.
        const hostile::PptStreams overlap = hostile::PptOverlappingDirectories(200);
        notExact("directories that overlap", {overlap.currentUser, overlap.document}, kDamaged);
        // The same layout with a single directory must still count, which shows that the overlap
        // is what gets the larger deck refused.
        const hostile::PptStreams one = hostile::PptOverlappingDirectories(1);
        exact("one directory of the same layout", {one.currentUser, one.document}, 2);
    }

    // Offsets and lengths that leave their stream.
    {
        Streams s = Slides(2);
        // An offset equal to the size leaves no byte for a header, so it is already out of range.
        s.currentUser = CurrentUser(static_cast<std::uint32_t>(s.document.size()));
        notExact("current edit at the stream's end", s, kDamaged);
    }
    {
        Streams s = Slides(2);
        // A bounds check that added the 8-byte header in 32 bits would wrap round to 7 and let
        // this offset pass.
        s.currentUser = CurrentUser(0xFFFFFFFF);
        notExact("current edit far past the end", s, kDamaged);
    }
    {
        Streams s = Slides(2);
        // Offset 0 holds the document container: a well-formed record, but not of the type a user
        // edit must have.
        s.currentUser = CurrentUser(0);
        notExact("current edit names no UserEditAtom", s, kDamaged);
    }
    {
        Streams s = Slides(2);
        const std::size_t edit = s.document.size() - (8 + 0x1C);
        // The length field stands 4 bytes into the header. The edit ends the stream, so 0x1D
        // instead of 0x1C reaches exactly one byte too far.
        s.document.replace(edit + 4, 4, U32(0x1D));
        notExact("edit length one past the end", s, kDamaged);
    }
    {
        Streams s;
        const std::uint32_t doc = s.Append(DocumentContainer({SlideList(0, 1)}));
        // The run claims three offsets, which with its first word need 16 bytes, but the record
        // holds 12. Reading on would take the following edit's header for an offset.
        const std::uint32_t dir = s.Append(
            Record(0, 0, kRtPersistDirectoryAtom, U32(1 | 3u << 20) + U32(doc) + U32(doc)));
        s.currentUser = CurrentUser(s.Append(UserEdit(0, dir)));
        notExact("directory entry with more offsets than its record holds", s, kDamaged);
    }
    {
        Streams s;
        const std::uint32_t doc = s.Append(DocumentContainer({SlideList(0, 1)}));
        // The run itself is complete, but the two bytes after it are too few for another run's
        // first word, and such a remainder is refused rather than ignored.
        const std::uint32_t dir =
            s.Append(Record(0, 0, kRtPersistDirectoryAtom, U32(1 | 1u << 20) + U32(doc) + "xy"));
        s.currentUser = CurrentUser(s.Append(UserEdit(0, dir)));
        notExact("directory with a stray two bytes", s, kDamaged);
    }
    {
        Streams s;
        s.Append(DocumentContainer({SlideList(0, 1)}));
        const std::uint32_t dir = s.Append(PersistDirectory({{1, {0xFFFFFF00}}}));
        s.currentUser = CurrentUser(s.Append(UserEdit(0, dir)));
        notExact("document offset past the end", s, kDamaged);
    }
    {
        Streams s;
        const std::uint32_t doc = s.Append(DocumentContainer({SlideList(0, 1)}));
        const std::uint32_t dir = s.Append(PersistDirectory({{2, {doc}}}));
        s.currentUser = CurrentUser(s.Append(UserEdit(0, dir)));
        notExact("document persist id missing from every directory", s, kDamaged);
    }
    {
        Streams s;
        s.Append(DocumentContainer({SlideList(0, 1)}));
        // Offset 8 is just past the container's header, where the DocumentAtom starts. It is a
        // sound record inside the stream, so only a check of its type finds the fault.
        const std::uint32_t dir = s.Append(PersistDirectory({{1, {8}}}));
        s.currentUser = CurrentUser(s.Append(UserEdit(0, dir)));
        notExact("document offset names another record", s, kDamaged);
    }
    notExact("document container longer than the stream",
             OneEdit(DocumentContainer({SlideList(0, 3)}, 0x7FFFFFFF)), kDamaged);
    // The children take 3 * (28 + 12) = 120 bytes while the list declares 65536, so it runs past
    // the container around it.
    notExact("slide list longer than its container",
             OneEdit(DocumentContainer({SlideList(0, 3, 0x10000)})), kDamaged);
    // The last child declares 21 bytes and has 20. The byte beyond belongs to the next record and
    // is still inside the stream, so each child has to be checked against its list, not just
    // against the stream.
    notExact("slide list child longer than the list",
             OneEdit(DocumentContainer(
                 {Container(kRtSlideListWithText, 0,
                            {SlidePersist(3, 256),
                             Record(0, 0, kRtSlidePersistAtom, std::string(20, '\0'), 21)})})),
             kDamaged);
    // Five bytes are left where a header needs eight. The slide already read does not save the
    // list, as a partial count is not given.
    notExact("slide list cut inside a child header",
             OneEdit(DocumentContainer({Container(kRtSlideListWithText, 0,
                                                  {SlidePersist(3, 256), std::string(5, '\0')})})),
             kDamaged);

    // Encryption.
    {
        // The offset is the same as before and every record stays readable, so the token alone
        // causes the refusal.
        Streams s = Slides(2);
        s.currentUser = CurrentUser(static_cast<std::uint32_t>(s.document.size() - (8 + 0x1C)),
                                    kEncryptedToken);
        notExact("encrypted header token", s, kEncrypted);
    }
    {
        Streams s;
        const std::uint32_t doc = s.Append(DocumentContainer({SlideList(0, 2)}));
        const std::uint32_t crypt =
            s.Append(Container(kRtCryptSession10Container, 0, {Record(0, 0, 0x2F15, "xx")}));
        // The run gives the encryption container id 2, which the edit's tail then names. The
        // Current User token is the plain one here, so encryption must also be found through the
        // edit.
        const std::uint32_t dir = s.Append(PersistDirectory({{1, {doc, crypt}}}));
        s.currentUser = CurrentUser(s.Append(UserEdit(0, dir, 1, U32(2))));
        notExact("edit naming a CryptSession10Container", s, kEncrypted);
    }
    {
        Streams s;
        const std::uint32_t doc = s.Append(DocumentContainer({SlideList(0, 2)}));
        const std::uint32_t dir = s.Append(PersistDirectory({{1, {doc}}}));
        // The field is present but 0, so having the longer edit record is not enough to call a
        // deck encrypted.
        s.currentUser = CurrentUser(s.Append(UserEdit(0, dir, 1, U32(0))));
        exact("an encryption field that names nothing", s, 2);
    }

    // Not a presentation.
    notExact("empty streams", Streams{}, kNotPpt);
    {
        Streams s = Slides(1);
        // The 40-byte body is long enough for every field that is read, so the refusal can only
        // come from the record type.
        s.currentUser = Record(0, 0, 0x0FF7, std::string(40, '\0'));
        notExact("Current User holds another record", s, kNotPpt);
    }
    {
        Streams s = Slides(1);
        // Nineteen bytes cut off the last byte of the edit's offset. This counts as no
        // presentation, whereas an offset that can be read but leads nowhere counts as damage.
        s.currentUser = s.currentUser.substr(0, 19);
        notExact("Current User too short for the offset", s, kNotPpt);
    }
    return cases;
}

// Each stream is copied into a buffer of exactly its own size, so a read past either end leaves
// the allocation. The buffers live until the call has returned.
ExactPageCount Count(const std::string& currentUser, const std::string& document)
{
    const ExactBytes user(currentUser);
    const ExactBytes doc(document);
    return CountPptSlidesInStreams(user.Data(), user.Size(), doc.Data(), doc.Size());
}
} // namespace

TEST(CountPptSlidesInStreams, ReadsTheRecordStructure)
{
    for (const StreamCase& c : StreamCases())
    {
        SCOPED_TRACE(c.name);
        const ExactPageCount result = Count(c.streams.currentUser, c.streams.document);
        EXPECT_EQ(result.exact, c.exact);
        // Pages are compared only for an exact result; for a refusal the reason alone is checked.
        if (c.exact)
        {
            EXPECT_EQ(result.pages, c.pages);
            EXPECT_EQ(result.reason, "");
        }
        else
        {
            EXPECT_EQ(result.reason, c.reason);
        }
    }
}

// Null pointers with size 0 must be answered without being read, and with the same reason as empty
// streams.
TEST(CountPptSlidesInStreams, NullStreamsAreNoPresentation)
{
    const ExactPageCount result = CountPptSlidesInStreams(nullptr, 0, nullptr, 0);
    EXPECT_FALSE(result.exact);
    EXPECT_EQ(result.reason, kNotPpt);
}

// The newest edit stands at the stream's end, so every shorter stream loses
// it; each prefix is an exactly sized buffer, so ASan sees any read past it.
TEST(CountPptSlidesInStreams, EveryTruncationIsDamageNotACount)
{
    const Streams s = TwoEdits(3, 4);
    // The whole deck has to count first, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(Count(s.currentUser, s.document).exact);
    // The Current User record stays whole and keeps naming the newest edit, so even an empty
    // document stream is damage here rather than no presentation.
    for (std::size_t size = 0; size < s.document.size(); ++size)
    {
        SCOPED_TRACE(size);
        const ExactPageCount result = Count(s.currentUser, s.document.substr(0, size));
        EXPECT_FALSE(result.exact);
        EXPECT_EQ(result.reason, kDamaged);
    }
    // These are the lengths at which the edit's offset is incomplete. Only the lack of a count is
    // checked, not the reason.
    for (std::size_t size = 0; size < 20; ++size)
    {
        SCOPED_TRACE(size);
        EXPECT_FALSE(Count(s.currentUser.substr(0, size), s.document).exact);
    }
}

// Any single byte may be wrong; the reader must stay inside its buffers and
// either count or give a reason.
TEST(CountPptSlidesInStreams, SurvivesEveryByteFlipped)
{
    const Streams s = TwoEdits(2, 3);
    for (std::size_t i = 0; i < s.document.size(); ++i)
    {
        // A value may equal the byte already there, leaving the deck sound, so an exact result has
        // to be allowed.
        for (unsigned char value : {0x00, 0x7F, 0xFF})
        {
            std::string damaged = s.document;
            damaged[i] = static_cast<char>(value);
            const ExactPageCount result = Count(s.currentUser, damaged);
            // Each counted slide needs a record with a header of at least 8 bytes, so more than
            // size / 8 pages could not have come from the stream.
            if (result.exact)
                EXPECT_LE(result.pages, damaged.size() / 8) << "byte " << i;
            else
                EXPECT_FALSE(result.reason.empty()) << "byte " << i;
        }
    }
}

// Every slide has the size the DocumentAtom gives, in master units (576 to
// the inch); a deck without one that reads has slides of unknown size.
TEST(CountPptSlidesInStreams, EverySlideHasTheDocumentsSlideSize)
{
    // The given atom takes the place of the zeroed one DocumentContainer would add, so it is the
    // only DocumentAtom in the deck.
    const auto withAtom = [](const std::string& atom, int slides) {
        return OneEdit(Container(kRtDocument, 0, {atom, SlideList(0, slides)}));
    };
    // The sizes are signed and stored as their bit pattern: -5760 becomes 0xFFFFE980, which must
    // be read back as negative and not as a huge width.
    const auto sized = [](std::int32_t width, std::int32_t height)
    {
        return Record(1, 0, kRtDocumentAtom,
                      U32(static_cast<std::uint32_t>(width)) +
                          U32(static_cast<std::uint32_t>(height)) + std::string(32, '\0'));
    };
    // Dividing by 576 gives inches: 5760 by 4320 is 10 by 7.5, and 4762 by 6735 is 210 by 297 mm,
    // which is A4. A size without a name is given in whole millimetres, shorter side first: 6350
    // by 3572 is 280.0 by 157.5 mm, hence 158x280.
    const struct
    {
        const char* name;
        Streams streams;
        const char* size;
    } cases[] = {
        {"4:3 screen show", withAtom(sized(5760, 4320), 3), "Screen 4x3"},
        {"16:9 screen show", withAtom(sized(5760, 3240), 3), "Screen 16x9"},
        {"widescreen", withAtom(sized(7680, 4320), 3), "Widescreen"},
        {"A4 portrait", withAtom(sized(4762, 6735), 3), "A4"},
        {"28 by 15.75 cm", withAtom(sized(6350, 3572), 3), "158x280 mm"},
        {"a size of nothing", withAtom(sized(0, 0), 3), "unknown"},
        {"a negative size", withAtom(sized(-5760, 4320), 3), "unknown"},
        {"an atom too short for the size", withAtom(Record(1, 0, kRtDocumentAtom, U32(5760)), 3),
         "unknown"},
        {"no DocumentAtom", OneEdit(Container(kRtDocument, 0, {SlideList(0, 3)})), "unknown"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ExactPageCount result = Count(c.streams.currentUser, c.streams.document);
        // An unusable size must not spoil the count: the decks with an unknown size are still
        // exact and have three slides.
        ASSERT_TRUE(result.exact) << result.reason;
        EXPECT_EQ(result.pages, 3u);
        using Sizes = std::vector<std::pair<std::string, std::uint32_t>>;
        // A single entry holding all three pages is expected, unknown sizes included, so no page
        // may be missing from the sizes.
        EXPECT_EQ(result.sizes.UpTo(result.pages).Ordered(), (Sizes{{c.size, 3}}));
    }
    // A deck without slides has no sizes.
    EXPECT_TRUE(Count(Slides(0).currentUser, Slides(0).document).sizes.Empty());
}
