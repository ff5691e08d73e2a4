#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <qpdf/InputSource.hh>

#include "files/read_only_file.h"

// qpdf's view of a PDF file: reads it at given offsets in 16 KiB blocks and
// keeps the last few of them. qpdf reads a cross-reference table a line at a
// time, seeking before each line; through a FILE* that costs a system call
// or two per line, through these blocks one per 16 KiB. Only the blocks qpdf
// asks for are ever read, so a count touches little of a large file. Larger
// blocks cost more than they save: a plain file's count reads a few hundred
// bytes here and there (the end, the catalogue, the page tree root), and
// each block read is copied whole.
//
// Owns the file it is given and closes it when destroyed. A read error
// is thrown as std::runtime_error, as qpdf's own sources do.
class PdfFileSource : public InputSource
{
public:
    PdfFileSource(ReadOnlyFile file, std::string name, qpdf_offset_t size);
    PdfFileSource(const PdfFileSource&) = delete;
    PdfFileSource& operator=(const PdfFileSource&) = delete;

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override;
    qpdf_offset_t tell() override;
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override;
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char ch) override;

    // Serves `tail` after the file's last byte from now on, as if the file
    // went on with it: a cross-reference section rebuilt for a damaged file
    // is handed to qpdf this way, the file itself left untouched.
    void Append(std::string tail);

private:
    struct Block
    {
        qpdf_offset_t start = -1; // -1: holds nothing yet
        std::size_t size = 0;
        std::unique_ptr<char[]> bytes; // kBlockSize bytes once used
        unsigned long lastUse = 0;
    };

    // The cached block that holds `offset` (which lies before the end).
    const Block& BlockAt(qpdf_offset_t offset);

    ReadOnlyFile m_file;
    std::string m_name;
    qpdf_offset_t m_size;     // of the file and the tail
    qpdf_offset_t m_fileSize; // where the file ends and the tail begins
    std::string m_tail;
    qpdf_offset_t m_position = 0;
    unsigned long m_uses = 0;
    std::vector<Block> m_blocks;
};
