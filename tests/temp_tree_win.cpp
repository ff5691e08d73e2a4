// The test trees on Windows, which has no FIFOs and no sockets in folders.
#include "tests/temp_tree.h"

#include <random>
#include <stdexcept>
#include <system_error>

std::filesystem::path MakeTempFolder(const std::string& prefix)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A number already taken only costs one attempt; after 100 failures of whatever kind the
    // function gives up.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             (prefix + std::to_string(random() % 1000000000));
        std::error_code error;
        // Returns true only when this call made the folder. An existing one gives false without an
        // error, so a folder of someone else's is never handed out as new.
        if (std::filesystem::create_directory(folder, error))
            return folder;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

void TempTree::AddFifo(const std::string& relative)
{
    throw std::runtime_error("no FIFOs on Windows: " + relative);
}

void TempTree::AddSocket(const std::string& relative)
{
    throw std::runtime_error("no sockets in folders on Windows: " + relative);
}
