// Tests of text in faces that lack some of its characters: the fallback face found through
// fontconfig, and the runs OsGraphics measures and draws with it.
#include "gui/os/osfontfallback.h"
#include "gui/os/osgraphics.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

namespace {

// Draws short texts on small white surfaces and compares pixels and widths to see which face each
// character was drawn in. Fontconfig is asked first which faces this machine has and what they
// cover, and cases its fonts cannot support are passed over or skipped. The expected pictures come
// either from OsGraphics with the fallback family named outright or from Cairo's toy interface in
// one face. The tests draw with Arial but check against Liberation Sans, so they count on Arial
// resolving to that family.
constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 40;
constexpr int32_t kSize = 20;
constexpr OsPixel kWhitePixel = 0xFFFFFFFFu;

struct Style
{
    const char* name;
    bool bold;
    bool italic;
};

// The tests that use a single style take the first entry, so the regular one has to stay in front.
constexpr Style kStyles[] = {{"regular", false, false}, {"bold", true, false}, {"italic", false, true}};

// Builds the pattern both lookups below start from; the returned pointer owns it.
std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> requestPattern(const char* family, const Style& style)
{
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Plain text asks for medium, the weight Cairo's own fontconfig lookup uses for a normal toy
    // face, so that both can settle on the same face.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, style.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
    FcPatternAddInteger(pattern.get(), FC_SLANT, style.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Matching and sorting expect both substitutions to have been made: the first applies the
    // configured aliases and rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// True for an empty list as long as the font has a character set at all. The set belongs to the
// pattern and must not be destroyed here.
bool hasAll(FcPattern* font, const std::vector<uint32_t>& characters)
{
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch)
        return false;
    for (uint32_t c : characters)
        if (!FcCharSetHasChar(charset, c))
            return false;
    return true;
}

// Answers the first family name, or an empty string if there is none. The name is copied, so it
// outlives the pattern it came from.
std::string familyOf(FcPattern* font)
{
    FcChar8* family = nullptr;
    return FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch ? reinterpret_cast<char*>(family) : "";
}

// Whether the face fontconfig matches for the family is that family's own and has the characters.
bool matchedFaceHas(const char* family, const Style& style, const std::vector<uint32_t>& characters)
{
    // Fontconfig answers the nearest face even when the family is not installed, so the name is
    // compared before the characters count for anything.
    auto pattern = requestPattern(family, style);
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> font(FcFontMatch(nullptr, pattern.get(), &result),
                                                                 &FcPatternDestroy);
    return font && familyOf(font.get()) == family && hasAll(font.get(), characters);
}

// The family of the face fontconfig ranks first for the family among those with the characters.
std::string bestFamilyWith(const char* family, const Style& style, const std::vector<uint32_t>& characters)
{
    auto pattern = requestPattern(family, style);
    FcResult result = FcResultNoMatch;
    // Trimming is off, because a trimmed list drops faces that add no characters beyond those
    // ranked before them, and such a face could be the one looked for.
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> sorted(
        FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result), &FcFontSetDestroy);
    for (int i = 0; sorted && i < sorted->nfont; ++i)
        if (hasAll(sorted->fonts[i], characters))
            return familyOf(sorted->fonts[i]);
    return "";
}

// Lists the installed faces whose character set includes this character. Only a list that was
// obtained and is empty counts as proof; a failed listing answers false.
bool noFaceHas(uint32_t character)
{
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> charset(FcCharSetCreate(), &FcCharSetDestroy);
    FcCharSetAddChar(charset.get(), character);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, charset.get());
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                        &FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                  &FcFontSetDestroy);
    return fonts && fonts->nfont == 0;
}

// The text in UTF-8 and the same characters as code points, in the same order: the bytes E1 83 90
// are 0x10D0. The two must agree, since a test below compares the glyph count with the length of
// the list.
struct Sample
{
    std::string text;
    std::vector<uint32_t> characters;
};

// Georgian, Armenian and Braille: scripts DejaVu Sans has and Liberation Sans lacks.
const Sample kSamples[] = {
    {"\xE1\x83\x90\xE1\x83\x91\xE1\x83\x92", {0x10D0, 0x10D1, 0x10D2}},
    {"\xD4\xB1\xD5\xA2\xD5\xA3", {0x0531, 0x0562, 0x0563}},
    {"\xE2\xA0\x81\xE2\xA0\x83\xE2\xA0\x89", {0x2801, 0x2803, 0x2809}},
};

