/*
 * Maps message numbers to UTF-8 texts through one constant table sorted by id, searched by binary
 * search. find does the lookup shared by both public functions: LoadStr turns the found text into
 * a QString, and HasStr only reports whether a row exists. The sort order is checked when the
 * program is built, so a row added out of order stops the build instead of making lookups miss.
 */
#include "StringTable.h"

#include <algorithm>
#include <iterator>

namespace {

// One table row: the message number and a pointer to a string literal with static storage, so the
// whole table is constexpr and needs no set-up at run time.
struct Entry
{
    // The key of the row. Ids are sparse (1004, 1005, 1007, ...), so a number between two rows
    // simply has no text. Two rows with the same id would pass the sort check, and find would
    // return the first of them.
    int id;
    const char *text; // UTF-8
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {1004, "*.qor;*.png;*.psp;*.cut;*.pcd;*.pic;*.cel;*.pbm;*.pgm;*.ppm;*.pdd;*.psd;*.bw;*.rgb;"
           "*.rgba;*.sgi;*.rla;*.rpf;*.pcc;*.pcx;*.fax;*.tif;*.tiff;*.icb;*.tga;*.vda;*.vst;*.win;"
           "*.dib;*.rle;*.jpeg;*.jpe;*.jpg;*.jfif;*.bmp"},
    {1005, "The material libraries need to be updated. Would you like to continue?\n\n\rNOTE: This feature requires an Internet connection."},
    {1007, "Display: %s, %s."},
    {1008, "The system was unable to find the specified material. Your material libraries may need to be updated.\n\rWould you like to continue?\n\n\rNOTE: This feature requires an Internet connection."},
    {1009, "The system was unable to find the specified industry. Your material libraries may need to be updated.\n\rWould you like to continue?\n\n\rNOTE: This feature requires an Internet connection."},
    {1010, "Please make a node selection."},
    {1012, "Area "},
    {1013, "You must have prepare mode selected to perform the current operation."},
    {1015, "Creating toolbars..."},
    {1016, "Creating file browser tool window..."},
    {1017, "Creating color tool window..."},
    {1018, "Creating history tool window..."},
    {1019, "Creating Zonepic Areas tool window..."},
    {1020, "Creating drawing tools palette window..."},
    {1021, "Could not apply color because the selected Zonepic area is empty."},
    {1022, "Zonepic Area \n\r\"%s\"\n\ris about to be deleted. This operation is not reversible.\n\rAre you sure you want to continue?"},
    {1023, "<not available>"},
    {1025, "You have chosen to edit a PIM image while PIM is enabled.\nNote that PIM original quality may be lost in the editing process.  \n\nYou can disable PIM for the entire application in the \"Options\" \nDialog."},
    {1026, "Epson PIM enabled.|"},
    {1027, "Performing a paste operation on this image will cause you to lose the current image and the QOR Zonepic Areas.\n\rNote: this operation is not reversible.\n\rAre you sure you want to continue?"},
    {1028, "Creating industry colors tool window..."},
    {1030, "Expand"},
    {1031, "Collapse"},
    {1032, "About"},
    {1033, "<new harmony>"},
    {1035, "color"},
    {1036, "Are you sure you want to delete %s '%s'?"},
    {1037, "Unknown operating system."},
    {1038, "Invalid password.\n NOTE: the password you provide is case sensitive."},
    {1039, "Invalid texture data. Please update your texture files."},
    {1040, "Could not locate texture data for selected material."},
    {1041, "No colors have been applied to the image. The report is empty."},
    {1044, "Save changes to the Zonepic document \"%s\" before closing?"},
    {1060, "QOR Files (*.qor)|*.qor"},
    {1061, "Bitmap files (*.bmp)|*.bmp"},
    {1062, "JPEG files (*.jpg)|*.jpg"},
    {1064, "Image "},
    {1067, "Creating user colors tool window..."},
    {1068, "Creating Color Grabber tool window..."},
    {1071, "Download Industry Colors|"},
    {1072, "Download Industry Harmonies|"},
    {1073, "You have reached the maximum number of colors for this harmony."},
    {1074, "Color does not exist."},
    {1075, "Release When Ready"},
    {1076, "Press and Hold"},
    {1078, "Allowed history colors should have a value between 1 and 32767."},
    {1079, "Undo limit should be a value between 1 and 32767."},
    {1081, "Please select at least one product."},
    {1082, "The calibrator module is not available. Please contact QOR Systems for additional support regarding this issue."},
    {1085, "Invalid file format."},
    {1093, "No items found."},
    {1094, "Click the Download button in the upper toolbar to synchronize libraries."},
    {1095, "QOR Huevant was unable to connect to the internet. Please see \"Internet Connection\" under the Introduction section of QOR Huevant Help."},
    {1097, "%d hours"},
    {1098, "%d minutes"},
    {1099, "%d seconds"},
    {1102, "Creating harmonies tool window..."},
    {1103, "Litre(s)"},
    {1104, "Quart(s)"},
    {1105, "Gallon(s)"},
    {1106, "sq. ft."},
    {1107, "sq. m."},
    {1108, "litres"},
    {1109, "gallons"},
    {1110, "The \"Real Life Dimensions\" field must contain a value greater than 0."},
    {1111, "Invalid QOR code."},
    {1112, "Performing a cut operation on this image will cause you to lose the current image and the QOR Zonepic Areas.\n\rNote: this operation is not reversible.\n\rAre you sure you want to continue?"},
    {1113, "Could not locate color."},
    {1114, "No printers installed. In order to preview and print a report you must have at least one installed."},
    {1115, "Username: %s"},
    {1116, "All items are up to date."},
    {1117, "Utility database cleanup operation was succesful."},
    {1118, "An error occured while performing cleanup operation of utility database. Error code: %x"},
    {1119, "Item requiring your attention: last database cleanup operation took place more than 30 days ago.|"},
    {1120, "Are you sure you want to delete harmony '%s'?\n\n\rNote: Deleting this harmony will also delete all subharmonies contained within. This operaion is not reversible."},
    {7000, "No colors found."},
    {7001, "<Edit QOR Code>"},
    {7002, "N/A"},
    {7003, "Area: %s\n\rOriginal Material Name: %s\n\rQOR: %s\n\rComments: \n\r%s"},
    {7004, "Name: %s\n\rQOR: %s"},
    {7007, "Click to paste a QOR Code onto this area."},
    {7502, "The picture cannot be read for PIM printing. Only JPEG files (.jpg, .jpeg) can be printed with PIM."},
    {7504, "The PIM library reported error -1002."},
    {7505, "There is not enough memory to prepare the picture for PIM printing."},
    {7507, "The PIM library reported error -1005."},
    {7508, "The PIM library reported error -1006."},
    {7509, "The PIM library reported error -1009."},
    {7510, "The PIM library reported error -1007."},
    {7511, "The PIM library reported error -1008."},
    {7513, "The picture could not be enhanced for PIM printing."},
    {7515, "The PIM library reported error -1004."},
    {7525, "The printer driver has no PIM library. This printer cannot print with PIM."},
    {7526, "The printer driver reported error -2 while preparing PIM printing."},
    {7527, "The printer driver reported error -3 while preparing PIM printing."},
    {7528, "The printer driver reported error -4 while preparing PIM printing."},
    {7529, "The printer driver reported error -5 while preparing PIM printing."},
    {7530, "The printer driver reported error -6 while preparing PIM printing."},
    {7531, "The printer driver could not be prepared for PIM printing."},
    {7532, "The printer driver reported error -1 while preparing PIM printing."},
    {7535, "The selected printer does not support PIM printing."},
    {7542, "An unexpected error occurred while enhancing the picture for PIM printing."},
};

// std::is_sorted is constexpr, so the order is proven at compile time; the binary search in find
// gives right answers only on this order. The comparison is strict, so equal neighbouring ids are
// not rejected here.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry &a, const Entry &b) { return a.id < b.id; }));

// Binary search over the sorted rows. lower_bound gives the first row whose id is not below `id`.
// For 1006 it lands on 1007, which the id test rejects, so the result is nullptr. For an id above
// 7542 it reaches the end, which also gives nullptr.
const Entry *find(int id)
{
    // The comparator takes the row first and the key second, the order in which lower_bound passes
    // them.
    const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                     [](const Entry &e, int key) { return e.id < key; });
    // Both tests are needed: the end iterator must not be dereferenced, and when `id` is absent
    // lower_bound points at the next larger id rather than at a match.
    return it != std::end(kStrings) && it->id == id ? it : nullptr;
}

} // namespace

// Converts the text on each call, so every call builds a new QString. An unknown id gives a null
// QString, which also counts as empty, the same answer a failed load gives.
QString LoadStr(int id)
{
    const Entry *e = find(id);
    return e ? QString::fromUtf8(e->text) : QString();
}

// Lets a caller tell a missing row apart from a present one without relying on its text being
// non-empty, which LoadStr alone cannot show.
bool HasStr(int id)
{
    return find(id) != nullptr;
}
