// The creators of the channel strip's skin classes: each reads its entry's attributes, looks
// the value and the skin bitmaps up and makes the control.
#include "vstmixer/vstcontrolclasses.h"

#include "base/onetimeprocedure.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/graphics/ubitmap.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "vstmixer/vstchannel.h"
#include "vstmixer/vstchannelcontrols.h"
#include "vstmixer/vstmenucontrol.h"
#include "vstmixer/vstmeterscale.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// What every creator reads of its entry: the value (one reference), the rectangle and the kept
// attributes.
struct Entry
{
    // The element must not be null, since getRect is called on it untested. Members are
    // initialised in the order they are declared, so view has to stay declared before rect, which
    // reads it. An element that is no FControlNode leaves kept null.
    Entry(FTagNode* element, IController* controller)
        : view(static_cast<FViewNode*>(element)), wizard(UIWizard::getGlobal()),
          kept(FControlNode::cast(element) ? FControlNode::cast(element)->getKeptAttributes() : nullptr),
          rect(view->getRect())
    {
        // Without a wizard the value stays null. Creators that cannot work without a value test
        // for that themselves.
        value = wizard ? wizard->lookupElementValue(view, controller) : nullptr;
    }
    ~Entry()
    {
        // Gives back the reference taken by the lookup, on early returns too. A control that
        // outlives its creator has to hold a reference of its own.
        if (value)
            value->release();
    }
    // A copy would release the same value a second time.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // The callers in this struct read the result without a null test, so a missing attribute has
    // to come back as an empty string.
    const char* text(const char* name) const { return getControlAttribute(kept, name); }
    // A plain, case-sensitive substring search, not a word match: a style of "textinvisible" also
    // answers true for "invisible".
    bool styleHas(const char* keyword) const { return std::strstr(text("style"), keyword) != nullptr; }
    UBitmap* bitmap(const char* name) const
    {
        // Null covers three cases alike: no wizard, an empty or missing attribute, and a name the
        // wizard does not find.
        const char* bitmapName = text(name);
        return wizard && *bitmapName ? wizard->findBitmap(bitmapName) : nullptr;
    }
    UPoint offset() const
    {
        Point point;
        if (kept && getAttributePoint(*kept, "offset", point))
            return UPoint(point.x, point.y);
        return UPoint(0, 0);
    }
    // The meters read "x,y" and take 0,0 unless both numbers are there.
    UPoint meterOffset() const
    {
        int x = 0;
        int y = 0;
        // "%d" skips leading blanks but the comma must follow the first number directly: "4, 7"
        // gives 4,7, while "4" and "4 ,7" convert one number and give 0,0.
        if (std::sscanf(text("offset"), "%d,%d", &x, &y) != 2)
            return UPoint(0, 0);
        return UPoint(x, y);
    }
    int32_t justification() const
    {
        int32_t value = 0;
        getControlJustification(kept, value);
        return value;
    }

    FViewNode* view;
    UIWizard* wizard;
    const CmArray* kept;
    URect rect;
    UValue* value = nullptr;
};

void applyTextStyle(const Entry& entry, VSTMenuControl& control)
{
    // When the view finds no font the control keeps the text style it was built with.
    UFont font;
    if (entry.view->findFont(font))
        control.setTextStyle(font);
}

UView* createSolo(FTagNode* element, IController* controller)
{
    Entry entry(element, controller);
    UBitmap* bitmap = entry.bitmap("bitmap");
    // Unlike the entry's value, this one is asked of the controller by name and is not released
    // here. Without a controller there is no such value, and so no control.
    UValue* soloDefeat = controller ? controller->getValue("soloDefeat") : nullptr;
    if (!bitmap || !soloDefeat)
        return nullptr;
    return new (std::nothrow) VSTSoloControl(entry.rect, entry.value, soloDefeat, bitmap);
}

UView* createBusMenu(FTagNode* element, IController* controller)
{
    Entry entry(element, controller);
    if (!entry.value)
        return nullptr;
    // The width counts only if the whole text is a number: "120" gives 120, but "120px" stops at
    // the "p" and leaves -1. Empty text needs its own test, because strtol then also ends on the
    // terminating zero.
    int32_t displayWidth = -1;
    const char* width = entry.text("displaywidth");
    char* end = nullptr;
    const long parsed = std::strtol(width, &end, 10);
    if (*width && end && *end == 0)
        displayWidth = static_cast<int32_t>(parsed);
    auto* control = new (std::nothrow) VSTChannelBusMenuControl(entry.rect, entry.value, entry.bitmap("bitmap"),
                                                                entry.offset(), entry.justification(), displayWidth);
    if (!control)
        return nullptr;
    applyTextStyle(entry, *control);
    control->setTextInvisible(entry.styleHas("textinvisible"));
    control->setNoSelectBus(entry.styleHas("noSelectBus"));
    return control;
}