// A sample Liberation Sans lacks (in the style) and whose best fallback is DejaVu Sans; null when
// the machine's faces give none.
const Sample* fallbackSample(const Style& style)
{
    for (const Sample& sample : kSamples) {
        bool lacked = true;
        // Each character is asked about on its own. Asking for the whole list would already fail
        // with one character missing, and the others would then be drawn in the own face rather
        // than the fallback.
        for (uint32_t c : sample.characters)
            lacked = lacked && !matchedFaceHas("Liberation Sans", style, {c});
        if (lacked && matchedFaceHas("DejaVu Sans", style, sample.characters) &&
            bestFamilyWith("Liberation Sans", style, sample.characters) == "DejaVu Sans")
            return &sample;
    }
    return nullptr;
}

// A white surface with a graphics object set up for black text on it. The surface is declared
// first so that it is created before the graphics object that draws on it and destroyed after it.
struct TextCanvas
{
    std::unique_ptr<OsSurface> surface = OsSurface::create(kWidth, kHeight);
    std::unique_ptr<OsGraphics> g;

    TextCanvas()
    {
        surface->fill(kWhitePixel);
        g = std::make_unique<OsGraphics>(*surface);
        g->setTextColor(osRgb(0, 0, 0));
        // Only the glyphs themselves may change pixels, or the counts below would include a filled
        // text background.
        g->setBackgroundMode(OsBackgroundMode::transparent);
        g->setTextAlign(OsTextAlign::baseline);
    }
    void setFont(const char* face, const Style& style)
    {
        OsFont font;
        font.face = face;
        font.size = kSize;
        font.weight = style.bold ? 700 : 400;
        font.italic = style.italic;
        g->setFont(font);
    }
    // Draws the text at x on the baseline and answers its measured width.
    int32_t draw(const char* face, const Style& style, const std::string& text, int32_t x)
    {
        // The font stays selected after the drawing, so the measurement is made in the same face
        // and size. All drawings share the baseline at y = 30, which lets canvases be compared
        // pixel by pixel.
        setFont(face, style);
        g->textOut(Point(x, 30), text);
        return g->textExtent(text).x;
    }
    int32_t differingPixels(const TextCanvas& other) const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                n += surface->pixelAt(x, y) != other.surface->pixelAt(x, y);
        return n;
    }
    // Counts every pixel that is not pure white, the gray edges of antialiased glyphs included.
    // The tests use it to rule out two blank canvases passing as equal.
    int32_t inkedPixels() const
    {
        int32_t n = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                n += surface->pixelAt(x, y) != kWhitePixel;
        return n;
    }
};

// The text as Cairo's toy interface draws it in the one face it selects for the family, with the
// options the draw device sets; answers its advance.
double drawInOneFace(OsSurface& surface, const char* family, const Style& style, const std::string& text, double x)
{
    // The toy interface does not look for other faces, so characters the selected face lacks come
    // out as its missing-glyph box.
    cairo_t* cr = cairo_create(surface.cairoSurface());
    cairo_select_font_face(cr, family, style.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           style.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kSize);
    // Hinting and antialiasing change both advances and edge pixels, so they must equal those of
    // the draw device for an exact comparison. Cairo copies the options when they are set, which
    // is why they can be destroyed at once.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_move_to(cr, x, 30);
    cairo_show_text(cr, text.c_str());
    cairo_destroy(cr);
    // Pending drawing has to reach the surface's memory before its pixels are read.
    cairo_surface_flush(surface.cairoSurface());
    return extents.x_advance;
}

} // namespace

TEST(OsTextRuns, CharactersTheFaceLacksAreDrawnAndMeasuredInTheFallbackFace)
{
    // Counts the styles that had a usable sample; the test is reported as skipped only if none
    // had.
    int32_t tried = 0;
    for (const Style& style : kStyles) {
        SCOPED_TRACE(style.name);
        const Sample* sample = fallbackSample(style);
        if (!sample)
            continue;
        ++tried;
        // The first canvas relies on the fallback, the second names the fallback family itself,
        // and the third shows the boxes that would appear without any fallback. The first must
        // equal the second and clearly differ from the third, in pixels and in width.
        TextCanvas fallen, direct, boxes;
        const int32_t width = fallen.draw("Arial", style, sample->text, 10);
        const int32_t directWidth = direct.draw("DejaVu Sans", style, sample->text, 10);
        const double boxWidth = drawInOneFace(*boxes.surface, "Liberation Sans", style, sample->text, 10);
        EXPECT_GT(fallen.inkedPixels(), 20);
        EXPECT_EQ(fallen.differingPixels(direct), 0);
        EXPECT_EQ(width, directWidth);
        EXPECT_GT(fallen.differingPixels(boxes), 20);
        EXPECT_NE(width, std::lround(boxWidth));
    }
    if (tried == 0)
        GTEST_SKIP() << "no script here that Liberation Sans lacks and DejaVu Sans has first";
}

