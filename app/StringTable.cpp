#include "StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

struct Entry
{
    int id;
    const char *text; // UTF-8
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {1004, "*.qor;*.png;*.psp;*.cut;*.pcd;*.pic;*.cel;*.pbm;*.pgm;*.ppm;*.pdd;*.psd;*.bw;*.rgb;"
           "*.rgba;*.sgi;*.rla;*.rpf;*.pcc;*.pcx;*.fax;*.tif;*.tiff;*.icb;*.tga;*.vda;*.vst;*.win;"
           "*.dib;*.rle;*.jpeg;*.jpe;*.jpg;*.jfif;*.bmp"},
    {1023, "<not available>"},
    {1032, "About"},
    {1037, "Unknown operating system."},
    {1078, "Allowed history colors should have a value between 1 and 32767."},
    {1079, "Undo limit should be a value between 1 and 32767."},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry &a, const Entry &b) { return a.id < b.id; }));

const Entry *find(int id)
{
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry &e, int key) { return e.id < key; });
    return it != std::end(kStrings) && it->id == id ? it : nullptr;
}

} // namespace

QString LoadStr(int id)
{
    const Entry *e = find(id);
    return e ? QString::fromUtf8(e->text) : QString();
}

bool HasStr(int id)
{
    return find(id) != nullptr;
}