UView* makeFxTypeMenu(FTagNode* element, IController* controller, bool withFirst)
{
    // Shared by both effect type menus, which differ just in the flag passed to setShowAtMinimum.
    // The display width is fixed at -1 here; no attribute is read for it.
    Entry entry(element, controller);
    if (!entry.value)
        return nullptr;
    auto* control = new (std::nothrow)
        VstFxTypeMenu(entry.rect, entry.value, entry.bitmap("bitmap"), entry.offset(), entry.justification(), -1);
    if (!control)
        return nullptr;
    applyTextStyle(entry, *control);
    control->setTextInvisible(entry.styleHas("invisible"));
    control->setShowAtMinimum(withFirst);
    return control;
}

UView* createFxTypeMenu(FTagNode* element, IController* controller)
{
    return makeFxTypeMenu(element, controller, false);
}

UView* createFxTypeMenuWithFirst(FTagNode* element, IController* controller)
{
    return makeFxTypeMenu(element, controller, true);
}

UView* makeMeter(FTagNode* element, IController* controller, bool small)
{
    Entry entry(element, controller);
    // The bar bitmap is required. The value, the background and the channel may each be null and
    // are passed on as they are.
    UBitmap* bars = entry.bitmap("bitmap");
    if (!bars)
        return nullptr;
    // The channel whose meters are shown is the controller the strip is built for.
    CmObject* object = toCmObject(controller);
    // The type is tested by name before the cast, as the controller may be another kind of object.
    // The meter is still made in that case, with a null channel.
    VSTChannel* channel = object && object->isTypeOf("VSTChannel") ? static_cast<VSTChannel*>(object) : nullptr;
    return new (std::nothrow)
        VstMeterScale(entry.rect, entry.value, channel, bars, entry.bitmap("background"), entry.meterOffset(), small);
}

UView* createMeter(FTagNode* element, IController* controller)
{
    return makeMeter(element, controller, false);
}

UView* createMeterSmall(FTagNode* element, IController* controller)
{
    return makeMeter(element, controller, true);
}

UView* createInputGain(FTagNode* element, IController* controller)
{
    Entry entry(element, controller);
    // Both bitmaps are required, but a missing value does not stop the control from being made.
    UBitmap* handle = entry.bitmap("handle");
    UBitmap* background = entry.bitmap("background");
    if (!handle || !background)
        return nullptr;
    return new (std::nothrow) VSTInputGain(entry.rect, entry.value, handle, background, entry.offset());
}

UView* createStudioFader(FTagNode* element, IController* controller)
{
    Entry entry(element, controller);
    UBitmap* handle = entry.bitmap("bitmap");
    if (!entry.value || !handle)
        return nullptr;
    UBitmap* background = entry.bitmap("background");
    // A skin that names no background, or one that is not found, gets this stock bitmap. It may be
    // missing too, so the slider can still receive null.
    if (!background && entry.wizard)
        background = entry.wizard->findBitmap("bmFaderNoBackgroundFaker");
    const uint32_t style = entry.styleHas("horizontal") ? 8 : 1;
    return new (std::nothrow) UBitmapSlider(entry.rect, style, entry.value, handle, background, entry.offset());
}

UView* createRemoted(FTagNode* element, IController* controller)
{
    Entry entry(element, controller);
    auto* control = new (std::nothrow) VstChanRemotedControl(entry.rect, entry.value);
    // The attachment is narrowed to 16 bits, so higher bits of the view's setting are dropped.
    if (control)
        control->setAttachment(static_cast<uint16_t>(entry.view->getAttach()));
    return control;
}

UView* createTalkback(FTagNode* element, IController* controller)
{
    Entry entry(element, controller);
    UBitmap* bitmap = entry.bitmap("bitmap");
    if (!bitmap)
        return nullptr;
    return new (std::nothrow) VstTalkbackControl(entry.rect, entry.value, bitmap);
}

bool startControls()
{
    return registerVSTControls();
}

// Constructed during static initialisation, this object hands startControls over to be run later
// as the start procedure.
OneTimeProcedure gStart(true, &startControls, "VSTControls", 50);

} // namespace

bool registerVSTControls()
{
    struct Row
    {
        const char* name;
        ViewClassCreator creator;
    };
    // The names are what skin entries are matched by, so renaming one breaks the skins using it.
    // The table is static, so its strings stay valid for as long as the program runs.
    static const Row kRows[] = {
        {"VstSoloControl", &createSolo},
        {"VstChannelBusMenuControl", &createBusMenu},
        {"VstFxTypeMenu", &createFxTypeMenu},
        {"VstFxTypeMenuWithFirst", &createFxTypeMenuWithFirst},
        {"VstMeter", &createMeter},
        {"VstMeterSmall", &createMeterSmall},
        {"VstInputGain", &createInputGain},
        {"VstStudioFaderControl", &createStudioFader},
        {"VstChanRemotedControl", &createRemoted},
        {"VstTalkbackControl", &createTalkback},
    };
    for (const Row& row : kRows)
        registerControlClass(row.name, row.creator);
    return true;
}

} // namespace vorn
