// Rewrites a PowerPoint 97-2003 file into the variants the exact counter's
// tests need. Development tool of scripts/make_exact_test_data.sh, built and
// run by it; not part of the program.
//
//   ppt_variant list IN                  the compound file's streams and sizes
//   ppt_variant strip IN OUT             drops the summary streams (and with
//                                        them the preview picture)
//   ppt_variant second-edit IN OUT       appends a second edit whose slide list
//                                        lacks the last slide: a new
//                                        DocumentContainer, a PersistDirectoryAtom
//                                        that points persist id of the document
//                                        at it and a UserEditAtom chained to the
//                                        old one, named by Current User
//   ppt_variant truncate IN OUT          cuts the PowerPoint Document stream in
//                                        half
//   ppt_variant list-past-end IN OUT     makes the slide list's record length
//                                        point past the end of the stream
//   ppt_variant outline-flags IN OUT     clears the fNonOutlineData flag of the
//                                        SlidePersistAtoms of every slide but
//                                        the last, in the slide and the notes
//                                        lists, as PowerPoint writes the records
//                                        of slides that hold only outline text
//   ppt_variant fuzz-seed IN OUT         writes the two streams as one input of
//                                        fuzz/fuzz_ppt_exact_reader: the
//                                        Current User stream's length (2 bytes,
//                                        little-endian), that stream, then the
//                                        PowerPoint Document stream
// Every mode but list and fuzz-seed also strips. Error handling is minimal: this reads
// files we just wrote with LibreOffice.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

namespace
{
using Bytes = std::vector<unsigned char>;

std::uint32_t Get32(const Bytes& b, std::size_t at)
{
    if (at + 4 > b.size())
        throw std::runtime_error("read past the end");
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t Get16(const Bytes& b, std::size_t at)
{
    if (at + 2 > b.size())
        throw std::runtime_error("read past the end");
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<unsigned char>(v >> (8 * i));
}

void Append32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

Bytes ReadAll(GsfInput* in)
{
    Bytes bytes(static_cast<std::size_t>(gsf_input_size(in)));
    if (!bytes.empty() && gsf_input_read(in, bytes.size(), bytes.data()) == nullptr)
        throw std::runtime_error("cannot read a stream");
    return bytes;
}

struct Tree
{
    std::map<std::string, Bytes> streams; // top level only: all LibreOffice writes
    unsigned char classId[16] = {};
};

Tree Load(const char* path)
{
    GError* err = nullptr;
    GsfInput* source = gsf_input_stdio_new(path, &err);
    if (source == nullptr)
        throw std::runtime_error(std::string("cannot open ") + path);
    GsfInfile* ole = gsf_infile_msole_new(source, &err);
    if (ole == nullptr)
        throw std::runtime_error(std::string("no compound file: ") + path);
    Tree tree;
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole), tree.classId);
    for (int i = 0; i < gsf_infile_num_children(ole); ++i)
    {
        GsfInput* child = gsf_infile_child_by_index(ole, i);
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0)
            throw std::runtime_error("storages are not copied");
        tree.streams[gsf_infile_name_by_index(ole, i)] = ReadAll(child);
        g_object_unref(child);
    }
    g_object_unref(ole);
    g_object_unref(source);
    return tree;
}

void Save(const Tree& tree, const char* path)
{
    GError* err = nullptr;
    GsfOutput* sink = gsf_output_stdio_new(path, &err);
    if (sink == nullptr)
        throw std::runtime_error(std::string("cannot write ") + path);
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole), tree.classId);
    for (const auto& [name, bytes] : tree.streams)
    {
        // The summary streams hold LibreOffice's preview picture, most of the
        // file; nothing reads them for a slide count.
        if (name[0] == '\005')
            continue;
        GsfOutput* child = gsf_outfile_new_child(ole, name.c_str(), FALSE);
        gsf_output_write(child, bytes.size(), bytes.data());
        gsf_output_close(child);
        g_object_unref(child);
    }
    // Closing the compound file closes the sink under it too.
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(sink);
}

