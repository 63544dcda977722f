// Font faces through fontconfig: the family list and the application's own font files.
#include "gui/os/osfontfaces.h"

#include "gui/os/osfontfallback.h"

#include "base/fobject.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstdlib>

#include <memory>
#include <set>

namespace vorn {

namespace {

// The pitch-and-family byte of the families: fixed pitch with the modern family for monospaced
// faces, else variable pitch with no family named.
constexpr int32_t kFixedModern = 0x31;
constexpr int32_t kVariable = 0x02;

} // namespace

void releaseFontCachesAtExit()
{
    // Registered once, also when fallback faces are first asked for on another thread.
    [[maybe_unused]] static const bool registered = [] {
        std::atexit([] {
            destroySingletons();
            OsFontFallback::releaseAll();
            cairo_debug_reset_static_data();
            FcFini();
        });
        return true;
    }();
}

std::vector<OsFontFace> osEnumerateFontFaces()
{
    std::vector<OsFontFace> faces;
    releaseFontCachesAtExit();
    if (!FcInit())
        return faces;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr), &FcObjectSetDestroy);
    if (!pattern || !objects)
        return faces;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                 &FcFontSetDestroy);
    if (!set)
        return faces;
    std::set<std::string> seen;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        std::string name(reinterpret_cast<const char*>(family));
        if (name.empty() || !seen.insert(name).second)
            continue;
        int spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing);
        faces.push_back({name, spacing >= FC_MONO ? kFixedModern : kVariable});
    }
    return faces;
}

bool osAddPrivateFontFile(const std::string& path)
{
    releaseFontCachesAtExit();
    return FcInit() && FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

void osRemovePrivateFonts()
{
    FcConfigAppFontClear(nullptr);
}

} // namespace vorn
