// The fallback faces of fonts: fontconfig's ranking of the installed faces for a font, and the face
// kept for each character the font's own face lacks.
#include "gui/os/osfontfallback.h"

#include "gui/os/osfontfaces.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vorn {

namespace {

// The installed faces for one request in fontconfig's order, and the Cairo faces made of them.
class Fallbacks
{
public:
    Fallbacks(const OsFontRequest& request, const cairo_font_options_t* options)
        : request_(request), options_(cairo_font_options_copy(options))
    {
        if (!FcInit())
            return;
        pattern_ = FcPatternCreate();
        if (!pattern_)
            return;
        // The pattern Cairo's toy interface resolves a family with, in the same steps, so that a
        // face found here renders as it does when a font names its family.
        FcPatternAddString(pattern_, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
        FcPatternAddInteger(pattern_, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddInteger(pattern_, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
        FcPatternAddDouble(pattern_, FC_PIXEL_SIZE, request.pixelSize);
        FcConfigSubstitute(nullptr, pattern_, FcMatchPattern);
        cairo_ft_font_options_substitute(options_, pattern_);
        FcDefaultSubstitute(pattern_);
        FcResult result = FcResultNoMatch;
        sorted_ = FcFontSort(nullptr, pattern_, FcTrue, nullptr, &result);
        if (sorted_)
            faces_.assign(size_t(sorted_->nfont), nullptr);
    }

    ~Fallbacks()
    {
        for (cairo_font_face_t* face : faces_)
            if (face)
                cairo_font_face_destroy(face);
        if (sorted_)
            FcFontSetDestroy(sorted_);
        if (pattern_)
            FcPatternDestroy(pattern_);
        cairo_font_options_destroy(options_);
    }

    Fallbacks(const Fallbacks&) = delete;
    Fallbacks& operator=(const Fallbacks&) = delete;

    bool serves(const OsFontRequest& request, const cairo_font_options_t* options) const
    {
        return request == request_ && cairo_font_options_equal(options, options_);
    }

    cairo_font_face_t* faceFor(uint32_t character)
    {
        auto [chosen, added] = chosen_.try_emplace(character, -1);
        if (added)
            chosen->second = firstHaving(character);
        if (chosen->second < 0)
            return nullptr;
        cairo_font_face_t*& face = faces_[size_t(chosen->second)];
        if (!face)
            face = makeFace(chosen->second);
        if (!face) {
            chosen->second = -1;
            return nullptr;
        }
        return cairo_font_face_reference(face);
    }

private:
    int32_t firstHaving(uint32_t character) const
    {
        for (int32_t i = 0; sorted_ && i < sorted_->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(sorted_->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
                FcCharSetHasChar(charset, character))
                return i;
        }
        return -1;
    }

    cairo_font_face_t* makeFace(int32_t index) const
    {
        FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern_, sorted_->fonts[index]);
        if (!prepared)
            return nullptr;
        cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(prepared);
        FcPatternDestroy(prepared);
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            return nullptr;
        }
        return face;
    }

    OsFontRequest request_;
    cairo_font_options_t* options_;
    FcPattern* pattern_ = nullptr;
    FcFontSet* sorted_ = nullptr;
    std::vector<cairo_font_face_t*> faces_;            // by place in sorted_, made when first chosen
    std::unordered_map<uint32_t, int32_t> chosen_;     // character -> place in sorted_, -1 for none
};

struct Registry
{
    std::mutex mutex;
    std::vector<std::unique_ptr<Fallbacks>> fonts;
};

// Never destroyed, so that releaseAll still finds it after the function-local statics have gone.
Registry& registry()
{
    static Registry* kept = new Registry;
    return *kept;
}

} // namespace

cairo_font_face_t* OsFontFallback::faceFor(const OsFontRequest& request, const cairo_font_options_t* options,
                                           uint32_t character)
{
    releaseFontCachesAtExit();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const std::unique_ptr<Fallbacks>& fallbacks : r.fonts)
        if (fallbacks->serves(request, options))
            return fallbacks->faceFor(character);
    r.fonts.push_back(std::make_unique<Fallbacks>(request, options));
    return r.fonts.back()->faceFor(character);
}

void OsFontFallback::releaseAll()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.fonts.clear();
}

} // namespace vorn
