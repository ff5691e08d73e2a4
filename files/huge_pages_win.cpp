#include "files/huge_pages.h"

// Windows hands out large pages only to processes holding a privilege that
// ordinary users lack, and not for malloc'ed blocks: nothing to advise.
void PreferHugePages(unsigned char* block, std::size_t length)
{
    (void)block;
    (void)length;
}
