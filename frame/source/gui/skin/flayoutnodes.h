// The layout setting elements of skin descriptions: frames, rows and columns, list column
// definitions, the settings of customisable views, and window shapes made of bitmap areas.
#pragma once

#include "base/rect.h"
#include "gui/app/ukeycode.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftagnode.h"

namespace vorn {

class CmObject;
class IPlatformRegion;

// "frame", and "row" and "col" which derive from it: lays out its children.
class FFrameNode : public FTagNode
{
public:
    enum Style : int32_t
    {
        kHorizontal = 1,
        kVertical = 2,
        kSizeWindow = 4,
        kWordWrap = 16,
        kClip = 32,
        kClipFirst = 64,
        kEqualSize = 256,
        kEqualSizeAttached = 512,
        kTable = 1024,
        kWrapKeepsAspect = 2048,
        kStretchMargin = 4096,
        kStretchSpacing = 8192,
        kStretchViews = 16384,
        kFitInParent = 32768,
        kFitInParentAttached = 65536,
        kResizeParents = 131072,
    };
    static const StyleEntry kStyles[];

    static FTagNode* create();

    // Margin and spacing default to the default scheme's "margin" metric when missing or empty;
    // the direction bits of the style are always cleared.
    void readAttributes(const CmArray& attributes) override;
    // Also clears the direction bits of the element's own style.
    void writeAttributes(CmArray& attributes) const override;
    // The name and data, then width, height, margin, spacing and style.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override;
    int32_t getKind() const override { return kind_; }
    bool isKind(int32_t code) const override { return code == kind_ || code == kTagFrame || FTagNode::isKind(code); }

    int32_t getWidth() const { return width_; }
    int32_t getHeight() const { return height_; }
    int32_t getMargin() const { return margin_; }
    int32_t getSpacing() const { return spacing_; }
    int32_t getAttachment() const { return attachment_; }
    int32_t getStyle() const { return style_; }
    const String& getTitle() const { return title_; }

protected:
    explicit FFrameNode(int32_t kind) : kind_(kind) {}

private:
    int32_t kind_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t margin_ = 0;
    int32_t spacing_ = 0;
    int32_t attachment_ = 0;
    mutable int32_t style_ = 0;
    String title_;
};

// "row": a frame that lays its views out side by side.
class FRowNode : public FFrameNode
{
public:
    static FTagNode* create();

    FTagNode* newInstance() const override { return create(); }

private:
    FRowNode() : FFrameNode(kTagRow) {}
};

// "col": a frame that lays its views out one below the other.
class FColNode : public FFrameNode
{
public:
    static FTagNode* create();

    FTagNode* newInstance() const override { return create(); }

private:
    FColNode() : FFrameNode(kTagCol) {}
};

// "columns": the column definitions of a list; children "column".
class FColumnsNode : public FTagNode
{
public:
    enum Style : int32_t
    {
        kMove = 1,
        kSize = 2,
        kTranslate = 4,
        kSort = 8,
        kHideable = 16,
    };
    static const StyleEntry kStyles[];

    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagColumns; }
    bool isKind(int32_t code) const override { return code == kTagColumns || FTagNode::isKind(code); }

    int32_t getStyle() const { return style_; }
    const FString& getAutosaveKey() const { return autosave_; }

private:
    int32_t style_ = 0;
    FString autosave_;
};

// "column": one column of a list. With the type "bitmap" its bitmap name is kept in the data field.
class FColumnNode : public FTagNode
{
public:
    enum Type : int32_t
    {
        kText = 1,
        kCounter = 2,
        kCheckBox = 4,
        kCheckMark = 8,
        kBitmap = 16,
        kTypeMask = 0xFFFF,
    };
    enum Flag : int32_t
    {
        kEdit = 65536,
        kDoubleClick = 131072,
    };
    static const StyleEntry kTypes[];
    static const StyleEntry kFlags[];

    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagColumn; }
    bool isKind(int32_t code) const override { return code == kTagColumn || FTagNode::isKind(code); }

    const String& getTitle() const { return title_; }
    int32_t getJustification() const { return justification_; }
    int32_t getWidth() const { return width_; }
    int32_t getMinWidth() const { return minWidth_; }
    const String& getToolTip() const { return toolTip_; }
    // The type in the low bits, OR the flags.
    int32_t getStyle() const { return style_; }
    int32_t getDisabled() const { return disabled_; }

