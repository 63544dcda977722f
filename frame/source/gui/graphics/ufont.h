// UFont: the platform-neutral text font (size, flags, background style, colour, face and the GDI
// family code), the six standard faces and the logical-font record of the platform layer.
#pragma once

#include "base/fstring.h"
#include "gui/graphics/ucolor.h"

#include <memory>

namespace vorn {

struct OsFont;

// The Windows logical-font record, as the font dialog and the draw devices exchange it.
struct LogFont
{
    int32_t height = 0; // negative: character height in pixels
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0; // 400 normal, 700 bold
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;        // 1 default, 2 symbol
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;        // 2 proof, 3 non-antialiased, 4 antialiased
    uint8_t pitchAndFamily = 0;
    char16_t faceName[32] = {};
};

class UFont : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UFont, CmObject)

    static constexpr int32_t kStandardFaceCount = 6;

    enum Flags : int16_t
    {
        kBold = 1,
        kItalic = 2,
        kUnderline = 4,
        kStrikeOut = 8,
    };

    // Size 12, no flags, transparent, default colour, empty face, family code 0.
    UFont();
    // A standard face 0 to 5 (others mean 0), colour black.
    UFont(int32_t standardFace, int32_t size, int16_t flags, int16_t style, float floatValue);
    UFont(int32_t familyCode, const char16_t* face, int32_t size, int16_t flags, int16_t style, float floatValue);
    // The cached object is shared (one more reference).
    UFont(const UFont& other);
    // A copy of font, or of standard face 0 at size 12 when it is null; then the given size.
    UFont(const UFont* font, int32_t size);
    ~UFont() override;

    // Everything, the cached object shared.
    void assign(const UFont& other);
    UFont& operator=(const UFont& other)
    {
        assign(other);
        return *this;
    }

    void setColor(const UColor& colour) { color = colour; }
    void setSize(int32_t s) { size = s; }
    void setFlags(int16_t f) { flags = f; }
    void addFlags(int16_t f) { flags = int16_t(flags | f); }
    void removeFlags(int16_t f) { flags = int16_t(flags & ~f); }
    void setStyle(int16_t s) { style = s; }
    int16_t getStyle() const { return style; }
    // An index outside 0 to 5 means 0; drops the cached object.
    void setStandardFace(int32_t index);
    // Drops the cached object.
    void setFace(int32_t code, const char16_t* faceName);
    bool sameFamily(const UFont& other) const { return familyCode == other.familyCode; }
    // Not referenced for the caller; null when none.
    FObject* getCachedObject() const { return cachedObject_; }
    // Holds a reference on the object (null drops it).
    void setCachedObject(FObject* object);

    // Fills the record's fields; the 32nd face character stays as the caller left it.
    void toLogFont(LogFont& out) const;
    void fromLogFont(const LogFont& in);

    // Symbol fonts get proof quality too once this is on; it stays on. GUI thread.
    static void allowSymbolAntialiasing();
    // The portable name of a standard face ("System", "Geneva", ...); the caller keeps to 0 to 5.
    static const char* getPortableFaceName(int32_t index);

    // Fonts have no binary form: both do nothing and answer true.
    bool readBinary(CmStreamContext&) override { return true; }
    bool writeBinary(CmStreamContext&) const override { return true; }
    CmObject* clone() const override { return new UFont(*this); }

    int32_t size = 12;
    int16_t flags = 0;
    int16_t style = 0; // 1: text on an opaque background of the brush colour
    float floatValue = 1.0f;
    int32_t intValue = 0;
    UColor color;
    String face;
    // Bits 0-7 pitch and family, 8-15 character set, 16-23 output quality (0 automatic).
    int32_t familyCode = 0;

private:
    FObject* cachedObject_ = nullptr;
};

// A new drawing-layer font for the font, owned by the caller.
std::unique_ptr<OsFont> createNativeFont(const UFont& font);
// The drawing-layer font of a logical-font record.
OsFont osFontFromLogFont(const LogFont& record);

} // namespace vorn
