// TDisplayPanel and TDisplaySetupView, and the device settings of the transport's number
// displays.
#include "transport/tdisplaypanel.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/utextdisplay.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/graphics/ufont.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/graphics/urect.h"
#include "gui/menus/umenu.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/umenuvalue.h"
#include "gui/values/ustringvalue.h"
#include "storage/fdefaultpool.h"

#include <algorithm>

namespace vorn {

namespace {

constexpr uint32_t kPanelStyle = 0x30FD;
constexpr int32_t kDefaultWidth = 300;
constexpr int32_t kDefaultHeight = 80;
constexpr int32_t kMinWidth = 130;
constexpr int32_t kMinHeight = 25;
constexpr int32_t kMaxWidth = 550;
constexpr int32_t kMaxHeight = 110;
constexpr int32_t kSchemeDisplayFont = 8;
constexpr int32_t kSchemeRowHeight = 3;
constexpr int32_t kSchemeGap = 0;
constexpr uint32_t kSetupMenuStyle = 0x40001;
constexpr int32_t kMenuLabelWidth = 120;

int32_t standardIndex(int32_t index)
{
    // Stored indices can be out of range: -1 becomes 0, and kStandardCount becomes the last
    // colour.
    return std::clamp(index, 0, UColor::kStandardCount - 1);
}

// The 33 standard colours by their titles, chosen by index.
UMenuValue* newColorChoice(int32_t selected)
{
    auto* menu = new UMenu(ConstString(UTranslator::translateText(u"Color")));
    for (int32_t i = 0; i < UColor::kStandardCount; ++i)
        menu->appendItem(UColor::getStandardColorTitle(i), i, nullptr);
    auto* value = new UMenuValue(menu);
    // The menu has been handed to the value, so the creating reference is given up. The value is
    // returned with its own creating reference, which the caller adopts.
    menu->release();
    value->setInt(standardIndex(selected));
    return value;
}

UScheme* scheme()
{
    return UDelegatingScheme::getDefaultScheme();
}

} // namespace

int32_t readDisplaySetting(const char* deviceName, const char* key, int32_t fallback)
{
    FDefaults* section = FDefaultPool::instance().getSection(deviceName, 0, false);
    int32_t value = fallback;
    if (section && section->getIntChecked(key, value))
        return value;
    // When the key cannot be read, the caller's fallback itself is returned, whatever
    // getIntChecked may have left in value.
    return fallback;
}

void writeDisplaySetting(const char* deviceName, const char* key, int32_t value)
{
    if (FDefaults* section = FDefaultPool::instance().getSection(deviceName, 0, true))
        section->setInt(key, value);
}

void initDisplayWindowDefaults(const char* name)
{
    FDefaults* section = FDefaultPool::instance().getSection(name, 0, true);
    if (!section)
        return;
    section->initInt("Width", kDefaultWidth);
    section->initInt("Height", kDefaultHeight);
    // A location already stored is kept; only a missing one becomes 300, 300.
    if (!section->getObject("Location", "UPoint"))
        section->setObject("Location", new UPoint(300, 300));
}

// ---- the panel ----

MetaClass TDisplayPanel::metaClass("TDisplayPanel", nullptr, nullptr, &UPanel::metaClass);

TDisplayPanel::TDisplayPanel(const char* sizeSection)
    : UPanel(URect(0, 0, kDefaultWidth, kDefaultHeight), kPanelStyle, ConstString()), sizeSection_(sizeSection),
      text_(IPtr<UStringValue>::adopt(new UStringValue()))
{
    // A stored size is forced into the limits before use: a width of 900 becomes 550, a height of
    // 10 becomes 25. The display is made only after setSize, because it takes its size from the
    // panel's.
    const int32_t width = std::clamp(readDisplaySetting(sizeSection, "Width", kDefaultWidth), kMinWidth, kMaxWidth);
    const int32_t height = std::clamp(readDisplaySetting(sizeSection, "Height", kDefaultHeight), kMinHeight, kMaxHeight);
    setSizeLimits(URect(kMinWidth, kMinHeight, kMaxWidth, kMaxHeight));
    setZoomRect(URect(50, 200, 550, 280));
    setSize(UPoint(width, height));
    display_ = new UTextDisplay(URect(0, 0, getWidth(), getHeight()), UTextDisplay::kNoTitle, text_.get(), ConstString(), -1);
    display_->setAttachment(UView::kAttachAll);
    if (UScheme* own = scheme())
        display_->setTextFont(own->getFont(kSchemeDisplayFont));
    addView(display_);
}

TDisplayPanel::~TDisplayPanel()
{
    // The size is kept for the next panel of the same section; with several panels open, the last
    // one destroyed decides.
    writeDisplaySetting(sizeSection_.text8(), "Width", getWidth());
    writeDisplaySetting(sizeSection_.text8(), "Height", getHeight());
}

bool TDisplayPanel::close(bool byUser)
{
    if (!UPanel::close(byUser))
        return false;
    cancelOnceClosed();
    return true;
}

void TDisplayPanel::setDisplayText(const ConstString& text, bool fit)
{
    // The earlier state is remembered so that a caller already collecting updates is not cut short
    // here. The text is set before the fit because fitFont measures what the display shows.
    const bool wasCollecting = collectUpdates(true);
    text_->setString(text);
    if (fit)
        fitFont();
    if (!wasCollecting)
        collectUpdates(false);
    redraw();
}

void TDisplayPanel::fitFont()
{
    UFont font(display_->getTextFont());
    String text;
    display_->getDisplayText(text);
    // Each fit starts from the panel height, so the font can grow again after a shorter text, and
    // shrinks by one until the text is no wider than the panel. A panel of 300 by 80 tries 80, 79,
    // 78 and so on. At kSmallestFont it stops even if the text is still too wide.
    int32_t size = std::max(getHeight(), kSmallestFont);
    font.setSize(size);
    while (size > kSmallestFont && getStringWidthWithFont(font, text.text16()) > getWidth())
        font.setSize(--size);
    display_->setTextFont(font);
}

void TDisplayPanel::applyColors(int32_t textColor, int32_t backColor)
{
    // Starting from the display's current font keeps the size fitFont chose; fitFont copies the
    // font likewise and so keeps the colour.
    UFont font(display_->getTextFont());
    font.setColor(UColor(standardIndex(textColor)));
    display_->setTextFont(font);
    display_->setBackgroundBrush(UBrush(UColor(standardIndex(backColor))));
    redraw();
}

bool TDisplayPanel::sizeChanged(const URect& previousSize)
{
    const bool answer = UPanel::sizeChanged(previousSize);
    // The constructor calls setSize before it makes the display, so a size change may come when
    // there is no font to fit yet.
    if (display_)
        fitFont();
    redraw();
    return answer;
}

// ---- the setup page ----

MetaClass TDisplaySetupView::metaClass("TDisplaySetupView", nullptr, nullptr, &UView::metaClass);

// The colour initialisers read deviceName_, so the class has to declare it before them. The page
// keeps its own copy of the name and writes the colours to that section, even if the device is
// renamed meanwhile.
TDisplaySetupView::TDisplaySetupView(CmObject* device, const char* deviceName)
    : UView(URect(0, 0, 250, 350), ConstString()), device_(device), deviceName_(deviceName ? deviceName : ""),
      textColor_(IPtr<UMenuValue>::adopt(newColorChoice(readDisplaySetting(deviceName_.c_str(), "textColor", 1)))),
      backColor_(IPtr<UMenuValue>::adopt(newColorChoice(readDisplaySetting(deviceName_.c_str(), "backColor", 0))))
{
    addMenu(textColor_.get(), u"Display Color", 0);
    addMenu(backColor_.get(), u"Background Color", 1);
}

TDisplaySetupView::~TDisplaySetupView()
{
    for (UValue* value : menus_)
        FObject::removeDependent(static_cast<CmObject*>(value), this);
}

// Puts a row below the earlier ones and grows the frame to hold it. Without a scheme a row is 20
// high with a gap of 4, so three rows counted from 0 lie at 0, 24 and 48 and the frame becomes 72
// high.
void TDisplaySetupView::addMenu(UValue* value, const char16_t* title, int32_t tag)
{
    UScheme* own = scheme();
    const int32_t height = own ? own->getMetric(kSchemeRowHeight) : 20;
    const int32_t gap = own ? own->getMetric(kSchemeGap) : 4;
    value->setTag(tag);
    value->addDependent(this);
    menus_.push_back(value);
    auto* menu = new UOptionMenu(URect(0, nextTop_, getWidth(), nextTop_ + height), kSetupMenuStyle, value,
                                 ConstString(UTranslator::translateText(title)), kMenuLabelWidth);
    addView(menu);
    nextTop_ += height + gap;
    setFrame(URect(getFrameRect().left, getFrameRect().top, getFrameRect().right, getFrameRect().top + nextTop_), false);
}

int64_t TDisplaySetupView::notify(FMessage* message)
{
    if (!message || !message->isId("Apply"))
        return 0;
    // Without a device, Apply counts as handled but writes nothing.
    if (!device_)
        return 1;
    writeDisplaySetting(deviceName_.c_str(), "textColor", textColor_->getInt());
    writeDisplaySetting(deviceName_.c_str(), "backColor", backColor_->getInt());
    applySettings();
    // The one report comes after all settings are stored, the derived page's included, because
    // listeners such as the display's window re-read them on hearing it.
    device_->changed(kMsgChanged);
    return 1;
}

void TDisplaySetupView::onChanged(CmObject* changedObject, int32_t message)
{
    // A choice in a menu is only passed on as a change of the page; nothing is stored until notify
    // receives "Apply".
    if (changedObject && changedObject->isTypeOf("UValue"))
        changed(kMsgChanged);
}

} // namespace vorn
