#pragma once

// The raw-byte estimate as the programs take it: through the block scanner
// (pages/page_estimate.h), not through the whole-buffer functions the tests
// hold it to.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "files/read_only_file.h"
#include "pages/page_estimate.h"
#include "tests/temp_tree.h"

// Expects `expected` of `bytes` read in blocks of every size up to a little
// past their length (so that each of their patterns meets a block boundary
// at each of its offsets), through reads that deliver a byte at a time, and
// from a file on disk as the count reads it.
inline void ExpectTheScannerGives(FileKind kind, const std::string& bytes, std::uint32_t expected)
{
    const auto blocked = [&](std::size_t blockSize, std::size_t step)
    {
        std::size_t offset = 0;
        const ReadFn read = [&](unsigned char* into, std::size_t size, int&) -> std::int64_t
        {
            const std::size_t n = std::min({size, bytes.size() - offset, step});
            std::memcpy(into, bytes.data() + offset, n);
            offset += n;
            return static_cast<std::int64_t>(n);
        };
        ReadBlock block(blockSize);
        return EstimatePagesFrom(kind, bytes.size(), read, block);
    };
    for (std::size_t blockSize = 1; blockSize <= bytes.size() + 2; ++blockSize)
    {
        const PageEstimate got = blocked(blockSize, SIZE_MAX);
        EXPECT_EQ(got.error, 0);
        EXPECT_EQ(got.pages, expected) << "blocks of " << blockSize;
    }
    EXPECT_EQ(blocked(ReadBlock::kDefaultSize, 1).pages, expected) << "reads of a byte";

    const std::filesystem::path dir = MakeTempFolder("leaftally-scanner-");
    const std::filesystem::path path = dir / "case.bin";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ReadOnlyFile file;
    std::string reason;
    if (file.Open(wxString::FromUTF8(path.string()), reason))
    {
        ReadBlock block;
        const PageEstimate got = EstimatePagesOf(kind, file.Descriptor(), bytes.size(), block);
        EXPECT_EQ(got.error, 0);
        EXPECT_EQ(got.pages, expected) << "from a file";
    }
    else
    {
        ADD_FAILURE() << reason;
    }
    file.Close();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