struct Record
{
    std::size_t offset;
    std::uint16_t instance;
    std::uint16_t type;
    std::uint32_t length;
};

Record RecordAt(const Bytes& b, std::size_t offset)
{
    Record r{offset, static_cast<std::uint16_t>(Get16(b, offset) >> 4), Get16(b, offset + 2),
             Get32(b, offset + 4)};
    if (offset + 8 + r.length > b.size())
        throw std::runtime_error("record past the end");
    return r;
}

std::vector<Record> Children(const Bytes& b, const Record& parent)
{
    std::vector<Record> children;
    for (std::size_t at = parent.offset + 8; at < parent.offset + 8 + parent.length;)
    {
        children.push_back(RecordAt(b, at));
        at += 8 + children.back().length;
    }
    return children;
}

// The newest edit, the DocumentContainer it names and the slide list in it.
struct Layout
{
    std::size_t editOffset;
    std::uint32_t docPersistId;
    Record document;
    Record slideList;
};

Layout Find(const Tree& tree)
{
    const Bytes& user = tree.streams.at("Current User");
    const Bytes& doc = tree.streams.at("PowerPoint Document");
    Layout layout{};
    layout.editOffset = Get32(user, 16);
    const Record edit = RecordAt(doc, layout.editOffset);
    if (edit.type != 0x0FF5 || Get32(doc, layout.editOffset + 16) != 0)
        throw std::runtime_error("expected a single UserEditAtom");
    layout.docPersistId = Get32(doc, layout.editOffset + 24);
    const Record dir = RecordAt(doc, Get32(doc, layout.editOffset + 20));
    std::size_t docOffset = 0;
    for (std::size_t at = dir.offset + 8; at < dir.offset + 8 + dir.length;)
    {
        const std::uint32_t entry = Get32(doc, at);
        const std::uint32_t first = entry & 0xFFFFF, count = entry >> 20;
        for (std::uint32_t i = 0; i < count; ++i)
            if (first + i == layout.docPersistId)
                docOffset = Get32(doc, at + 4 + 4 * i);
        at += 4 + 4 * count;
    }
    layout.document = RecordAt(doc, docOffset);
    if (layout.document.type != 0x03E8)
        throw std::runtime_error("no DocumentContainer");
    for (const Record& child : Children(doc, layout.document))
        if (child.type == 0x0FF0 && child.instance == 0)
            layout.slideList = child;
    if (layout.slideList.type == 0)
        throw std::runtime_error("no slide list");
    return layout;
}

void SecondEdit(Tree& tree)
{
    const Layout layout = Find(tree);
    Bytes& doc = tree.streams.at("PowerPoint Document");

    // The slide list without its last SlidePersistAtom and the text records
    // that follow it.
    std::size_t cut = 0;
    for (const Record& child : Children(doc, layout.slideList))
        if (child.type == 0x03F3)
            cut = child.offset;
    if (cut == 0)
        throw std::runtime_error("no slide to drop");
    const std::size_t listEnd = layout.slideList.offset + 8 + layout.slideList.length;
    const std::size_t docEnd = layout.document.offset + 8 + layout.document.length;
    const std::uint32_t dropped = static_cast<std::uint32_t>(listEnd - cut);

    Bytes container(doc.begin() + layout.document.offset, doc.begin() + cut);
    container.insert(container.end(), doc.begin() + listEnd, doc.begin() + docEnd);
    Put32(container, 4, layout.document.length - dropped);
    Put32(container, layout.slideList.offset - layout.document.offset + 4,
          layout.slideList.length - dropped);

    const auto containerOffset = static_cast<std::uint32_t>(doc.size());
    doc.insert(doc.end(), container.begin(), container.end());

    const auto directoryOffset = static_cast<std::uint32_t>(doc.size());
    Append32(doc, 0x17720000); // recVer 0, instance 0, RT_PersistDirectoryAtom
    Append32(doc, 8);
    Append32(doc, layout.docPersistId | 1u << 20);
    Append32(doc, containerOffset);

    const auto editOffset = static_cast<std::uint32_t>(doc.size());
    const Record oldEdit = RecordAt(doc, layout.editOffset);
    Bytes edit(doc.begin() + layout.editOffset,
               doc.begin() + layout.editOffset + 8 + oldEdit.length);
    Put32(edit, 16, static_cast<std::uint32_t>(layout.editOffset));
    Put32(edit, 20, directoryOffset);
    doc.insert(doc.end(), edit.begin(), edit.end());

    Put32(tree.streams.at("Current User"), 16, editOffset);
}

