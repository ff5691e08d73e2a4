/* Preloaded into leaftally-cli by bench/sizes_floor.sh: every zlib stream
 * that the program inflates through libdeflate is appended to the file
 * named by $LEAFTALLY_INFLATE_RECORD (its length, the length it inflated
 * to, then its bytes), so that the inflating alone can be timed after. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <libdeflate.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef enum libdeflate_result (*Decompress)(struct libdeflate_decompressor*, const void*, size_t,
                                             void*, size_t, size_t*);

enum libdeflate_result libdeflate_zlib_decompress(struct libdeflate_decompressor* d, const void* in,
                                                  size_t in_size, void* out, size_t room,
                                                  size_t* out_size)
{
    static Decompress real;
    static FILE* record;
    if (real == NULL)
    {
        /* The program loads libdeflate with its reading module, out of the
         * global scope: RTLD_NEXT would not find it. */
        void* library = dlopen("libdeflate.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (library == NULL)
            library = dlopen("libdeflate.so.0", RTLD_NOW);
        real = library != NULL ? (Decompress)dlsym(library, "libdeflate_zlib_decompress") : NULL;
        const char* name = getenv("LEAFTALLY_INFLATE_RECORD");
        record = name != NULL ? fopen(name, "wb") : NULL;
        if (real == NULL)
            abort();
    }
    const enum libdeflate_result result = real(d, in, in_size, out, room, out_size);
    if (result == LIBDEFLATE_SUCCESS && record != NULL && out_size != NULL)
    {
        const uint64_t sizes[2] = {in_size, *out_size};
        fwrite(sizes, sizeof sizes, 1, record);
        fwrite(in, 1, in_size, record);
        fflush(record);
    }
    return result;
}
