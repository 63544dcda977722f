// OsFontFallback: the installed faces that draw the characters a font's own face lacks, chosen
// by fontconfig once per font and character and kept until exit.
#pragma once

#include <cstdint>
#include <string>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace vorn {

// A font as Cairo's toy interface asks fontconfig for it.
struct OsFontRequest
{
    std::string family; // fontconfig family
    bool italic = false;
    bool bold = false;
    double pixelSize = 12.0;

    bool operator==(const OsFontRequest&) const = default;
};

class OsFontFallback
{
public:
    // The face that fontconfig ranks best for the request (at the size, with the options) among
    // those that have the character: a new reference for the caller, or null when no installed
    // face has it. Any thread. The first question about a request sorts the installed faces; each
    // character's answer is kept, so that asking again asks fontconfig nothing.
    static cairo_font_face_t* faceFor(const OsFontRequest& request, const cairo_font_options_t* options,
                                      uint32_t character);
    // Releases every kept face and fontconfig set; at exit, before Cairo's and fontconfig's own
    // caches are reset.
    static void releaseAll();
};

} // namespace vorn
