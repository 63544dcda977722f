// The builders of the control and layout elements for the view-tree builder: each makes the
// view of one element kind from the element's fields, its value, the skin's bitmaps and colours
// and the current scheme. Kinds whose control class the program does not have get the nearest
// control that it has, or nothing.
#include "gui/skin/uicontrolbuilders.h"

#include "gui/controls/ubitmapdisplay.h"
#include "gui/controls/ubitmapscrollbar.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/controls/ubitmapslider.h"
#include "gui/controls/ubitmaptextdisplay.h"
#include "gui/controls/ucheckbox.h"
#include "gui/controls/uhelpbutton.h"
#include "gui/controls/ulistbox.h"
#include "gui/controls/ufilmstrip.h"
#include "gui/controls/uknob.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/uoptiontoggle.h"
#include "gui/controls/uplatformcheckbox.h"
#include "gui/controls/uradiogroup.h"
#include "gui/controls/urangesliderview.h"
#include "gui/controls/urationalvaluebox.h"
#include "gui/controls/uscrolldisplay.h"
#include "gui/controls/uslider.h"
#include "gui/controls/uswitch.h"
#include "gui/controls/utextdisplay.h"
#include "gui/controls/utextedit.h"
#include "gui/controls/utextswitch.h"
#include "gui/controls/utexteditorview.h"
#include "gui/controls/uvaluebox.h"
#include "gui/controls/uswitchvariants.h"
#include "gui/dialogs/ulinkview.h"
#include "gui/dialogs/uplugmatrix.h"
#include "gui/dialogs/upathselectorview.h"
#include "gui/dialogs/utextview.h"
#include "gui/dialogs/uupdownbox.h"
#include "gui/graphics/ubitmap.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/udrawdevice.h"
#include "gui/graphics/ufont.h"
#include "gui/matrix/ucolumnlist.h"
#include "gui/matrix/umatrixview.h"
#include "gui/skin/fimagenodes.h"
#include "gui/skin/flayoutnodes.h"
#include "gui/skin/frowcolumnnode.h"
#include "gui/skin/fscrollnodes.h"
#include "gui/skin/fslidernode.h"
#include "gui/skin/fswitchnode.h"
#include "gui/skin/ftagattributes.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/ftextnode.h"
#include "gui/skin/ufilmstripanimation.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/skin/uanimatedimage.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uimage.h"
#include "gui/skin/uiskinscripts.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/uvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/view/ualignview.h"
#include "gui/view/ualternateview.h"
#include "gui/view/udependentcontentview.h"
#include "gui/view/uexpandview.h"
#include "gui/view/uframe.h"
#include "gui/view/uoffscreenwindow.h"
#include "gui/view/uscrollview.h"
#include "gui/view/utextureview.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>

namespace vorn {

namespace {

// The text-display bits a skin sets (every one but the drop bit 0x4000), and with them the
// edit's own; the bits of the other text kinds mean nothing to these controls.
constexpr uint32_t kDisplayStyleMask = 0x1BFFF;
// The turns of a rotated bitmap text and its keeping of transparency.
constexpr uint32_t kRotateTextStyleMask =
    UBitmapRotateTextDisplay::kRotateStyles | UBitmapRotateTextDisplay::kKeepsTransparency;
constexpr uint32_t kOptionMenuStyleMask = kDisplayStyleMask | 0x1FFE0000;
constexpr uint32_t kEditStyleMask = kDisplayStyleMask | FEditNode::kImmediate | FEditNode::kAlwaysNotify
                                    | FEditNode::kNoFocusRightClick;
// The value box's bits beyond the edit's.
constexpr uint32_t kValueBoxStyleMask = kEditStyleMask | FValueBoxNode::kCloseOnReturnEscape | FValueBoxNode::kNoUpDown
                                        | FValueBoxNode::kPopupSlider | FValueBoxNode::kPopupVerticalSlider
                                        | FValueBoxNode::kNoSlider | FValueBoxNode::kHorizontalValueBar
                                        | FValueBoxNode::kBilinear | FValueBoxNode::kCloseAfterChange
                                        | FValueBoxNode::kAltPopupHorizontalSlider;
// The standard colour of a bitmap slider's strip whose skin colour is missing.
constexpr int32_t kStripStandardColour = 15;
// The control kinds of the scheme's factory that UScheme names no constant for.
constexpr int32_t kKnobControl = 6;
constexpr int32_t kSwitchControl = 7;
// The beats per minute of a blinking switch whose "rate" gives none.
constexpr uint32_t kDefaultBlinkRate = 120;
// The width of a table column that its element gives none.
constexpr int32_t kDefaultColumnWidth = 100;
// The largest side of a rendered template's picture, so that a skin's scale cannot exhaust memory.
constexpr int64_t kMaxRenderSide = 8192;

// The value found for the element, released at the end of the scope.
class ElementValue
{
public:
    ElementValue(UIWizard& wizard, const FViewNode* element, IController* controller)
        : value_(wizard.lookupElementValue(element, controller))
    {
    }
    explicit ElementValue(UValue* value) : value_(value) {}
    ~ElementValue()
    {
        if (value_)
            value_->release();
    }
    ElementValue(const ElementValue&) = delete;
    ElementValue& operator=(const ElementValue&) = delete;

