/* Tells colour pages from mono ones in rendered pages: for each binary PPM
 * (P6, maxval 255) named on the command line, prints its name, the pixels
 * whose R, G and B spread more than TOLERANCE (a share of 255) and all its
 * pixels. A reference for bench/colour_vs_renderers.sh, not part of the
 * program.
 *
 *   ppm_colour TOLERANCE FILE.ppm...
 */
#include <stdio.h>
#include <stdlib.h>

static int read_number(FILE *f, long *value)
{
    int c = fgetc(f);
    while (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '#')
    {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = fgetc(f);
        c = fgetc(f);
    }
    if (c < '0' || c > '9')
        return 0;
    *value = 0;
    while (c >= '0' && c <= '9')
    {
        *value = *value * 10 + (c - '0');
        c = fgetc(f);
    }
    return 1;
}

int main(int argc, char **argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s TOLERANCE FILE.ppm...\n", argv[0]);
        return 2;
    }
    const int tolerance = (int)(atof(argv[1]) * 255 + 0.5);
    for (int i = 2; i < argc; ++i)
    {
        FILE *f = fopen(argv[i], "rb");
        long w = 0, h = 0, maxval = 0;
        if (f == NULL || fgetc(f) != 'P' || fgetc(f) != '6' || !read_number(f, &w) ||
            !read_number(f, &h) || !read_number(f, &maxval) || maxval != 255)
        {
            printf("%s -1 -1\n", argv[i]);
            if (f != NULL)
                fclose(f);
            continue;
        }
        long off = 0;
        unsigned char px[3];
        for (long n = 0; n < w * h && fread(px, 1, 3, f) == 3; ++n)
        {
            int lo = px[0], hi = px[0];
            for (int c = 1; c < 3; ++c)
            {
                lo = px[c] < lo ? px[c] : lo;
                hi = px[c] > hi ? px[c] : hi;
            }
            off += hi - lo > tolerance;
        }
        printf("%s %ld %ld\n", argv[i], off, w * h);
        fclose(f);
    }
    return 0;
}
