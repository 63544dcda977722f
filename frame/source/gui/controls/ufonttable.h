// UFontDesc, a font that is one face, and UFontTable, the installed faces and the numbered fonts
// that documents use.
#pragma once

#include "collect/cmarray.h"
#include "gui/graphics/ufont.h"
#include "gui/os/osfontfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FNPath;
class UStringListValue;

// Equal to any UFont of the same face (exactly, case-sensitive), whatever its size, style or
// colour. Its binary form is the character-set word and the face.
class UFontDesc : public UFont
{
public:
    VORN_DECLARE_CMCLASS(UFontDesc, UFont)

    static constexpr const char16_t* kLegacyNotationFace = u"Tarvolund Notation";
    static constexpr const char16_t* kLegacyNotationReplacement = u"Tarvolund Notat Legacy";

    UFontDesc() = default;
    // Size 12, no style, black.
    UFontDesc(int32_t charSetWord, const char16_t* face);
    explicit UFontDesc(const UFont& font) : UFont(font) {}

    bool isEqual(const CmObject* other) const override;
    // The faces' order for a UFont, else -1.
    int32_t compare(const CmObject* other) const override;
    // The 32-bit character-set word, then the face as an archived string; the old notation face
    // reads as its replacement. False (the font unchanged) for a damaged record.
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
    CmObject* clone() const override { return new UFontDesc(*this); }

protected:
    ~UFontDesc() override = default;
};

// Narrows the font lists offered to the user.
class UFontTableFilter
{
public:
    virtual bool accept(const UFontDesc& font) = 0;

protected:
    ~UFontTableFilter() = default;
};

// The installed faces sorted by face, and the used fonts whose index is their font number (the
// list only grows until clearUsedFonts, so numbers stay stable). GUI thread only.
class UFontTable : public CmObject
{
public:
    VORN_DECLARE_TYPE(UFontTable, CmObject)

    // The table of the display's faces, made on first use with the fonts of the application's
    // "Fonts" folder registered for this process; released at exit. Null while shutting down.
    static UFontTable* instance();

    // A table of the given faces (no private fonts registered), for other displays and tests.
    explicit UFontTable(const std::vector<OsFontFace>& faces);
    UFontTable(const UFontTable& other);
    CmObject* clone() const override { return new UFontTable(*this); }

    // The TrueType files (extension "ttf") of the "Fonts" folder inside the folder, as native
    // paths; none when it has none. The table registers those of the program folder.
    static std::vector<std::string> privateFontFiles(const FNPath& folder);

    int32_t countFonts() const { return installed_.count(); }
    // Null outside 0..count-1; no reference for the caller.
    UFontDesc* getFont(int32_t index) const;
    // The face equal to the name ignoring case, else the first face (sorted) found within the
    // name ignoring case; null when none.
    UFontDesc* findFont(const ConstString& name) const;
    // The index of the face equal to the text exactly; -1 for none or an empty text.
    int32_t indexOfFont(const char16_t* face) const;
    // The installed "Arial", or null.
    UFontDesc* getDefaultFont() const { return defaultFont_; }

    // The font number of a face, 0 for a null or empty one. An installed face is entered once; any
    // other face gets a new entry on every call, while the number of its first entry is answered.
    int32_t useFont(const char16_t* face);
    int32_t useFontLike(const UFont& font);
    // Appends the font (one reference kept) and announces a change when no used font has its
    // face; answers the number of the first used font equal to it.
    int32_t addUsedFont(UFontDesc* font);
    // Null for a number outside the list; no reference for the caller.
    UFontDesc* getUsedFont(int32_t number) const;
    int32_t countUsedFonts() const { return used_.count(); }
    const CmArray& getUsedFonts() const { return used_; }
    bool clearUsedFonts();

    // Adds the installed used faces the filter accepts, then a separator "~-~" when the value
    // holds strings already, then every accepted installed face in sorted order.
    void fillFontList(UStringListValue& list, UFontTableFilter* filter) const;

protected:
    ~UFontTable() override;

private:
    UFontTable();
    void fill(const std::vector<OsFontFace>& faces);
    int32_t firstUsedIndex(const UFont& font) const;

    CmArray installed_{64, 32};
    CmArray used_{16, 16};
    UFontDesc* defaultFont_ = nullptr;
    bool privateFonts_ = false;
};

} // namespace vorn
