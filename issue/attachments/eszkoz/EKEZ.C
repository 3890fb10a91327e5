/*
 * EKEZ.C - ekezetes betuk atirasa kodlapok kozott
 * Velmorax #7, progik rovat - irta: Vakond
 *
 * Barmely ANSI C forditoval lefordul, DOS-on a kis memoriamodell is
 * eleg. Hasznalat:
 *
 *     EKEZ forras cel bemenet kimenet
 *
 * ahol a forras es a cel kodlap neve:
 *     VMX    a Velmorax sajat kodlapja (az F2-vel kimentett cikkek)
 *     852    a DOS kozep-europai kodlapja
 *     L2     a Latin-2 szabvany (sok Unix-gep es levelezoprogram)
 *     ASCII  ekezet nelkul (csak celkent hasznalhato)
 *
 * Pelda: EKEZ VMX 852 SZIKRA.TXT SZIKRA2.TXT
 */

#include <stdio.h>
#include <string.h>
#include <ctype.h>

#define LETTERS 18

/* a tizennyolc magyar ekezetes betu, mindig ebben a sorrendben:
   a e i o o: o" u u: u"  es ugyanez nagybetuvel */
static const unsigned char vmx[LETTERS] = {
    0xA0, 0x82, 0xA1, 0xA2, 0x94, 0x93, 0xA3, 0x81, 0x96,
    0x8F, 0x90, 0x8D, 0x95, 0x99, 0xA7, 0x97, 0x9A, 0x98
};
static const unsigned char cp852[LETTERS] = {
    0xA0, 0x82, 0xA1, 0xA2, 0x94, 0x8B, 0xA3, 0x81, 0xFB,
    0xB5, 0x90, 0xD6, 0xE0, 0x99, 0x8A, 0xE9, 0x9A, 0xEB
};
static const unsigned char latin2[LETTERS] = {
    0xE1, 0xE9, 0xED, 0xF3, 0xF6, 0xF5, 0xFA, 0xFC, 0xFB,
    0xC1, 0xC9, 0xCD, 0xD3, 0xD6, 0xD5, 0xDA, 0xDC, 0xDB
};
static const unsigned char ascii[LETTERS] = {
    'a', 'e', 'i', 'o', 'o', 'o', 'u', 'u', 'u',
    'A', 'E', 'I', 'O', 'O', 'O', 'U', 'U', 'U'
};

struct codepage {
    const char *name;
    const unsigned char *letters;
    int source_ok;          /* az ASCII-bol nem lehet visszaalakitani */
};

static const struct codepage pages[] = {
    { "VMX",   vmx,    1 },
    { "852",   cp852,  1 },
    { "L2",    latin2, 1 },
    { "ASCII", ascii,  0 }
};

#define PAGES (sizeof pages / sizeof pages[0])

static const struct codepage *find_page(const char *name)
{
    char upper[16];
    size_t i;

    for (i = 0; name[i] != '\0' && i < sizeof upper - 1; i++)
        upper[i] = (char)toupper((unsigned char)name[i]);
    upper[i] = '\0';
    for (i = 0; i < PAGES; i++)
        if (strcmp(upper, pages[i].name) == 0)
            return &pages[i];
    return NULL;
}

static void usage(void)
{
    puts("EKEZ - ekezetes betuk atirasa kodlapok kozott (Velmorax #7)");
    puts("Hasznalat: EKEZ forras cel bemenet kimenet");
    puts("Kodlapok:  VMX, 852, L2, ASCII (ez utobbi csak celkent)");
    puts("Pelda:     EKEZ VMX 852 SZIKRA.TXT SZIKRA2.TXT");
}

int main(int argc, char *argv[])
{
    const struct codepage *from, *to;
    unsigned char table[256];
    FILE *in, *out;
    long changed = 0;
    int c, i;

    if (argc != 5) {
        usage();
        return 1;
    }
    from = find_page(argv[1]);
    to = find_page(argv[2]);
    if (from == NULL || to == NULL) {
        printf("Ismeretlen kodlap: %s\n", from == NULL ? argv[1] : argv[2]);
        return 1;
    }
    if (!from->source_ok) {
        puts("Az ekezet nelkuli szovegbol nem lehet visszaalakitani.");
        return 1;
    }

    /* minden bajt onmaga, kiveve a forras kodlap ekezetes betuit */
    for (i = 0; i < 256; i++)
        table[i] = (unsigned char)i;
    for (i = 0; i < LETTERS; i++)
        table[from->letters[i]] = to->letters[i];

    in = fopen(argv[3], "rb");
    if (in == NULL) {
        printf("Nem tudom megnyitni: %s\n", argv[3]);
        return 2;
    }
    out = fopen(argv[4], "wb");
    if (out == NULL) {
        printf("Nem tudom letrehozni: %s\n", argv[4]);
        fclose(in);
        return 2;
    }
    while ((c = getc(in)) != EOF) {
        if (table[c] != c)
            changed++;
        putc(table[c], out);
    }
    fclose(in);
    if (fclose(out) != 0) {
        puts("Hiba az irasnal (megtelt a lemez?)");
        return 2;
    }
    printf("Kesz: %ld betu atirva (%s -> %s).\n", changed, from->name, to->name);
    return 0;
}
