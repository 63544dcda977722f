// The free faces that stand in for the Windows faces the program names.
#include "gui/os/osfont.h"

#include <cctype>

namespace vorn {

namespace {

// Translates Windows face names to free font families by searching a fixed table from the top; a
// name without a row passes through unchanged, and an empty one gets the sans family.
struct FaceMapping
{
    const char* windowsFace;
    const char* family;
};

constexpr FaceMapping kFaces[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},
    {"Segoe UI", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Georgia", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Lucida Console", "Liberation Mono"},
    {"Consolas", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},
};

bool equalsIgnoringCase(std::string_view a, const char* b)
{
    // Both strings must end together: "Courier" against "Courier New" stops at i = 7 with a space
    // left in b, so they differ. The casts matter because tolower is undefined for negative char
    // values, which UTF-8 bytes can be.
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

} // namespace

std::string osFamilyForFace(std::string_view face)
{
    // Whole names are compared, so "MS Shell Dlg" cannot catch "MS Shell Dlg 2".
    for (const FaceMapping& m : kFaces)
        if (equalsIgnoringCase(face, m.windowsFace))
            return m.family;
    if (face.empty())
        return "Liberation Sans";
    return std::string(face);
}

} // namespace vorn