    UValue* get() const { return value_; }

private:
    UValue* value_;
};

std::string text8(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte();
    const char* bytes = copy.text8();
    return bytes ? std::string(bytes) : std::string();
}

UScheme* currentScheme()
{
    return UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
}

// The element's rectangle, a side of 0 taking the scheme's metric (none for a negative index).
URect frameOf(const FViewNode* element, int32_t widthMetric, int32_t heightMetric)
{
    UScheme* scheme = currentScheme();
    int32_t width = element->getWidth();
    int32_t height = element->getHeight();
    if (width == 0 && widthMetric >= 0 && scheme)
        width = scheme->getMetric(widthMetric);
    if (height == 0 && heightMetric >= 0 && scheme)
        height = scheme->getMetric(heightMetric);
    const Point& position = element->getPosition();
    return URect(position, width, height);
}

// The title with the skin variables replaced (by translated values when asked).
String titleOf(UIWizard& wizard, const FViewNode* element, bool translate)
{
    String title = wizard.substitute(element->getTitle(), translate);
    title.toWideString();
    return title;
}

UBitmap* findBitmap(UIWizard& wizard, const String& name)
{
    return name.isEmpty() ? nullptr : wizard.findBitmap(text8(name).c_str());
}

bool findColor(UIWizard& wizard, const String& name, UColor& colour)
{
    return !name.isEmpty() && wizard.resolveColor(text8(name).c_str(), colour);
}

// The scheme's control of the kind; null when the scheme makes none.
UControl* schemeControl(int32_t kind, const URect& frame, uint32_t style, UValue* value, const String* title)
{
    UScheme* scheme = currentScheme();
    return scheme ? scheme->createControl(kind, frame, int32_t(style), value, title ? title->text16() : nullptr)
                  : nullptr;
}

// The film strip the bitmap of that name is; null when it is none.
UFilmStrip* findFilmStrip(UIWizard& wizard, const String& name)
{
    UBitmap* bitmap = findBitmap(wizard, name);
    return bitmap && bitmap->isTypeOf("UFilmStrip") ? static_cast<UFilmStrip*>(bitmap) : nullptr;
}

// An element with an empty rectangle takes the size of one frame of the strip.
URect frameForStrip(const FViewNode* element, const UFilmStrip& strip)
{
    URect frame = frameOf(element, -1, -1);
    if (frame.isEmpty())
        frame = URect(element->getPosition(), strip.getWidth(), strip.getHeight());
    return frame;
}

// ---- text kinds ----

// The bitmap font an element names ("bitmaptext", "scrolldisplay"); null when it names none the
// description has.
UBitmapFont* bitmapFontOf(UIWizard& wizard, const String& name)
{
    UIDescription* description = wizard.getDescription();
    return description && !name.isEmpty() ? description->getBitmapFont(text8(name).c_str()) : nullptr;
}

UView* buildText(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FTextNode*>(element);
    const int32_t kind = node->getKind();
    const bool rational = kind == kTagRationalBox;
    const URect frame = rational ? frameOf(node, UScheme::kButtonWidth, UScheme::kButtonHeight)
                                 : frameOf(node, UScheme::kDataFieldWidth, UScheme::kDataFieldHeight);
    ElementValue value(wizard, node, controller);
    const String title = titleOf(wizard, node, true);
    const int32_t displayWidth = kind != kTagText && node->getDisplayWidth() == -1 ? 0 : node->getDisplayWidth();
    const uint32_t style = uint32_t(node->getStyle());

    // Bitmap-font texts whose font is missing show their value as a plain display.
    UTextDisplay* display = nullptr;
    if (kind == kTagValueBox)
        display = new (std::nothrow) UValueBox(frame, style & kValueBoxStyleMask, value.get(), title, displayWidth);
    else if (rational)
        display = new (std::nothrow) URationalValueBox(frame, style & kDisplayStyleMask, title, value.get());
    else if (kind == kTagOptMenu) {
        auto* menu = new (std::nothrow) UOptionMenu(frame, style & kOptionMenuStyleMask, value.get(), title, displayWidth);
        if (menu)
            menu->setPopupRect(URect(static_cast<FOptMenuNode*>(node)->getPopupRect()));
        display = menu;
    }
    else if (kind == kTagEdit)
        display = new (std::nothrow) UTextEdit(frame, style & kEditStyleMask, value.get(), title, displayWidth);
    else if (kind == kTagOptToggle)
        display = new (std::nothrow)
            UOptionToggle(frame, style & (kDisplayStyleMask | UOptionToggle::kStepBackwards), value.get(), title,
                          displayWidth);
    else if (UBitmapFont* font = kind == kTagBitmapText
                                     ? bitmapFontOf(wizard, static_cast<FBitmapTextNode*>(node)->getBitmapFont())
                                     : nullptr) {
        if (style & UBitmapRotateTextDisplay::kRotateStyles)
            display = new (std::nothrow) UBitmapRotateTextDisplay(
                frame, style & (kDisplayStyleMask | kRotateTextStyleMask), value.get(), font, title, displayWidth);
        else
            display = new (std::nothrow)
                UBitmapTextDisplay(frame, style & kDisplayStyleMask, value.get(), font, title, displayWidth);
    }
    else
        display = new (std::nothrow) UTextDisplay(frame, style & kDisplayStyleMask, value.get(), title, displayWidth);
    if (!display)
        return nullptr;

    UColor colour;
    if (!rational && findColor(wizard, node->getTitleColor(), colour))
        display->setTitleColor(colour);
    display->setAlignment(uint8_t(node->getJustification()));
    if (!rational && !node->getUnits().isEmpty()) {
        String units = wizard.substitute(node->getUnits(), true);
        display->setUnit(units);
    }
    if (findColor(wizard, node->getBackgroundColor(), colour))
        display->setBackgroundBrush(UBrush(colour));
    return display;
}

// A label is shown as a transparent display of its text, or of its value's text when bound.
UView* buildLabel(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FLabelNode*>(element);
    const URect frame = frameOf(node, UScheme::kDataFieldWidth, UScheme::kDataFieldHeight);
    ElementValue bound(wizard, node, controller);
    String text = titleOf(wizard, node, node->getTranslateTitle());
    if (bound.get()) {
        String valueText;
        bound.get()->getText(valueText);
        text = valueText;
    }
    ElementValue own(new (std::nothrow) UStringValue(text.text16()));
    auto* display = new (std::nothrow) UTextDisplay(frame, UTextDisplay::kTransparent | UTextDisplay::kNoTitle, own.get(),
                                                    ConstString(""), -1);
    if (!display)
        return nullptr;
    display->setAlignment(uint8_t(node->getJustification()));
    return display;
}

// A text view of the title, following the element's value, with the whole style word (the
// justification in its drawing flags) and the wrapping width; it takes the element's font.
UView* buildTextView(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FTextViewNode*>(element);
    ElementValue value(wizard, node, controller);
    const String title = titleOf(wizard, node, false);
    auto* view = new (std::nothrow)
        UTextView(frameOf(node, -1, -1), title, node->getStyle(), value.get(), std::max(node->getMaxWidth(), 0));
    if (!view)
        return nullptr;
    UFont font;
    if (node->findFont(font))
        view->setFont(font);
    return view;
}

UView* buildTextEditor(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FTextEditorNode*>(element);
    ElementValue value(wizard, node, controller);
    auto* editor = new (std::nothrow) UTextEditorView(frameOf(node, -1, -1), value.get(), uint32_t(node->getStyle()));
    if (!editor)
        return nullptr;
    UColor colour;
    if (!node->getBackgroundColor().isEmpty() && parseColor(text8(node->getBackgroundColor()).c_str(), colour, wizard.getScheme()))
        editor->setBackgroundColor(colour);
    UFont font;
    if (node->findFont(font))
        editor->setFont(font);
    return editor;
}

// ---- buttons and switches ----

UView* buildButton(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FButtonNode*>(element);
    ElementValue value(wizard, node, controller);
    const String title = titleOf(wizard, node, false);
    UControl* button = schemeControl(UScheme::kTextButtonControl,
                                     frameOf(node, UScheme::kButtonWidth, UScheme::kButtonHeight), 0, value.get(), &title);
    if (button && node->isDefault())
        button->setDefaultControl(true);
    return button;
}

// A help button for the element's locator, titled with the element's title or "Help".
UView* buildHelpButton(UIWizard& wizard, FViewNode* element, IController* controller)
{
    const URect frame = frameOf(element, UScheme::kButtonWidth, UScheme::kButtonHeight);
    const String title = titleOf(wizard, element, false);
    return new (std::nothrow) UHelpButton(frame, title.isEmpty() ? nullptr : title.text16(),
                                          static_cast<FHelpButtonNode*>(element)->getLocator());
}

// Every switch kind is drawn from its bitmap strip; a titled push switch without bitmap at the
// scheme's button height is the scheme's push button.
UView* makeSwitch(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FSwitchNode*>(element);
    const uint32_t style = uint32_t(node->getStyle());
    ElementValue value(wizard, node, controller);
    const bool titled = !node->getTitle().isEmpty();

    if (style & USwitchBase::kScheme) {
        if (UControl* made = schemeControl(kSwitchControl, frameOf(node, -1, -1), style, value.get(), nullptr))
            return made;
    }

    const URect frame = titled ? frameOf(node, UScheme::kButtonWidth, UScheme::kButtonHeight) : frameOf(node, -1, -1);
    UBitmap* bitmap = findBitmap(wizard, node->getBitmap());
    UBitmap* icon = findBitmap(wizard, node->getIcon());
    UBitmap* icon2 = findBitmap(wizard, node->getIcon2());
    // Without an icon, the title may name a value of the controller: a text value titles the switch.
    const String title = titleOf(wizard, node, false);
    ElementValue named(titled && !icon ? wizard.findValue(text8(title).c_str(), controller) : nullptr);
    const bool stateText = named.get() && named.get()->isTypeOf("UStringValue");
    if (titled && !icon && !named.get()) {
        UScheme* scheme = currentScheme();
        const uint32_t kind = style & USwitchBase::kKindMask;
        if (!bitmap && scheme && frame.getHeight() == scheme->getMetric(UScheme::kButtonHeight)
            && (kind == USwitchBase::kPush || kind == USwitchBase::kButton)) {
            if (UControl* button = schemeControl(UScheme::kTextButtonControl, frame, 0, value.get(), &title))
                return button;
        }
    }

    USwitchBase* made = nullptr;
    ElementValue blink(node->getBlink().isEmpty() ? nullptr
                                                  : wizard.findValue(text8(node->getBlink()).c_str(), controller));
    if (titled && icon) {
        made = new (std::nothrow) UTransparentButton(frame, value.get(), icon, style, title);
    } else if (stateText) {
        String text;
        named.get()->toString(text);
        auto* state = new (std::nothrow) UStateTextSwitch(frame, bitmap, text, text, value.get(), style);
        UFont font;
        if (state && node->findFont(font)) {
            state->setOnFont(font);
            state->setOffFont(font);
        }
        made = state;
    } else if (titled) {
        // The title over the strip, or over the scheme's button face without one.
        auto* text = new (std::nothrow) UTextSwitch(frame, bitmap, titleOf(wizard, node, true), style, value.get());
        if (text) {
            text->setTextOffset(UPoint(node->getOffset()));
            text->setJustification(node->getJustification());
            UFont font;
            if (node->findFont(font))
                text->setTextFont(font);
        }
        made = text;
    } else if (blink.get() && bitmap) {
        // The rate is a value's name, else a number of beats per minute, else 120.
        const std::string rateText = text8(node->getRate());
        ElementValue rate(rateText.empty() ? nullptr : wizard.findValue(rateText.c_str(), controller));
        const unsigned long number = std::strtoul(rateText.c_str(), nullptr, 10);
        const uint32_t beats = number > 0 && number <= UINT32_MAX ? uint32_t(number) : kDefaultBlinkRate;
        made = new (std::nothrow) UBlinkSwitch(frame, bitmap, value.get(), blink.get(), rate.get(), beats);
    } else if (!bitmap) {
        made = new (std::nothrow) UTransparentButton(frame, value.get(), icon, style, title);
    } else if (icon || icon2) {
        auto* iconSwitch = new (std::nothrow) UIconSwitch(frame, bitmap, icon, icon2, style, value.get());
        if (iconSwitch)
            iconSwitch->setIconOffset(UPoint(node->getOffset()));
        made = iconSwitch;
    } else {
        made = new (std::nothrow) USwitch(frame, value.get(), bitmap, style);
    }
    if (!made)
        return nullptr;
    if (node->getOpacity() >= 0)
        made->setBitmapOpacity(node->getOpacity() & 0xFF);
    return made;
}

// The title in the bitmap fonts of the description: no element kind names a set of fonts, so the
// font that "fontNames" names is the normal one and, by the fallbacks, that of every state.
UView* makeBitmapTextSwitch(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FBitmapTextSwitchNode*>(element);
    ElementValue value(wizard, node, controller);
    const URect frame = node->getTitle().isEmpty() ? frameOf(node, -1, -1)
                                                   : frameOf(node, UScheme::kButtonWidth, UScheme::kButtonHeight);
    auto* made = new (std::nothrow) UBitmapTextSwitch(frame, findBitmap(wizard, node->getBitmap()),
                                                      titleOf(wizard, node, true), uint32_t(node->getStyle()),
                                                      value.get());
    if (!made)
        return nullptr;
    made->setTextOffset(UPoint(node->getOffset()));
    made->setTextMargin(node->getMargin());
    made->setJustification(node->getJustification());
    UIDescription* description = wizard.getDescription();
    if (UBitmapFont* font = description ? description->getBitmapFont(text8(node->getFontNames()).c_str()) : nullptr)
        made->setBitmapFonts(font, nullptr, nullptr, nullptr);
    return made;
}

// The switch with the script handlers of its events.
UView* buildSwitch(UIWizard& wizard, FViewNode* element, IController* controller)
{
    UView* made = element->getKind() == kTagBitmapTextSwitch ? makeBitmapTextSwitch(wizard, element, controller)
                                                             : makeSwitch(wizard, element, controller);
    if (made && wizard.getDescription())
        USkinScripts::attachEvents(*wizard.getDescription(), *static_cast<FSwitchNode*>(element), made);
    return made;
}

// A bitmap's frames, a cross or the scheme's check box; the style words then set the radio and
// push options.
UView* buildCheckBox(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FCheckBoxNode*>(element);
    const URect frame = frameOf(node, UScheme::kCheckBoxHeight, UScheme::kCheckBoxHeight);
    ElementValue value(wizard, node, controller);
    const String title = titleOf(wizard, node, false);
    const int32_t style = node->getStyle();
    UControl* box = nullptr;
    if (UBitmap* bitmap = findBitmap(wizard, node->getBitmap()))
        box = new (std::nothrow) UBitmapCheckBox(frame, value.get(), title, bitmap);
    else if (style & FCheckBoxNode::kCross)
        box = new (std::nothrow) UCrossCheckBox(frame, value.get(), title);
    else
        box = schemeControl(UScheme::kCheckBoxControl, frame, 0, value.get(), &title);
    if (!box)
        box = new (std::nothrow) UPlatformCheckBox(frame, value.get(), title);
    if (!box || !box->isTypeOf("UCheckBoxBase"))
        return box;
    auto* checkBox = static_cast<UCheckBoxBase*>(box);
    if (style & FCheckBoxNode::kRadio)
        checkBox->setOption(UCheckBoxBase::kRadio, true);
    if (style & FCheckBoxNode::kPush)
        checkBox->setOption(UCheckBoxBase::kPush, true);
    return checkBox;
}

// ---- sliders and knobs ----

// The element's handle, then a further handle per "handle" property; each "selector" property
// names a value that chooses among them.
UBitmapSlider* buildMultiHandleSlider(UIWizard& wizard, FSliderNode* node, IController* controller, const URect& frame,
                                      UValue* value, UBitmap* handle, UBitmap* background)
{
    auto* slider = new (std::nothrow)
        UMultiHandleBitmapSlider(frame, uint32_t(node->getStyle()), value, handle, background, UPoint(node->getOffset()));
    if (!slider)
        return nullptr;
    for (int32_t i = 0; i < countProperties(*node, "handle"); ++i) {
        const char* name = getDescriptionAttribute(*node, "handle", i);
        slider->addHandleBitmap(name ? findBitmap(wizard, wizard.substitute(ConstString(name), false)) : nullptr);
    }
    for (int32_t i = 0; i < countProperties(*node, "selector"); ++i) {
        const char* name = getDescriptionAttribute(*node, "selector", i);
        ElementValue selector(name ? wizard.findValue(name, controller) : nullptr);
        slider->addSelector(selector.get());
    }
    return slider;
}

UView* buildSlider(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FSliderNode*>(element);
    ElementValue value(wizard, node, controller);
    const uint32_t style = uint32_t(node->getStyle());
    UBitmap* handle = findBitmap(wizard, node->getHandle());
    UBitmap* background = findBitmap(wizard, node->getBackground());
    UControl* slider = nullptr;
    if (UFilmStrip* strip = findFilmStrip(wizard, node->getBitmap())) {
        slider = new (std::nothrow)
            URibbonSlider(frameForStrip(node, *strip), style, value.get(), strip, node->getRotaryMultiplier(), handle);
    } else if (!node->getHandle().isEmpty() || !node->getBackground().isEmpty()) {
        const URect frame = frameOf(node, -1, -1);
        const UPoint offset(node->getOffset());
        UBitmapSlider* bitmapSlider = nullptr;
        if (style & UBitmapSlider::kMultiHandle)
            bitmapSlider = buildMultiHandleSlider(wizard, node, controller, frame, value.get(), handle, background);
        else
            bitmapSlider = new (std::nothrow) UBitmapSlider(frame, style, value.get(), handle, background, offset);
        if (bitmapSlider) {
            UColor colour(kStripStandardColour);
            findColor(wizard, node->getStripColor(), colour);
            bitmapSlider->setStripColor(colour);
        }
        slider = bitmapSlider;
    } else {
        const URect frame = frameOf(node, -1, -1);
        slider = schemeControl(UScheme::kSliderControl, frame, style, value.get(), nullptr);
        if (!slider)
            slider = new (std::nothrow) USlider(frame, style, value.get());
    }
    if (slider)
        slider->setName(titleOf(wizard, node, false));
    return slider;
}

// The low end's value is named as for any control, the high end's by "name2".
UView* buildRangeSlider(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FRangeSliderNode*>(element);
    ElementValue low(wizard, node, controller);
    ElementValue high(wizard.findValue(text8(node->getName2()).c_str(), controller));
    auto* view = new (std::nothrow) URangeSliderView(
        frameOf(node, -1, -1), uint32_t(node->getStyle()), low.get(), findBitmap(wizard, node->getHandle()),
        findBitmap(wizard, node->getBackground()), high.get(), findBitmap(wizard, node->getHandle2()),
        UPoint(node->getOffset()));
    if (view)
        view->setName(titleOf(wizard, node, false));
    return view;
}

UView* buildKnob(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FKnobNode*>(element);
    ElementValue value(wizard, node, controller);
    const uint32_t style = uint32_t(node->getStyle());
    UControl* knob = nullptr;
    if (UFilmStrip* strip = findFilmStrip(wizard, node->getBitmap())) {
        knob = new (std::nothrow) UAnimatedKnob(frameForStrip(node, *strip), style, value.get(), strip);
    } else if (UBitmap* background = findBitmap(wizard, node->getBackground())) {
        knob = new (std::nothrow) UBitmapKnob(frameOf(node, -1, -1), style, value.get(),
                                              findBitmap(wizard, node->getHandle()), background, node->getOffset());
    } else {
        knob = schemeControl(kKnobControl, frameOf(node, -1, -1), style, value.get(), nullptr);
        if (!knob)
            knob = new (std::nothrow) UKnob(frameOf(node, -1, -1), style, value.get());
    }
    if (knob)
        knob->setName(titleOf(wizard, node, false));
    return knob;
}

// ---- layout views ----

// The children follow, built in place; the first one is aligned as it is added.
UView* buildAlign(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FAlignNode*>(element);
    const std::string group = text8(node->getGroup());
    auto* view = new (std::nothrow) UAlignView(frameOf(node, -1, -1), node->getStyle(), group.empty() ? nullptr : group.c_str());
    if (view)
        view->setName(node->getName());
    return view;
}

// The children follow, built in place; each added one is shown or hidden by the value.
UView* buildAlternative(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FAlternativeNode*>(element);
    ElementValue value(wizard, node, controller);
    return new (std::nothrow) UAlternateView(frameOf(node, -1, -1), value.get(), uint32_t(node->getStyle()));
}

// Without children and bound to a string list, a control with one radio button (or one switch
// of the "bitmaps" collection) per entry; otherwise a group that adopts the controls built
// into it as its children.
UView* buildRadioGroup(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FRadioGroupNode*>(element);
    ElementValue value(wizard, node, controller);
    const URect frame = frameOf(node, -1, -1);
    if (node->countChildren() == 0 && value.get() && value.get()->isTypeOf("UStringListValue")) {
        const std::string bitmaps = text8(node->getBitmaps());
        UBitmapCollection* collection = bitmaps.empty() ? nullptr : wizard.findBitmapCollection(bitmaps.c_str());
        const uint32_t direction = (node->getStyle() & URowColumnLayout::kHorizontal) ? URadioGroupControl::kHorizontal
                                                                                     : URadioGroupControl::kVertical;
        return new (std::nothrow) URadioGroupControl(frame, direction, value.get(), collection);
    }
    auto* group = new (std::nothrow)
        URadioGroup(frame, node->getName(), value.get(), uint32_t(node->getStyle()), node->getItemHeight());
    if (!group)
        return nullptr;
    const int32_t* spacing = node->getSpacing();
    group->setLayoutSpacing(spacing[0], spacing[1], spacing[2], spacing[3]);
    return group;
}

// The template built for the controller, built again on each change of the element's value;
// "sizewindow" and "sizechild" are the view's fit and fill options.
UView* buildDependentContent(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FDependentContentNode*>(element);
    ElementValue value(wizard, node, controller);
    return new (std::nothrow) UDependentContentView(frameOf(node, -1, -1), value.get(), node->getTemplate(), controller,
                                                    nullptr, &wizard, node->getStyle());
}

} // namespace

// ---- scroll, frame and progress kinds ----

// The scrolled content: the template named by "child", else the element's children; a single
// view is scrolled itself, several scroll in a container sized to them. Null with neither.
UView* buildScrolledContent(UIWizard& wizard, FScrollViewNode* node, IController* controller)
{
    const bool fromTemplate = !node->getChildTemplate().isEmpty();
    if (!fromTemplate && node->countChildren() == 0)
        return nullptr;
    UView* container = new (std::nothrow) UView(URect(), ConstString(""));
    if (!container)
        return nullptr;
    if (fromTemplate) {
        UView* built = wizard.createView(text8(node->getChildTemplate()).c_str(), controller);
        if (built && !container->addView(built))
            built->release();
    } else {
        wizard.buildChildren(node, container, controller);
    }
    if (container->countSubViews() != 1) {
        container->sizeToSubViews(0, 0);
        return container;
    }
    UView* single = container->getFirstSubView();
    container->removeView(single);
    container->release();
    return single;
}

UView* buildScrollView(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FScrollViewNode*>(element);
    UView* content = buildScrolledContent(wizard, node, controller);
    if (!content)
        return nullptr;
    const int32_t style = node->getStyle();
    auto* view = new (std::nothrow) UScrollView(frameOf(node, -1, -1), style, content, (style & kScrollTitle) ? -1 : 0);
    if (!view) {
        content->release();
        return nullptr;
    }
    ElementValue horizontal(wizard.findValue(text8(node->getHorizontalValue()).c_str(), controller));
    ElementValue vertical(wizard.findValue(text8(node->getVerticalValue()).c_str(), controller));
    if (horizontal.get())
        view->setHorizontalValue(horizontal.get());
    if (vertical.get())
        view->setVerticalValue(vertical.get());
    UColor colour;
    if (!node->getBackgroundColor().isEmpty() && parseColor(text8(node->getBackgroundColor()).c_str(), colour, wizard.getScheme()))
        view->setClientBackground(UBrush(colour));
    return view;
}

UView* buildDecor(UIWizard& wizard, FViewNode* element, IController*)
{
    auto* node = static_cast<FDecorNode*>(element);
    auto* frame = new (std::nothrow) UFrame(frameOf(node, -1, -1), node->getStyle(), ConstString(""));
    if (!frame)
        return nullptr;
    UColor colour;
    if (findColor(wizard, node->getBackgroundColor(), colour))
        frame->setBrush(UBrush(colour));
    const String title = titleOf(wizard, node, false);
    if (!title.isEmpty())
        frame->setName(title);
    return frame;
}

UView* buildProgressBar(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FProgressBarNode*>(element);
    ElementValue value(wizard, node, controller);
    return schemeControl(UScheme::kProgressBarControl, frameOf(node, -1, -1), uint32_t(node->getStyle()), value.get(),
                         nullptr);
}

// The value's frame of the named strip, with the icons as its off and on overlays; nothing
// without the strip.
UView* buildBitmapDisplay(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FBitmapDisplayNode*>(element);
    UBitmap* strip = findBitmap(wizard, node->getBitmap());
    if (!strip)
        return nullptr;
    ElementValue value(wizard, node, controller);
    auto* display = new (std::nothrow) UBitmapDisplay(frameOf(node, -1, -1), value.get(), strip,
                                                      uint32_t(node->getStyle()), findBitmap(wizard, node->getIcon()),
                                                      findBitmap(wizard, node->getIcon2()));
    if (!display)
        return nullptr;
    display->setOverlayOffset(UPoint(node->getOffset().x, node->getOffset().y));
    const String title = titleOf(wizard, node, false);
    if (!title.isEmpty())
        display->setName(title);
    return display;
}

// A scale cut from the bitmap and the background bitmap when both are there, else a drawn one;
// the value named by "maximum" is the peak shown.
UView* buildBitmapScale(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FBitmapScaleNode*>(element);
    ElementValue value(wizard, node, controller);
    ElementValue peak(node->getMaximum().isEmpty() ? nullptr
                                                   : wizard.findValue(text8(node->getMaximum()).c_str(), controller));
    UBitmap* lit = findBitmap(wizard, node->getBitmap());
    UBitmap* unlit = findBitmap(wizard, node->getBackground());
    const URect frame = frameOf(node, -1, -1);
    const uint32_t style = uint32_t(node->getStyle());
    UDrawnScale* scale = nullptr;
    if (lit && unlit)
        scale = new (std::nothrow) UBitmapScale(frame, value.get(), peak.get(), style, lit, unlit,
                                                UPoint(node->getOffset().x, node->getOffset().y));
    else
        scale = new (std::nothrow) UDrawnScale(frame, value.get(), peak.get(), style);
    if (!scale)
        return nullptr;
    scale->setSegmentSize(node->getSegmentSize());
    const String title = titleOf(wizard, node, false);
    if (!title.isEmpty())
        scale->setName(title);
    return scale;
}

// An image of the kind the style chooses; a collection adds its bitmaps and binds the value of
// the element's name; "bitmap" properties add further bitmaps.
UView* buildImage(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FImageNode*>(element);
    UImage* image = UImage::createForStyle(frameOf(node, -1, -1), findBitmap(wizard, node->getBitmap()),
                                           node->getStyle(), node->getMargins());
    if (!image)
        return nullptr;
    // A collection, or "bitmap" properties, give the image bitmaps that its value selects by
    // index; a collection replaces the bitmaps, so that its first is index 0.
    bool indexed = false;
    const String collectionName = wizard.substitute(node->getCollection(), false);
    if (!collectionName.isEmpty()) {
        UBitmapCollection* collection = wizard.findBitmapCollection(text8(collectionName).c_str());
        if (collection && collection->count() > 0) {
            image->removeAllBitmaps();
            for (int32_t i = 0; i < collection->count(); ++i)
                image->addBitmap(collection->at(i));
            indexed = true;
        }
    }
    const int32_t listed = countProperties(*node, "bitmap");
    for (int32_t i = 0; i < listed; ++i) {
        const char* name = getDescriptionAttribute(*node, "bitmap", i);
        if (UBitmap* bitmap = name ? findBitmap(wizard, wizard.substitute(ConstString(name), false)) : nullptr)
            image->addBitmap(bitmap);
    }
    if (indexed || listed > 0) {
        ElementValue value(wizard, node, controller);
        if (value.get())
            image->setValue(value.get());
    }
    // An animated image runs by the value of its name when it has one, instead of starting
    // whenever it is shown; "animation-mode" sets its repeat.
    if (image->isTypeOf("UAnimatedImage")) {
        auto* animated = static_cast<UAnimatedImage*>(image);
        ElementValue run(wizard, node, controller);
        if (run.get()) {
            animated->setRunValue(run.get());
            animated->setAutoStart(false);
        }
        if (UFilmStripAnimation* animation = animated->getAnimation())
            animation->setRepeat(getDescriptionInteger(*node, "animation-mode", animation->getRepeat()));
    }
    return image;
}

// A bitmap scroll bar over the "bitmaps" collection (stretched, the thumb's middle at least 2
// long, copied), else the scheme's scroll bar; a side left 0 takes the scheme's scroll-bar width.
UView* buildScrollBar(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FScrollBarNode*>(element);
    ElementValue value(wizard, node, controller);
    const String title = titleOf(wizard, node, false);
    const URect frame = frameOf(node, UScheme::kScrollBarWidth, UScheme::kScrollBarWidth);
    if (!node->getBitmaps().isEmpty()) {
        if (UBitmapCollection* collection = wizard.findBitmapCollection(text8(node->getBitmaps()).c_str())) {
            auto* bar = new (std::nothrow)
                UBitmapScrollBar(frame, collection, uint32_t(node->getStyle()), value.get(), true, 2, 4);
            if (bar)
                bar->setName(title);
            return bar;
        }
    }
    return schemeControl(UScheme::kScrollBarControl, frame, uint32_t(node->getStyle()), value.get(), &title);
}

// A running line of the element's value in the bitmap font it names, else in the element's
// font; a named mode value of the controller selects how it runs. Step, distance and rate left
// 0 keep the display's own.
UView* buildScrollDisplay(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FScrollDisplayNode*>(element);
    ElementValue value(wizard, node, controller);
    ElementValue mode(node->getModeValue().isEmpty() ? nullptr
                                                     : wizard.findValue(text8(node->getModeValue()).c_str(), controller));
    UBitmapFont* bitmapFont = bitmapFontOf(wizard, node->getBitmapFont());
    IPtr<UScrollDisplayDef> factory;
    if (bitmapFont)
        factory = IPtr<UScrollDisplayDef>::adopt(new (std::nothrow) UBitmapScrollDisplayDef(bitmapFont));
    auto* display = new (std::nothrow) UScrollDisplay(frameOf(node, -1, -1), value.get(), 0, factory.get(), mode.get(),
                                                      titleOf(wizard, node, false), uint32_t(node->getStyle()));
    if (!display)
        return nullptr;
    UFont font;
    if (!bitmapFont && node->findFont(font))
        display->setItemFont(font);
    display->setStepping(node->getStep() != 0 ? node->getStep() : display->getStep(),
                         node->getDistance() != 0 ? node->getDistance() : display->getDistance());
    if (node->getRate() != 0)
        display->setRate(node->getRate());
    return display;
}

// ---- texture kinds ----

// The named bitmap tiled ("tiled") or stretched ("scale") over the reference frame; nothing
// without the bitmap or either style.
UView* buildTexture(UIWizard& wizard, FViewNode* element, IController*)
{
    auto* node = static_cast<FTextureNode*>(element);
    UBitmap* bitmap = findBitmap(wizard, node->getBitmap());
    if (!bitmap)
        return nullptr;
    const URect frame = frameOf(node, -1, -1);
    if (node->getStyle() & FTextureNode::kTiled)
        return new (std::nothrow) UTextureTiledView(frame, bitmap, node->getAlignment(), node->getAlpha());
    if (node->getStyle() & FTextureNode::kScaled)
        return new (std::nothrow) UTextureScaleView(frame, bitmap, node->getAlignment(), node->getAlpha());
    return nullptr;
}

// ---- list, link, path and expansion kinds ----

// A list of the element's value with the element's style and title (its column).
UView* buildListBox(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FListBoxNode*>(element);
    ElementValue value(wizard, node, controller);
    return new (std::nothrow) UListBox(frameOf(node, -1, -1), uint64_t(node->getStyle()), titleOf(wizard, node, false),
                                       value.get());
}

// A table of a matrix value: the first "columns" child gives the columns, each "column" in it one
// column of the list and of the value's definition; the "property" children name its colours.
// Nothing for a value of another kind.
UView* buildMatrix(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FMatrixNode*>(element);
    ElementValue value(wizard, node, controller);
    if (!value.get() || !value.get()->isTypeOf("UMatrixValue"))
        return nullptr;
    UPlugMatrixDef* definition = static_cast<UMatrixValue*>(value.get())->getDefinition();
    FTagNode* columnsNode = nullptr;
    for (int32_t i = 0; i < node->countChildren() && !columnsNode; ++i)
        if (FTagNode* child = node->getChild(i); child && child->getKind() == kTagColumns)
            columnsNode = child;
    UColumnList* columns = nullptr;
    if (columnsNode) {
        columns = new (std::nothrow) UColumnList(uint16_t(static_cast<FColumnsNode*>(columnsNode)->getStyle()));
        for (int32_t i = 0; columns && i < columnsNode->countChildren(); ++i) {
            FTagNode* child = columnsNode->getChild(i);
            if (!child || child->getKind() != kTagColumn)
                continue;
            auto* column = static_cast<FColumnNode*>(child);
            // A column without a width gets the list's standard 100, so that the list and the
            // definition keep the same columns in the same order.
            const int32_t width = column->getWidth() > 0 ? column->getWidth() : kDefaultColumnWidth;
            columns->addColumn(width, column->getTitle(), column->getMinWidth(), uint32_t(column->getDisabled()),
                               column->getToolTip());
            UBitmap* bitmap = (column->getStyle() & FColumnNode::kTypeMask) == FColumnNode::kBitmap
                                  ? findBitmap(wizard, column->getData())
                                  : nullptr;
            definition->addColumn(column->getName(), column->getStyle(), column->getJustification(), bitmap);
        }
    }
    // The column layout is kept under the "autosave" key.
    if (columns && !static_cast<FColumnsNode*>(columnsNode)->getAutosaveKey().isEmpty())
        columns->setSetupName(static_cast<FColumnsNode*>(columnsNode)->getAutosaveKey());
    definition->addRef();
    auto* view = new (std::nothrow) UMatrixView(frameOf(node, -1, -1), uint64_t(node->getStyle()), definition, columns,
                                                16, 0);
    if (!view) {
        definition->release();
        if (columns)
            columns->release();
        return nullptr;
    }
    struct Slot
    {
        const char* name;
        int32_t slot;
    };
    static const Slot kColours[] = {{"backColor", 0},       {"foreColor", 1},   {"selectColor", 2},
                                    {"selectTextColor", 3}, {"sortedTextColor", 4}, {"lineColor1", 5},
                                    {"lineColor2", 6},      {"focusColor", 7},  {"stripedRowColor", 10}};
    for (const Slot& entry : kColours) {
        const char* text = getDescriptionAttribute(*node, entry.name, 0);
        if (!text)
            continue;
        UColor colour(1);
        if (!findColor(wizard, String(text), colour))
            colour = UColor(1);
        definition->setClientColor(entry.slot, colour);
    }
    return view;
}

// Sides left 0 take the scheme's button height.
UView* buildUpDownBox(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FUpDownBoxNode*>(element);
    ElementValue value(wizard, node, controller);
    return new (std::nothrow) UUpDownBox(frameOf(node, UScheme::kButtonHeight, UScheme::kButtonHeight),
                                         uint32_t(node->getStyle()), value.get(), titleOf(wizard, node, false));
}

// A link view on "href", or on the text of the controller's value of the element's name when
// it has one; with a title, the title is shown over it (a title "%url" shows the link itself),
// and a click anywhere on it still opens the link.
UView* buildLink(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FLinkNode*>(element);
    String link = wizard.substitute(node->getLink(), false);
    ElementValue value(wizard, node, controller);
    if (value.get())
        value.get()->toString(link);
    link.toWideString();
    auto* view = new (std::nothrow) ULinkView(frameOf(node, -1, -1), link);
    if (!view)
        return nullptr;
    String title = titleOf(wizard, node, true);
    if (title == ConstString(u"%url"))
        title = link;
    if (title.isEmpty())
        return view;
    view->setName(title);
    IPtr<UValue> shown = IPtr<UValue>::adopt(new (std::nothrow) UStringValue(title.text16()));
    auto* text = shown ? new (std::nothrow) UTextDisplay(URect(0, 0, view->getWidth(), view->getHeight()),
                                                         UTextDisplay::kNoTitle | UTextDisplay::kTransparent,
                                                         shown.get(), ConstString(), -1)
                       : nullptr;
    if (text) {
        text->setAttachment(uint16_t(UView::kAttachAll));
        view->addView(text);
    }
    return view;
}

UView* buildPathSelector(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FPathSelectorNode*>(element);
    ElementValue value(wizard, node, controller);
    auto* view = new (std::nothrow) UPathSelectorView(frameOf(node, -1, -1), node->getStyle(), nullptr,
                                                      titleOf(wizard, node, true),
                                                      ConstString(translateDescriptionText("Browse...")), value.get());
    return view;
}

// The controller provides the expansion template's views.
UView* buildExpandable(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FExpandableNode*>(element);
    ElementValue value(wizard, node, controller);
    String identifier(node->getIdentifier());
    return new (std::nothrow) UExpandView(frameOf(node, -1, -1), node->getStyle(), titleOf(wizard, node, true),
                                          node->getExpandTemplate(), controller, value.get(), identifier);
}

// The template drawn off-screen into a picture, cropped to "clip" when it has a size and scaled
// by "scale" percent; an empty rectangle takes the picture's size. Nothing without the template
// or its pixels.
UView* buildRender(UIWizard& wizard, FViewNode* element, IController* controller)
{
    auto* node = static_cast<FRenderNode*>(element);
    if (node->getTemplate().isEmpty() || node->getScale() <= 0)
        return nullptr;
    UView* content = wizard.createView(text8(node->getTemplate()).c_str(), controller);
    if (!content)
        return nullptr;
    IPtr<UDIBitmap> rendered = IPtr<UDIBitmap>::adopt(renderViewToBitmap(content));
    if (!rendered)
        return nullptr;
    Rect source(0, 0, rendered->getWidth(), rendered->getHeight());
    if (node->getClipWidth() > 0 && node->getClipHeight() > 0) {
        // Held inside the picture in 64 bits, so that no skin numbers overflow.
        const Point& at = node->getClipPosition();
        const int64_t left = std::max<int64_t>(at.x, 0);
        const int64_t top = std::max<int64_t>(at.y, 0);
        const int64_t right = std::min<int64_t>(int64_t(at.x) + node->getClipWidth(), source.right);
        const int64_t bottom = std::min<int64_t>(int64_t(at.y) + node->getClipHeight(), source.bottom);
        if (right <= left || bottom <= top)
            return nullptr;
        source = Rect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
    }
    const int64_t width = int64_t(source.getWidth()) * node->getScale() / 100;
    const int64_t height = int64_t(source.getHeight()) * node->getScale() / 100;
    if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide)
        return nullptr;
    IPtr<UDIBitmap> picture = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap(Point(int32_t(width), int32_t(height)), 32));
    if (!picture || !picture->hasPixels())
        return nullptr;
    picture->copyFromBitmap(rendered.get(), source, Rect(0, 0, int32_t(width), int32_t(height)), UDrawDevice::kTransferCopy);
    URect frame = frameOf(node, -1, -1);
    if (frame.isEmpty())
        frame = URect(node->getPosition(), int32_t(width), int32_t(height));
    return new (std::nothrow) UTextureImageView(frame, picture.get(), node->getAlpha());
}

