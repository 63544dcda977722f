// UDelegatingScheme and UDialogScheme, schemes that ask a parent scheme for everything; the
// process-wide scheme slots, the current scheme with USchemeScope, and dismissDialogWindow.
#pragma once

#include "gui/skin/uscheme.h"

namespace vorn {

class UWindow;

// Answers every look question by asking its parent, so that a kind of scheme changes one or two
// answers and inherits the rest, including later changes of the parent. Its own tables are not
// consulted by the forwarded operations. GUI thread only.
class UDelegatingScheme : public UScheme
{
public:
    VORN_DECLARE_CMCLASS(UDelegatingScheme, UScheme)

    // Takes a reference to parent. A null parent is accepted, but such a scheme must not be
    // asked anything.
    explicit UDelegatingScheme(UScheme* parent);
    // Takes its own reference to the same parent.
    UDelegatingScheme(const UDelegatingScheme& other);
    ~UDelegatingScheme() override;

    CmObject* clone() const override { return new UDelegatingScheme(*this); }

    UScheme* getParent() const { return parent_; }
    // A copy of this scheme (of its own kind, by clone) that asks parent instead; one reference
    // for the caller. Null for a null parent, when memory runs out or when the kind's copy is no
    // delegating scheme.
    UDelegatingScheme* cloneWithParent(UScheme* parent) const;

    bool getSkinColor(const char* name, UColor& out) const override;
    const UColor& getColor(int32_t index) const override;
    const UBrush& getBrush(int32_t index) const override;
    const UPen& getPen(int32_t index) const override;
    const UFont& getFont(int32_t index) const override;
    UControl* createControl(int32_t kind, const URect& frame, int32_t style, UValue* value,
                            const char16_t* title) override;
    bool drawElement(UDrawPort& port, const URect& rect, int32_t kind, const char16_t* title) override;
    int32_t getMetric(int32_t index) const override;
    // Sets the parent's metric.
    void setMetric(int32_t index, int32_t value) override;
    void drawSunkenFrame(UDrawPort& port, const URect& rect, bool notched) override;
    void drawDialogFrame(UDrawPort& port, const URect& rect, const char16_t* title) override;
    void drawGroupFrame(UDrawPort& port, const URect& rect, const char16_t* title) override;
    void drawButton(UDrawPort& port, const URect& rect, const char16_t* title) override;
    void drawPressedButton(UDrawPort& port, const URect& rect, const char16_t* title, bool highlighted) override;
    void drawDataField(UDrawPort& port, const URect& rect) override;
    void drawDialogPanel(UDrawPort& port, const URect& rect) override;
    void drawRaisedPanel(UDrawPort& port, const URect& rect) override;
    void drawFlatButton(UDrawPort& port, const URect& rect) override;
    void drawPlainDialogFrame(UDrawPort& port, const URect& rect, bool flag) override;
    void drawTopTab(UDrawPort& port, const URect& rect, bool selected, bool unused) override;
    void drawBottomTab(UDrawPort& port, const URect& rect, bool selected, bool unused) override;
    void drawSeparator(UDrawPort& port, const URect& rect) override;
    void drawCellFrame(UDrawPort& port, const URect& rect, bool sidesOnly) override;
    void drawProgress(UDrawPort& port, const URect& rect, float fraction, bool busy, const char16_t* title) override;
    void drawProgressBar(UDrawPort& port, const URect& rect, float fraction, bool busy, const char16_t* title,
                         const UBrush& bar, const UFont& font) override;
    void drawEtchedRectRaised(UDrawPort& port, const URect& rect, int32_t extra) override;
    void drawLabel(UDrawPort& port, const URect& rect, const char16_t* title) override;
    void drawTriangleMarker(UDrawPort& port, const UPoint& point, bool down) override;
    void drawSeparatorBar(UDrawPort& port, const URect& rect, bool horizontal) override;
    // Do nothing and answer false: the parent holds the values.
    bool initSystemColors() override { return false; }
    bool initDefaultFonts() override { return false; }

    using UScheme::getColor;

    // The current scheme when one is set (by a USchemeScope), else fallback.
    static UScheme* getCurrent(UScheme* fallback);
    // The current scheme, or null when none is set.
    static UScheme* getCurrentScheme();

    // The process-wide slots. When the application has installed none, the first call makes the
    // plain set: one UScheme as default and dialog scheme, a USystemScheme as system scheme, both
    // with system colours and default fonts; no panel scheme. The slots hold one reference each
    // until exit; the answers carry no reference for the caller.
    static UScheme* getDefaultScheme();
    static UScheme* getDialogScheme();
    // Null unless the application installed one.
    static UScheme* getPanelScheme();
    static UScheme* getSystemScheme();
    // Replaces the slots with the given schemes (each gets a reference; a null dialog scheme
    // means the default one, a null system scheme a new USystemScheme). Call at start-up, before
    // any window exists.
    static void installSchemes(UScheme* defaultScheme, UScheme* dialogScheme, UScheme* panelScheme,
                               UScheme* systemScheme);

protected:
    UScheme* parent_ = nullptr;

private:
    friend class USchemeScope;
    static UScheme* currentScheme_;
};

// The scheme of dialogs: colour 17 ("windowback") answers the parent's 18 ("dialogback").
class UDialogScheme : public UDelegatingScheme
{
public:
    VORN_DECLARE_CMCLASS(UDialogScheme, UDelegatingScheme)

    explicit UDialogScheme(UScheme* parent) : UDelegatingScheme(parent) {}
    UDialogScheme(const UDialogScheme& other) = default;

    CmObject* clone() const override { return new UDialogScheme(*this); }

    const UColor& getColor(int32_t index) const override;
    const UBrush& getBrush(int32_t index) const override;
    const UPen& getPen(int32_t index) const override;

    using UScheme::getColor;

private:
    static int32_t mapped(int32_t index) { return index == kWindowBack ? kDialogBack : index; }
};

// Makes a scheme current for the view tree built while the scope lives; restores the previous
// one on destruction. A null scheme changes nothing. Scopes nest; not retained. GUI thread only.
class USchemeScope
{
public:
    explicit USchemeScope(UScheme* scheme);
    ~USchemeScope();
    USchemeScope(const USchemeScope&) = delete;
    USchemeScope& operator=(const USchemeScope&) = delete;

private:
    UScheme* previous_ = nullptr;
    bool active_ = false;
};

// Closes a list's window when an entry was chosen: a modal dialog gets the action of tag 1, a
// popup window is closed later (posted). False, and nothing done, for null and other windows.
bool dismissDialogWindow(UWindow* window);

} // namespace vorn