private:
    String title_;
    int32_t justification_ = 1;
    int32_t width_ = 0;
    int32_t minWidth_ = 0;
    String toolTip_;
    int32_t style_ = 0;
    int32_t disabled_ = 0;
};

// "customsettings": the settings of a customisable view; children "customitem".
class FCustomSettingsNode : public FTagNode
{
public:
    enum Style : int32_t
    {
        kGrouping = 1,
        kReorder = 2,
        kSizeWindow = 4,
        kExtended = 8,
        kNoMenu = 16,
        kVertical = 32,
    };
    static const StyleEntry kStyles[];

    static FTagNode* create();
    ~FCustomSettingsNode() override;

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The name and data, then style, title and category.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagCustomSettings; }
    bool isKind(int32_t code) const override { return code == kTagCustomSettings || FTagNode::isKind(code); }

    const String& getTitle() const { return title_; }
    int32_t getStyle() const { return style_; }
    const FString& getCategory() const { return category_; }
    // The settings object built from the element, not retained; null until one is set.
    CmObject* getSettings() const { return settings_; }
    // Takes over the caller's reference (null allowed) and releases the old object.
    void setSettings(CmObject* settings);

private:
    String title_;
    int32_t style_ = 0;
    FString category_;
    CmObject* settings_ = nullptr;
};

// "customitem": one item of custom view settings.
class FCustomItemNode : public FTagNode
{
public:
    enum Style : int32_t
    {
        kFixed = 1,
        kHidden = 2,
        kVariant = 8,
        kSizable = 16,
        kFloating = 32,
    };
    static const StyleEntry kStyles[];

    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // The name and data, then style, title, group and condition.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagCustomItem; }
    bool isKind(int32_t code) const override { return code == kTagCustomItem || FTagNode::isKind(code); }

    const String& getTitle() const { return title_; }
    int32_t getStyle() const { return style_; }
    const FString& getGroup() const { return group_; }
    const FString& getCondition() const { return condition_; }
    const FString& getCommand() const { return command_; }
    const FString& getAlternative() const { return alternative_; }
    const FString& getController() const { return controller_; }
    const FString& getFamily() const { return family_; }
    const UKeyCode& getShortcut() const { return shortcut_; }

private:
    String title_;
    int32_t style_ = 0;
    FString group_;
    FString condition_;
    FString command_;
    FString alternative_;
    FString controller_;
    FString family_;
    UKeyCode shortcut_;
};

// "shape": a window shape made of its "area" children.
class FShapeNode : public FTagNode
{
public:
    static FTagNode* create();
    ~FShapeNode() override;

    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagShape; }
    bool isKind(int32_t code) const override { return code == kTagShape || FTagNode::isKind(code); }

    // The shape built from the areas, not retained; null until one is set.
    IPlatformRegion* getShape() const { return shape_; }
    // Takes over the caller's reference (null allowed) and releases the old object.
    void setShape(IPlatformRegion* shape);

private:
    IPlatformRegion* shape_ = nullptr;
};

// "area": a bitmap whose mask colour cuts one part of a shape. Complete only with a bitmap name.
class FAreaNode : public FTagNode
{
public:
    static FTagNode* create();

    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The name and data, then attachment, bitmap name and offset.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    bool isComplete() const override { return !bitmap_.isEmpty(); }
    FTagNode* newInstance() const override { return create(); }
    int32_t getKind() const override { return kTagArea; }
    bool isKind(int32_t code) const override { return code == kTagArea || FTagNode::isKind(code); }

    const FString& getBitmapName() const { return bitmap_; }
    const Point& getOffset() const { return offset_; }
    int32_t getAttachment() const { return attachment_; }

private:
    FString bitmap_;
    Point offset_;
    int32_t attachment_ = 0;
};

} // namespace vorn