bool registerControlBuilders()
{
    struct Entry
    {
        int32_t kind;
        ViewBuilder builder;
    };
    const Entry entries[] = {
        {kTagText, buildText},
        {kTagEdit, buildText},
        {kTagValueBox, buildText},
        {kTagRationalBox, buildText},
        {kTagOptMenu, buildText},
        {kTagOptToggle, buildText},
        {kTagBitmapText, buildText},
        {kTagLabel, buildLabel},
        {kTagTextView, buildTextView},
        {kTagTextEditor, buildTextEditor},
        {kTagButton, buildButton},
        {kTagHelpButton, buildHelpButton},
        {kTagSwitch, buildSwitch},
        {kTagBitmapTextSwitch, buildSwitch},
        {kTagCheckBox, buildCheckBox},
        {kTagSlider, buildSlider},
        {kTagRangeSlider, buildRangeSlider},
        {kTagKnob, buildKnob},
        {kTagScrollView, buildScrollView},
        {kTagDecor, buildDecor},
        {kTagImage, buildImage},
        {kTagProgressBar, buildProgressBar},
        {kTagBitmapDisplay, buildBitmapDisplay},
        {kTagBitmapScale, buildBitmapScale},
        {kTagScrollBar, buildScrollBar},
        {kTagScrollDisplay, buildScrollDisplay},
        {kTagAlign, buildAlign},
        {kTagAlternative, buildAlternative},
        {kTagDependentContentView, buildDependentContent},
        {kTagRadioGroup, buildRadioGroup},
        {kTagTexture, buildTexture},
        {kTagListBox, buildListBox},
        {kTagMatrix, buildMatrix},
        {kTagUpDownBox, buildUpDownBox},
        {kTagA, buildLink},
        {kTagPathSelector, buildPathSelector},
        {kTagExpandable, buildExpandable},
        {kTagRender, buildRender},
    };
    bool all = true;
    for (const Entry& entry : entries)
        all = registerViewBuilder(entry.kind, entry.builder) && all;
    return all;
}

namespace {

[[maybe_unused]] const bool kBuildersRegistered = registerControlBuilders();

} // namespace

} // namespace vorn
