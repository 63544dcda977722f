// The view elements that show or edit text: "text" and its kinds "edit", "valuebox",
// "rationalbox", "optmenu", "opttoggle" and "bitmaptext", and the independent kinds "label",
// "textview", "texteditor" and "pathselector".
#pragma once

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/skin/fviewnode.h"

#include <cstdint>

namespace vorn {

// "text": a text display. Its kinds read and write these fields first and OR their own flags
// into the same style word. GUI thread only.
class FTextNode : public FViewNode
{
public:
    // The style flags of "text".
    enum Style : int32_t
    {
        kBorder = 0x1,
        kNoTitle = 0x2,
        kTitleRight = 0x4,
        kHideInactive = 0x8,
        kSizeDisplay = 0x10,
        kLed = 0x20,
        kLedMixmap = 0x40,
        kFitString = 0x80,
        kNoNavigation = 0x100,
        kTransparent = 0x200,
        kShowDefault = 0x400,
        kDoubleClick = 0x800,
        kAutoTooltip = 0x1000,
        kNoDraw = 0x2000,
        kFitPath = 0x8000,
        kRightClick = 0x10000,
    };

    // The common attributes, "style", "just" (from the kind's default), "bgcolor", "titlecolor",
    // "displaywidth" (when present and not empty), "units".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then style, justification, display width and units. The colours are
    // not part of it.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FTextNode; }
    int32_t getKind() const override { return kTagText; }
    bool isKind(int32_t code) const override { return code == kTagText || FViewNode::isKind(code); }

    // The justification a kind starts from: 0 (centred).
    virtual int32_t getDefaultJustification() const { return 0; }

    int32_t getStyle() const { return style_; }
    void setStyle(int32_t style) { style_ = style; }
    int32_t getJustification() const { return justification_; }
    void setJustification(int32_t justification) { justification_ = justification; }
    const String& getBackgroundColor() const { return backgroundColor_; }
    const String& getTitleColor() const { return titleColor_; }
    int32_t getDisplayWidth() const { return displayWidth_; }
    const String& getUnits() const { return units_; }

protected:
    int32_t style_ = 0;
    int32_t justification_ = 0;
    String backgroundColor_;
    String titleColor_;
    int32_t displayWidth_ = -1;
    String units_;
};

// "edit": a text edit.
class FEditNode : public FTextNode
{
public:
    enum EditStyle : int32_t
    {
        kImmediate = 0x20000,
        kAlwaysNotify = 0x40000,
        kNoFocusRightClick = 0x200000,
    };

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return new FEditNode; }
    int32_t getKind() const override { return kTagEdit; }
    bool isKind(int32_t code) const override { return code == kTagEdit || FTextNode::isKind(code); }
};

// "valuebox": a value box with stepping and popup sliders.
class FValueBoxNode : public FEditNode
{
public:
    enum ValueBoxStyle : int32_t
    {
        kCloseOnReturnEscape = 0x80000,
        kNoUpDown = 0x400000,
        kPopupSlider = 0x800000,
        kPopupVerticalSlider = 0x1000000,
        kNoSlider = 0x2000000,
        kHorizontalValueBar = 0x4000000,
        kBilinear = 0x8000000,
        kCloseAfterChange = 0x10000000,
        kAltPopupHorizontalSlider = 0x20000000,
    };

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return new FValueBoxNode; }
    int32_t getKind() const override { return kTagValueBox; }
    bool isKind(int32_t code) const override { return code == kTagValueBox || FEditNode::isKind(code); }
};

// "rationalbox": a box editing a rational value; the fields of "text".
class FRationalBoxNode : public FTextNode
{
public:
    FTagNode* newInstance() const override { return new FRationalBoxNode; }
    int32_t getKind() const override { return kTagRationalBox; }
    bool isKind(int32_t code) const override { return code == kTagRationalBox || FTextNode::isKind(code); }
};

// "optmenu": an option menu with its popup rectangle; left-justified by default.
class FOptMenuNode : public FTextNode
{
public:
    enum MenuStyle : int32_t
    {
        kMenuTransparent = 0x200,
        kNoDropDown = 0x20000,
        kPopDown = 0x40000,
        kCommandMenu = 0x80000,
        kMenuBreak = 0x200000,
        kPopupSelect = 0x400000,
        kRollover = 0x800000,
        kInvisible = 0x1000000,
        kHideFirst = 0x2000000,
        kAlwaysNotify = 0x4000000,
        kUseMouseCoords = 0x8000000,
        kNoWheel = 0x10000000,
    };

    FOptMenuNode() { justification_ = getDefaultJustification(); }