TEST(OsTextRuns, MixedTextKeepsTheGlyphsAndPlacesOfItsOwnFace)
{
    const Style& style = kStyles[0];
    const Sample* sample = fallbackSample(style);
    if (!sample)
        GTEST_SKIP() << "no script here that Liberation Sans lacks and DejaVu Sans has first";
    const std::string head = "Track ", tail = " Mix";
    TextCanvas mixed, pieces;
    const int32_t width = mixed.draw("Arial", style, head + sample->text + tail, 10);
    // The same runs one after the other: the own face, the fallback, the own face again.
    int32_t x = 10;
    // Each piece starts where the measured width of the one before ended, so the pictures match
    // only if the mixed text places its runs by those same widths.
    x += pieces.draw("Arial", style, head, x);
    x += pieces.draw("DejaVu Sans", style, sample->text, x);
    x += pieces.draw("Arial", style, tail, x);
    EXPECT_EQ(mixed.differingPixels(pieces), 0);
    EXPECT_EQ(width, x - 10);
}

TEST(OsTextRuns, TextTheFaceCoversOrNoFaceHasGoesAsInOneFace)
{
    // The last text is written as two literals because B is a hexadecimal digit and would
    // otherwise be read as part of the escape before it.
    const struct
    {
        std::string text;
        // With an empty list the case still needs Liberation Sans to be the face matched.
        std::vector<uint32_t> faceHas; // beyond ASCII
        uint32_t noFaceHas;            // 0: none
    } cases[] = {
        {"Hello, World! 0123 fi", {}, 0},
        // Greek and Hebrew
        {"\xCE\xA9\xCE\xBC\xCE\xB1 \xD7\xA9\xD7\x9C\xD7\x9D", {0x03A9, 0x03BC, 0x03B1, 0x05E9, 0x05DC, 0x05DD}, 0},
        // A private-use character stays the face's box.
        {"A\xF4\x8F\xBF\xBD"
         "B",
         {},
         0x10FFFD},
    };
    for (const Style& style : kStyles) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(style.name) + ": " + c.text);
            if ((c.noFaceHas && !noFaceHas(c.noFaceHas)) || !matchedFaceHas("Liberation Sans", style, c.faceHas))
                continue;
            TextCanvas runs, oneFace;
            const int32_t width = runs.draw("Arial", style, c.text, 10);
            const double oneFaceWidth = drawInOneFace(*oneFace.surface, "Liberation Sans", style, c.text, 10);
            EXPECT_GT(runs.inkedPixels(), 20);
            EXPECT_EQ(runs.differingPixels(oneFace), 0);
            // Measured widths are whole pixels while Cairo's advance is a double, hence the
            // rounding.
            EXPECT_EQ(width, std::lround(oneFaceWidth));
        }
    }
}

TEST(OsFontFallback, AnswersAFaceThatHasTheCharacterOrNone)
{
    const Style& style = kStyles[0];
    const Sample* sample = fallbackSample(style);
    if (!sample)
        GTEST_SKIP() << "no script here that Liberation Sans lacks and DejaVu Sans has first";
    OsFontRequest request;
    request.family = "Liberation Sans";
    request.pixelSize = kSize;
    cairo_font_options_t* options = cairo_font_options_create();
    // The face answered is the caller's to release, as is done below once the glyphs are checked.
    cairo_font_face_t* face = OsFontFallback::faceFor(request, options, sample->characters[0]);
    ASSERT_NE(face, nullptr);
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, kSize, kSize);
    cairo_matrix_init_identity(&identity);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    ASSERT_EQ(cairo_scaled_font_text_to_glyphs(font, 0, 0, sample->text.c_str(), -1, &glyphs, &count, nullptr, nullptr,
                                               nullptr),
              CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(count, int(sample->characters.size()));
    // Glyph index 0 is the missing-glyph box, so any other index shows that the face has the
    // character. The face was asked for by the first character only, but all of the sample's must
    // be in it.
    for (int i = 0; i < count; ++i)
        EXPECT_NE(glyphs[i].index, 0u) << i;
    cairo_glyph_free(glyphs);
    cairo_scaled_font_destroy(font);
    cairo_font_face_destroy(face);
    // An installed font may cover this private-use character, so a null answer is expected only
    // where fontconfig lists no such face.
    if (noFaceHas(0x10FFFD)) {
        EXPECT_EQ(OsFontFallback::faceFor(request, options, 0x10FFFD), nullptr);
    }
    cairo_font_options_destroy(options);
}

} // namespace vorn
