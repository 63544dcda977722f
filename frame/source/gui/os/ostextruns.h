// OsTextRuns: a line of text set in its font's face, with the characters that face lacks set in
// the installed faces that have them, all on one baseline.
#pragma once

#include "gui/os/osfontfallback.h"

#include <cairo.h>

#include <string_view>
#include <vector>

namespace vorn {

// Used by one thread at a time, its owner's; the fallback faces it asks for are shared.
class OsTextRuns
{
public:
    OsTextRuns();
    ~OsTextRuns();
    OsTextRuns(const OsTextRuns&) = delete;
    OsTextRuns& operator=(const OsTextRuns&) = delete;

    // The font the context's current face was asked for, whose fallbacks serve what it lacks.
    void setFont(const OsFontRequest& request) { request_ = request; }

    // The advance of the text (valid UTF-8) in the context's current font; 0 when Cairo cannot
    // set it. Measuring and drawing lay a text out alike, so the width measured is the width drawn.
    double measure(cairo_t* cr, std::string_view utf8);
    // Draws the text in the context's source with its left end at x on the baseline y; answers the
    // advance. A text that the face has every character of is drawn as one run of that face.
    double show(cairo_t* cr, std::string_view utf8, double x, double y);

private:
    enum class Pass
    {
        measure,
        draw,
    };

    static double place(cairo_t* cr, cairo_scaled_font_t* font, cairo_glyph_t* glyphs, int count, Pass pass);
    double lay(cairo_t* cr, std::string_view utf8, double x, double y, Pass pass);
    double layMixed(cairo_t* cr, cairo_scaled_font_t* font, std::string_view utf8, double x, double y, Pass pass);
    double layFallbackRun(cairo_t* cr, cairo_font_face_t* face, std::string_view utf8, double x, double y, Pass pass);
    cairo_font_face_t* fallbackFor(std::string_view utf8, size_t byte);

    OsFontRequest request_;
    // The options of the font a mixed text is laid out in, which the fallback faces are chosen for.
    cairo_font_options_t* options_;
    // Reused from text to text, so that laying a text out allocates nothing once they are large enough.
    std::vector<cairo_glyph_t> glyphs_;
    std::vector<cairo_glyph_t> runGlyphs_;
    std::vector<cairo_text_cluster_t> clusters_;
};

} // namespace vorn
