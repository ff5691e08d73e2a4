#pragma once

#include <string_view>

// Bytes handed out block after block, for a writer that copies them on
// without holding them all at once.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Sets `block` to the next bytes, valid until the next call; an empty
    // block means there are no more. Returns false, with the system's error
    // code in `error`, when the next bytes cannot be had.
    virtual bool NextBlock(std::string_view& block, int& error) = 0;
};
