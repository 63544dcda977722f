// OsTextRuns: a text split into runs by the face that has their characters, laid out the same way
// for measuring and for drawing.
#include "gui/os/ostextruns.h"

#include <algorithm>
#include <climits>

namespace vorn {

namespace {

// The glyphs of a text in a scaled font from (x, y), in reused buffers grown to the text's length
// in bytes (no font here makes more glyphs than characters); the clusters too when asked for.
// False when Cairo fails.
bool toGlyphs(cairo_scaled_font_t* font, double x, double y, std::string_view utf8, std::vector<cairo_glyph_t>& glyphs,
              int& glyphCount, std::vector<cairo_text_cluster_t>* clusters, int* clusterCount)
{
    if (utf8.size() > size_t(INT_MAX))
        return false;
    if (glyphs.size() < utf8.size())
        glyphs.resize(utf8.size());
    cairo_glyph_t* glyphsOut = glyphs.data();
    glyphCount = int(glyphs.size());
    cairo_text_cluster_t* clustersOut = nullptr;
    cairo_text_cluster_flags_t flags = cairo_text_cluster_flags_t(0);
    if (clusters) {
        if (clusters->size() < utf8.size())
            clusters->resize(utf8.size());
        clustersOut = clusters->data();
        *clusterCount = int(clusters->size());
    }
    const bool ok = cairo_scaled_font_text_to_glyphs(font, x, y, utf8.data(), int(utf8.size()), &glyphsOut, &glyphCount,
                                                     clusters ? &clustersOut : nullptr, clusterCount,
                                                     clusters ? &flags : nullptr) == CAIRO_STATUS_SUCCESS;
    // Cairo answers in arrays of its own when the given ones are too short.
    if (glyphsOut != glyphs.data()) {
        if (ok)
            glyphs.assign(glyphsOut, glyphsOut + glyphCount);
        cairo_glyph_free(glyphsOut);
    }
    if (clusters && clustersOut != clusters->data()) {
        if (ok)
            clusters->assign(clustersOut, clustersOut + *clusterCount);
        cairo_text_cluster_free(clustersOut);
    }
    return ok;
}

// The character that starts at byte i of valid UTF-8.
uint32_t characterAt(std::string_view utf8, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
        c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    return c;
}

} // namespace

OsTextRuns::OsTextRuns() : options_(cairo_font_options_create())
{
}

OsTextRuns::~OsTextRuns()
{
    cairo_font_options_destroy(options_);
}

double OsTextRuns::measure(cairo_t* cr, std::string_view utf8)
{
    return lay(cr, utf8, 0.0, 0.0, Pass::measure);
}

double OsTextRuns::show(cairo_t* cr, std::string_view utf8, double x, double y)
{
    return lay(cr, utf8, x, y, Pass::draw);
}

double OsTextRuns::place(cairo_t* cr, cairo_scaled_font_t* font, cairo_glyph_t* glyphs, int count, Pass pass)
{
    if (count <= 0)
        return 0.0;
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, glyphs, count, &extents);
    if (pass == Pass::draw)
        cairo_show_glyphs(cr, glyphs, count);
    return extents.x_advance;
}

double OsTextRuns::lay(cairo_t* cr, std::string_view utf8, double x, double y, Pass pass)
{
    if (utf8.empty())
        return 0.0;
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    int count = 0;
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS ||
        !toGlyphs(font, x, y, utf8, glyphs_, count, nullptr, nullptr))
        return 0.0;
    // Glyph 0 is the face's box for a character it lacks.
    const bool complete =
        std::none_of(glyphs_.data(), glyphs_.data() + count, [](const cairo_glyph_t& g) { return g.index == 0; });
    if (complete)
        return place(cr, font, glyphs_.data(), count, pass);
    return layMixed(cr, font, utf8, x, y, pass);
}

double OsTextRuns::layMixed(cairo_t* cr, cairo_scaled_font_t* font, std::string_view utf8, double x, double y,
                            Pass pass)
{
    int glyphCount = 0;
    int clusterCount = 0;
    if (!toGlyphs(font, x, y, utf8, glyphs_, glyphCount, &clusters_, &clusterCount))
        return 0.0;
    cairo_scaled_font_get_font_options(font, options_);
    double pen = x;
    // The run being gathered: its fallback face (null for the font's own), first byte and glyph.
    cairo_font_face_t* runFace = nullptr;
    size_t runByte = 0;
    int runGlyph = 0;
    size_t byte = 0;
    int glyph = 0;
    const auto finishRun = [&] {
        if (byte == runByte)
            return;
        if (runFace) {
            pen += layFallbackRun(cr, runFace, utf8.substr(runByte, byte - runByte), pen, y, pass);
            return;
        }
        // The font's own glyphs keep their places relative to each other, moved to follow the
        // runs before them.
        cairo_glyph_t* run = glyphs_.data() + runGlyph;
        const int count = glyph - runGlyph;
        const double shift = count > 0 ? pen - run[0].x : 0.0;
        for (int i = 0; i < count; ++i)
            run[i].x += shift;
        pen += place(cr, font, run, count, pass);
    };
    for (int k = 0; k < clusterCount && byte < utf8.size(); ++k) {
        const int end = std::min(glyphCount, glyph + clusters_[size_t(k)].num_glyphs);
        bool lacking = false;
        for (int i = glyph; i < end; ++i)
            lacking = lacking || glyphs_[size_t(i)].index == 0;
        cairo_font_face_t* face = lacking ? fallbackFor(utf8, byte) : nullptr;
        if (face != runFace) {
            finishRun();
            if (runFace)
                cairo_font_face_destroy(runFace);
            runFace = face;
            runByte = byte;
            runGlyph = glyph;
        } else if (face) {
            cairo_font_face_destroy(face);
        }
        byte = std::min(utf8.size(), byte + size_t(std::max(0, clusters_[size_t(k)].num_bytes)));
        glyph = end;
    }
    finishRun();
    if (runFace)
        cairo_font_face_destroy(runFace);
    return pen - x;
}

double OsTextRuns::layFallbackRun(cairo_t* cr, cairo_font_face_t* face, std::string_view utf8, double x, double y,
                                  Pass pass)
{
    // The context's size and options carry over to the fallback face.
    cairo_save(cr);
    cairo_set_font_face(cr, face);
    cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
    int count = 0;
    double advance = 0.0;
    if (cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS &&
        toGlyphs(font, x, y, utf8, runGlyphs_, count, nullptr, nullptr))
        advance = place(cr, font, runGlyphs_.data(), count, pass);
    cairo_restore(cr);
    return advance;
}

cairo_font_face_t* OsTextRuns::fallbackFor(std::string_view utf8, size_t byte)
{
    return OsFontFallback::faceFor(request_, options_, characterAt(utf8, byte));
}

} // namespace vorn
