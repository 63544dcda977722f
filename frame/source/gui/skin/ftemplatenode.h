// The view element kinds that stand for a whole template or hand their description to code
// outside the skin: "template", "control", "keycommandmemo", "customview", "graphics" and "a".
#pragma once

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/skin/fviewnode.h"

#include <cstdint>

namespace vorn {

class CmArray;
class IPlatformRegion;
struct StyleEntry;

// "template": the root of a window, dialog or panel.
class FTemplateNode : public FViewNode
{
public:
    // "buttons".
    enum Buttons : uint8_t
    {
        kButtonOk = 0x1,
        kButtonCancel = 0x2,
        kButtonCancelIsDefault = 0x80,
    };
    // "view-style".
    enum ViewStyle : uint32_t
    {
        kFocusController = 0x1,
    };

    // The window kinds of "style" ("windowstyle" ... "skinstyle") and its window flags.
    static const StyleEntry kWindowKinds[];
    static const StyleEntry kWindowFlags[];
    static const StyleEntry kButtonNames[];
    static const StyleEntry kViewStyles[];

    // After the common attributes: "background", "shape", "scheme", "buttons", "style" (the
    // window kind ORed with the flags), "background-style", "view-style", "sizelimit" (four
    // integers, else kept as an expression for resolve), "help".
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // The size, the children, then the size-limit expression (dropped when it fails); last a
    // limit of -1 in the first two places takes the template's width or height.
    void resolve() override;
    // The common record, then background, shape, scheme, buttons (8 bits), window style, help.
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FTemplateNode; }
    ~FTemplateNode() override;
    int32_t getKind() const override { return kTagTemplate; }
    bool isKind(int32_t code) const override { return code == kTagTemplate || FViewNode::isKind(code); }
    // The template itself.
    FViewNode* getTemplateNode() const override { return const_cast<FTemplateNode*>(this); }

    const String& getBackground() const { return background_; }
    const String& getShape() const { return shape_; }
    // The window shape the builder gave the template (its "shape" resource, or one cut from its
    // background bitmap), for the windows made from it; not retained for the caller, null when
    // none. Setting retains the new shape and releases the old one.
    IPlatformRegion* getWindowShape() const { return windowShape_; }
    void setWindowShape(IPlatformRegion* shape);
    const String& getScheme() const { return scheme_; }
    uint8_t getButtons() const { return buttons_; }
    uint32_t getWindowStyle() const { return windowStyle_; }
    uint32_t getWindowKind() const { return windowKind_; }
    uint32_t getBackgroundStyle() const { return backgroundStyle_; }
    uint32_t getViewStyle() const { return viewStyle_; }
    const String& getHelp() const { return help_; }
    // {left, top, right, bottom} as written (minimum and maximum sizes); all 0 when none.
    const Rect& getSizeLimits() const { return sizeLimits_; }
    const String& getSizeLimitExpression() const { return sizeLimitExpression_; }

private:
    String background_;
    String shape_;
    String scheme_;
    uint8_t buttons_ = 0;
    uint32_t windowStyle_ = 0;
    uint32_t windowKind_ = 0;
    uint32_t backgroundStyle_ = 0;
    uint32_t viewStyle_ = 0;
    String help_;
    Rect sizeLimits_;
    String sizeLimitExpression_;
    IPlatformRegion* windowShape_ = nullptr;
};

// "control": a registered control class named by "class", which reads every attribute of the
// element from the kept copy of its attribute list.
class FControlNode : public FViewNode
{
public:
    FControlNode() = default;
    // Releases the kept attribute list.
    ~FControlNode() override;

    // The common attributes, then a copy of the whole list is kept (replacing an earlier one).
    void readAttributes(const CmArray& attributes) override;
    // Every kept attribute, then the common ones over them; "class" empty when none was kept.
    void writeAttributes(CmArray& attributes) const override;
    const char* getReferenceAttribute(const char* name) const override;
    // True when the kept list holds "class".
    bool isComplete() const override;
    // The common record, then the kept list (a count of 0 when there is none).
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FControlNode; }
    int32_t getKind() const override { return kTagControl; }
    bool isKind(int32_t code) const override { return code == kTagControl || FViewNode::isKind(code); }

    // The element as a control element; null for any other kind. Creators of registered view
    // classes need it: a "view" element naming the class reaches them as well.
    static FControlNode* cast(FTagNode* element)
    {
        return element && element->isKind(kTagControl) ? static_cast<FControlNode*>(element) : nullptr;
    }

    // The kept attributes; null until read. Owned by the element.
    const CmArray* getKeptAttributes() const { return kept_; }
    // The kept attribute's text, "" when missing.
    const char* getControlAttribute(const char* name) const;

private:
    CmArray* kept_ = nullptr;
};

// "keycommandmemo": a control element for "UKeyCommandMemo", always complete.
class FKeyCommandMemoNode : public FControlNode
{
public:
    bool isComplete() const override { return true; }
    FTagNode* newInstance() const override { return new FKeyCommandMemoNode; }
    int32_t getKind() const override { return kTagKeyCommandMemo; }
    bool isKind(int32_t code) const override { return code == kTagKeyCommandMemo || FControlNode::isKind(code); }
};

// "customview": a view laid out from custom settings, with the spacing of its layout.
class FCustomViewNode : public FViewNode
{
public:
    // "spacing": four integers, else kept as an expression for resolve.
    void readAttributes(const CmArray& attributes) override;
    // The spacing expression (cleared whether or not it evaluates), then the size and children.
    void resolve() override;
    FTagNode* newInstance() const override { return new FCustomViewNode; }
    int32_t getKind() const override { return kTagCustomView; }
    bool isKind(int32_t code) const override { return code == kTagCustomView || FViewNode::isKind(code); }

    // a, b, c, d of "spacing".
    const int32_t* getSpacing() const { return spacing_; }
    const String& getSpacingExpression() const { return spacingExpression_; }

private:
    int32_t spacing_[4] = {0, 0, 0, 0};
    String spacingExpression_;
};

// "graphics": a view drawn by the script named by "script".
class FGraphicsNode : public FViewNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // True when the script is not empty.
    bool isComplete() const override { return !script_.isEmpty(); }
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FGraphicsNode; }
    int32_t getKind() const override { return kTagGraphics; }
    bool isKind(int32_t code) const override { return code == kTagGraphics || FViewNode::isKind(code); }

    const String& getScript() const { return script_; }

private:
    String script_;
};

// "a": a link from "href" (translated).
class FLinkNode : public FViewNode
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) const override;
    // True when the link or the name is not empty.
    bool isComplete() const override { return !link_.isEmpty() || !getName().isEmpty(); }
    bool readCompiled(FStreamer& reader) override;
    bool writeCompiled(FStreamer& writer) const override;
    FTagNode* newInstance() const override { return new FLinkNode; }
    int32_t getKind() const override { return kTagA; }
    bool isKind(int32_t code) const override { return code == kTagA || FViewNode::isKind(code); }

    const String& getLink() const { return link_; }

private:
    String link_;
};

// The creation functions of the tag table: a new empty element, null when memory runs out.
FTagNode* createTemplateNode();
FTagNode* createControlNode();
FTagNode* createKeyCommandMemoNode();
FTagNode* createCustomViewNode();
FTagNode* createGraphicsNode();
FTagNode* createLinkNode();

} // namespace vorn