    // "popdown" is set unless "style" holds the text "popdown" (or "nopopdown") somewhere;
    // "popup-size" is x, y, width, height (all 0 when absent).
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return new FOptMenuNode; }
    int32_t getKind() const override { return kTagOptMenu; }
    bool isKind(int32_t code) const override { return code == kTagOptMenu || FTextNode::isKind(code); }
    int32_t getDefaultJustification() const override { return 1; }

    const Rect& getPopupRect() const { return popupRect_; }

private:
    Rect popupRect_;
};

// "opttoggle": a control that steps through the options of its value.
class FOptToggleNode : public FTextNode
{
public:
    static constexpr int32_t kDecrement = 0x20000;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return new FOptToggleNode; }
    int32_t getKind() const override { return kTagOptToggle; }
    bool isKind(int32_t code) const override { return code == kTagOptToggle || FTextNode::isKind(code); }
};

// "bitmaptext": a text display drawn with a bitmap font, optionally rotated.
class FBitmapTextNode : public FTextNode
{
public:
    enum Rotation : int32_t
    {
        kRotate90 = 0x20000,
        kRotate180 = 0x40000,
        kRotate270 = 0x80000,
        kRotate360 = 0x100000,
        kRotationMask = 0x1E0000,
    };

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The record of "text", then the bitmap font's name.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FBitmapTextNode; }
    int32_t getKind() const override { return kTagBitmapText; }
    bool isKind(int32_t code) const override { return code == kTagBitmapText || FTextNode::isKind(code); }

    const String& getBitmapFont() const { return bitmapFont_; }

private:
    String bitmapFont_;
};

// "label": a plain text; its title is translated unless it came from "titleNT".
class FLabelNode : public FViewNode
{
public:
    static constexpr int32_t kAutoWidth = 0x1;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then style and justification.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FLabelNode; }
    int32_t getKind() const override { return kTagLabel; }
    bool isKind(int32_t code) const override { return code == kTagLabel || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    int32_t getJustification() const { return justification_; }
    bool getTranslateTitle() const { return translateTitle_; }

private:
    int32_t justification_ = 1;
    int32_t style_ = 0;
    bool translateTitle_ = true;
};

// "textview": a multi-line text; one word holds the justification and the style flags.
class FTextViewNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kEdit = 0x1000,
        kFitString = 0x2000,
        kAutoSize = 0x4000,
    };
    // The bits of the word that the justification covers.
    static constexpr int32_t kJustificationMask = 0x73;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then the whole word.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FTextViewNode; }
    int32_t getKind() const override { return kTagTextView; }
    bool isKind(int32_t code) const override { return code == kTagTextView || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    int32_t getMaxWidth() const { return maxWidth_; }

private:
    int32_t style_ = 1;
    int32_t maxWidth_ = -1;
};

// "texteditor": a text editor view.
class FTextEditorNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kBorder = 0x1,
        kWordWrap = 0x2,
        kSyncOnDetach = 0x4,
        kSyncOnFocus = 0x8,
    };

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then the style.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FTextEditorNode; }
    int32_t getKind() const override { return kTagTextEditor; }
    bool isKind(int32_t code) const override { return code == kTagTextEditor || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const String& getBackgroundColor() const { return backgroundColor_; }

private:
    int32_t style_ = 0;
    String backgroundColor_;
};

// "pathselector": a field choosing a file or folder path.
class FPathSelectorNode : public FViewNode
{
public:
    enum Style : int32_t
    {
        kLabelTop = 0x1,
        kHideInactive = 0x2,
        kPathMustExist = 0x4,
        kAllowOpenPackages = 0x8,
        kFilesOnly = 0x10,
        kDirsOnly = 0x20,
    };

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The common record, then the style.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FPathSelectorNode; }
    int32_t getKind() const override { return kTagPathSelector; }
    bool isKind(int32_t code) const override { return code == kTagPathSelector || FViewNode::isKind(code); }

    int32_t getStyle() const { return style_; }

private:
    int32_t style_ = 0;
};

// The creation functions of the tag table: a new empty element, null when memory runs out.
FTagNode* createTextNode();
FTagNode* createEditNode();
FTagNode* createValueBoxNode();
FTagNode* createRationalBoxNode();
FTagNode* createOptMenuNode();
FTagNode* createOptToggleNode();
FTagNode* createBitmapTextNode();
FTagNode* createLabelNode();
FTagNode* createTextViewNode();
FTagNode* createTextEditorNode();
FTagNode* createPathSelectorNode();

} // namespace vorn