void Truncate(Tree& tree)
{
    Bytes& doc = tree.streams.at("PowerPoint Document");
    doc.resize(doc.size() / 2);
}

void ListPastEnd(Tree& tree)
{
    const Layout layout = Find(tree);
    Bytes& doc = tree.streams.at("PowerPoint Document");
    Put32(doc, layout.slideList.offset + 4,
          static_cast<std::uint32_t>(doc.size() - layout.slideList.offset));
}
void OutlineFlags(Tree& tree)
{
    const Layout layout = Find(tree);
    Bytes& doc = tree.streams.at("PowerPoint Document");
    std::uint32_t lastSlideId = 0;
    for (const Record& child : Children(doc, layout.slideList))
        if (child.type == 0x03F3)
            lastSlideId = Get32(doc, child.offset + 20);
    for (const Record& list : Children(doc, layout.document))
    {
        if (list.type != 0x0FF0 || list.instance == 1)
            continue;
        for (const Record& child : Children(doc, list))
            if (child.type == 0x03F3 && Get32(doc, child.offset + 20) != lastSlideId)
                Put32(doc, child.offset + 12, Get32(doc, child.offset + 12) & ~4u);
    }
}
} // namespace

int main(int argc, char** argv)
{
    gsf_init();
    try
    {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "list" && argc == 3)
        {
            for (const auto& [name, bytes] : Load(argv[2]).streams)
                std::printf("%10zu  %s\n", bytes.size(),
                            name[0] == '\005' ? ("\\005" + name.substr(1)).c_str() : name.c_str());
            return 0;
        }
        if (argc != 4)
        {
            std::fprintf(
                stderr,
                "usage: ppt_variant list IN | "
                "strip|second-edit|truncate|list-past-end|outline-flags|fuzz-seed IN OUT\n");
            return 2;
        }
        Tree tree = Load(argv[2]);
        if (mode == "fuzz-seed")
        {
            const Bytes& user = tree.streams.at("Current User");
            const Bytes& doc = tree.streams.at("PowerPoint Document");
            FILE* out = std::fopen(argv[3], "wb");
            if (out == nullptr || user.size() > 0xFFFF)
                throw std::runtime_error("cannot write the seed");
            const unsigned char length[2] = {static_cast<unsigned char>(user.size()),
                                             static_cast<unsigned char>(user.size() >> 8)};
            std::fwrite(length, 1, 2, out);
            std::fwrite(user.data(), 1, user.size(), out);
            std::fwrite(doc.data(), 1, doc.size(), out);
            return std::fclose(out) == 0 ? 0 : 1;
        }
        if (mode == "second-edit")
            SecondEdit(tree);
        else if (mode == "truncate")
            Truncate(tree);
        else if (mode == "list-past-end")
            ListPastEnd(tree);
        else if (mode == "outline-flags")
            OutlineFlags(tree);
        else if (mode != "strip")
            throw std::runtime_error("unknown mode " + mode);
        Save(tree, argv[3]);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "ppt_variant: %s\n", e.what());
        return 1;
    }
    return 0;
}
