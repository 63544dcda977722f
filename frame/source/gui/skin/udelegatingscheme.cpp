// UDelegatingScheme's forwarding, UDialogScheme, the process-wide scheme slots, USchemeScope and
// dismissDialogWindow.
#include "gui/skin/udelegatingscheme.h"

#include "base/classfactory.h"
#include "gui/app/uwindow.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

FUnknown* createDelegatingScheme()
{
    return static_cast<CmObject*>(new UDelegatingScheme(nullptr));
}

FUnknown* createDialogScheme()
{
    return static_cast<CmObject*>(new UDialogScheme(nullptr));
}

struct SchemeSlots
{
    UScheme* defaultScheme = nullptr;
    UScheme* dialogScheme = nullptr;
    UScheme* panelScheme = nullptr;
    UScheme* systemScheme = nullptr;
};

SchemeSlots slots;

void registerSlots()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    addSingleton(&slots.defaultScheme);
    addSingleton(&slots.dialogScheme);
    addSingleton(&slots.panelScheme);
    addSingleton(&slots.systemScheme);
}

void hold(UScheme*& slot, UScheme* scheme)
{
    if (scheme)
        scheme->addRef();
    if (slot)
        slot->release();
    slot = scheme;
}

// The plain application's set, made the first time a slot is read without an installed set.
void ensureSlots()
{
    if (slots.defaultScheme || isShuttingDown())
        return;
    registerSlots();
    auto* scheme = new UScheme();
    scheme->initSystemColors();
    scheme->initDefaultFonts();
    auto* system = new USystemScheme();
    system->initSystemColors();
    system->initDefaultFonts();
    hold(slots.defaultScheme, scheme);
    hold(slots.dialogScheme, scheme);
    hold(slots.systemScheme, system);
    scheme->release();
    system->release();
}

} // namespace

MetaClass UDelegatingScheme::metaClass("UDelegatingScheme", &createDelegatingScheme, nullptr, &UScheme::metaClass);
MetaClass UDialogScheme::metaClass("UDialogScheme", &createDialogScheme, nullptr, &UDelegatingScheme::metaClass);

UScheme* UDelegatingScheme::currentScheme_ = nullptr;

UDelegatingScheme::UDelegatingScheme(UScheme* parent) : parent_(parent)
{
    if (parent_)
        parent_->addRef();
}

UDelegatingScheme::UDelegatingScheme(const UDelegatingScheme& other) : UScheme(other), parent_(other.parent_)
{
    if (parent_)
        parent_->addRef();
}

UDelegatingScheme::~UDelegatingScheme()
{
    if (parent_)
        parent_->release();
}

UDelegatingScheme* UDelegatingScheme::cloneWithParent(UScheme* parent) const
{
    if (!parent)
        return nullptr;
    CmObject* copy = clone();
    if (!copy || !copy->isTypeOf("UDelegatingScheme")) {
        if (copy)
            copy->release();
        return nullptr;
    }
    auto* scheme = static_cast<UDelegatingScheme*>(copy);
    parent->addRef();
    if (scheme->parent_)
        scheme->parent_->release();
    scheme->parent_ = parent;
    return scheme;
}

bool UDelegatingScheme::getSkinColor(const char* name, UColor& out) const
{
    return parent_->getSkinColor(name, out);
}

const UColor& UDelegatingScheme::getColor(int32_t index) const
{
    return parent_->getColor(index);
}

const UBrush& UDelegatingScheme::getBrush(int32_t index) const
{
    return parent_->getBrush(index);
}

const UPen& UDelegatingScheme::getPen(int32_t index) const
{
    return parent_->getPen(index);
}

const UFont& UDelegatingScheme::getFont(int32_t index) const
{
    return parent_->getFont(index);
}

UControl* UDelegatingScheme::createControl(int32_t kind, const URect& frame, int32_t style, UValue* value,
                                           const char16_t* title)
{
    return parent_->createControl(kind, frame, style, value, title);
}

bool UDelegatingScheme::drawElement(UDrawPort& port, const URect& rect, int32_t kind, const char16_t* title)
{
    return parent_->drawElement(port, rect, kind, title);
}

int32_t UDelegatingScheme::getMetric(int32_t index) const
{
    return parent_->getMetric(index);
}

void UDelegatingScheme::setMetric(int32_t index, int32_t value)
{
    parent_->setMetric(index, value);
}

void UDelegatingScheme::drawSunkenFrame(UDrawPort& port, const URect& rect, bool notched)
{
    parent_->drawSunkenFrame(port, rect, notched);
}

void UDelegatingScheme::drawDialogFrame(UDrawPort& port, const URect& rect, const char16_t* title)
{
    parent_->drawDialogFrame(port, rect, title);
}

void UDelegatingScheme::drawGroupFrame(UDrawPort& port, const URect& rect, const char16_t* title)
{
    parent_->drawGroupFrame(port, rect, title);
}

void UDelegatingScheme::drawButton(UDrawPort& port, const URect& rect, const char16_t* title)
{
    parent_->drawButton(port, rect, title);
}

void UDelegatingScheme::drawPressedButton(UDrawPort& port, const URect& rect, const char16_t* title, bool highlighted)
{
    parent_->drawPressedButton(port, rect, title, highlighted);
}

