/* Inflates again, with libdeflate, every stream that inflate_record.c
 * recorded, RUNS times, and prints the streams, the bytes they inflate to
 * and the fastest run's seconds:  inflate_replay RECORD [RUNS] */
#include <libdeflate.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Reads the monotonic clock, which setting the system's time does not move. Only the difference of
   two readings means anything. */
static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s RECORD [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? atoi(argv[2]) : 5;
    FILE* file = fopen(argv[1], "rb");
    if (file == NULL)
    {
        perror(argv[1]);
        return 1;
    }
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    rewind(file);
    /* An empty record still gets one byte, so that NULL means only that memory ran out. It then
       reads as zero streams. */
    unsigned char* bytes = malloc(size > 0 ? (size_t)size : 1);
    if (bytes == NULL || fread(bytes, 1, (size_t)size, file) != (size_t)size)
    {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    fclose(file);
    /* Room for the largest stream. */
    uint64_t most = 0;
    /* Each record is a 16-byte head (length stored, length inflated) and then the stored bytes: a
       stream of 100 bytes at 0 puts the next head at 116. A tail too short for a head ends the
       walk. */
    for (long at = 0; at + 16 <= size;)
    {
        uint64_t sizes[2];
        /* Copied out, since a stream of odd length leaves the next head unaligned. */
        memcpy(sizes, bytes + at, sizeof sizes);
        if (sizes[1] > most)
            most = sizes[1];
        at += 16 + (long)sizes[0];
    }
    /* Allocated once, before the clock starts, so that no run's time includes it. */
    unsigned char* out = malloc(most > 0 ? most : 1);
    struct libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (out == NULL || inflater == NULL)
        return 1;
    double best = -1;
    unsigned long streams = 0;
    uint64_t inflated = 0;
    for (int run = 0; run < runs; ++run)
    {
        /* Started afresh, so that the figures printed are of one run, not the sum of them all. */
        streams = 0;
        inflated = 0;
        const double start = Now();
        for (long at = 0; at + 16 <= size;)
        {
            uint64_t sizes[2];
            size_t got = 0;
            memcpy(sizes, bytes + at, sizeof sizes);
            if (libdeflate_zlib_decompress(inflater, bytes + at + 16, sizes[0], out, sizes[1],
                                           &got) != LIBDEFLATE_SUCCESS)
                return 1;
            ++streams;
            inflated += got;
            at += 16 + (long)sizes[0];
        }
        const double took = Now() - start;
        /* A negative best means no run yet. Runs of 0.30, 0.25 and 0.28 s leave 0.25. */
        if (best < 0 || took < best)
            best = took;
    }
    printf("%lu %llu %.4f\n", streams, (unsigned long long)inflated, best);
    libdeflate_free_decompressor(inflater);
    free(out);
    free(bytes);
    return 0;
}