void UDelegatingScheme::drawDataField(UDrawPort& port, const URect& rect)
{
    parent_->drawDataField(port, rect);
}

void UDelegatingScheme::drawDialogPanel(UDrawPort& port, const URect& rect)
{
    parent_->drawDialogPanel(port, rect);
}

void UDelegatingScheme::drawRaisedPanel(UDrawPort& port, const URect& rect)
{
    parent_->drawRaisedPanel(port, rect);
}

void UDelegatingScheme::drawFlatButton(UDrawPort& port, const URect& rect)
{
    parent_->drawFlatButton(port, rect);
}

void UDelegatingScheme::drawPlainDialogFrame(UDrawPort& port, const URect& rect, bool flag)
{
    parent_->drawPlainDialogFrame(port, rect, flag);
}

void UDelegatingScheme::drawTopTab(UDrawPort& port, const URect& rect, bool selected, bool unused)
{
    parent_->drawTopTab(port, rect, selected, unused);
}

void UDelegatingScheme::drawBottomTab(UDrawPort& port, const URect& rect, bool selected, bool unused)
{
    parent_->drawBottomTab(port, rect, selected, unused);
}

void UDelegatingScheme::drawSeparator(UDrawPort& port, const URect& rect)
{
    parent_->drawSeparator(port, rect);
}

void UDelegatingScheme::drawCellFrame(UDrawPort& port, const URect& rect, bool sidesOnly)
{
    parent_->drawCellFrame(port, rect, sidesOnly);
}

void UDelegatingScheme::drawProgress(UDrawPort& port, const URect& rect, float fraction, bool busy,
                                     const char16_t* title)
{
    parent_->drawProgress(port, rect, fraction, busy, title);
}

void UDelegatingScheme::drawProgressBar(UDrawPort& port, const URect& rect, float fraction, bool busy,
                                        const char16_t* title, const UBrush& bar, const UFont& font)
{
    parent_->drawProgressBar(port, rect, fraction, busy, title, bar, font);
}

void UDelegatingScheme::drawEtchedRectRaised(UDrawPort& port, const URect& rect, int32_t extra)
{
    parent_->drawEtchedRectRaised(port, rect, extra);
}

void UDelegatingScheme::drawLabel(UDrawPort& port, const URect& rect, const char16_t* title)
{
    parent_->drawLabel(port, rect, title);
}

void UDelegatingScheme::drawTriangleMarker(UDrawPort& port, const UPoint& point, bool down)
{
    parent_->drawTriangleMarker(port, point, down);
}

void UDelegatingScheme::drawSeparatorBar(UDrawPort& port, const URect& rect, bool horizontal)
{
    parent_->drawSeparatorBar(port, rect, horizontal);
}

UScheme* UDelegatingScheme::getCurrent(UScheme* fallback)
{
    return currentScheme_ ? currentScheme_ : fallback;
}

UScheme* UDelegatingScheme::getCurrentScheme()
{
    return currentScheme_;
}

UScheme* UDelegatingScheme::getDefaultScheme()
{
    ensureSlots();
    return slots.defaultScheme;
}

UScheme* UDelegatingScheme::getDialogScheme()
{
    ensureSlots();
    return slots.dialogScheme;
}

UScheme* UDelegatingScheme::getPanelScheme()
{
    ensureSlots();
    return slots.panelScheme;
}

UScheme* UDelegatingScheme::getSystemScheme()
{
    ensureSlots();
    return slots.systemScheme;
}

void UDelegatingScheme::installSchemes(UScheme* defaultScheme, UScheme* dialogScheme, UScheme* panelScheme,
                                       UScheme* systemScheme)
{
    if (!defaultScheme || isShuttingDown())
        return;
    registerSlots();
    hold(slots.defaultScheme, defaultScheme);
    hold(slots.dialogScheme, dialogScheme ? dialogScheme : defaultScheme);
    hold(slots.panelScheme, panelScheme);
    if (systemScheme) {
        hold(slots.systemScheme, systemScheme);
    } else {
        auto* system = new USystemScheme();
        system->initSystemColors();
        system->initDefaultFonts();
        hold(slots.systemScheme, system);
        system->release();
    }
}

const UColor& UDialogScheme::getColor(int32_t index) const
{
    return parent_->getColor(mapped(index));
}

const UBrush& UDialogScheme::getBrush(int32_t index) const
{
    return parent_->getBrush(mapped(index));
}

const UPen& UDialogScheme::getPen(int32_t index) const
{
    return parent_->getPen(mapped(index));
}

USchemeScope::USchemeScope(UScheme* scheme)
{
    if (!scheme)
        return;
    previous_ = UDelegatingScheme::currentScheme_;
    UDelegatingScheme::currentScheme_ = scheme;
    active_ = true;
}

USchemeScope::~USchemeScope()
{
    if (active_)
        UDelegatingScheme::currentScheme_ = previous_;
}

bool dismissDialogWindow(UWindow* window)
{
    if (!window)
        return false;
    if (window->isTypeOf("UModalDialog")) {
        auto* value = new UValue();
        value->setTag(1);
        value->setFlagBits(UValue::kStateOn, true);
        window->onChanged(value, kMsgChanged);
        value->release();
        return true;
    }
    if (window->isTypeOf("UPopupWindow")) {
        window->postClose();
        return true;
    }
    return false;
}

} // namespace vorn
