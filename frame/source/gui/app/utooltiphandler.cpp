// The extended tool-tip entries, the reading of "tipex.xml" and the rewriting of modifier words
// in plain tooltips.
#include "gui/app/utooltiphandler.h"

#include "base/classfactory.h"
#include "base/stringobject.h"
#include "collect/fmemorystream.h"
#include "collect/cmstring.h"
#include "collect/fattributevalue.h"
#include "collect/fmessage.h"
#include "collect/fxmlparser2.h"
#include "collect/uilanguagetable.h"
#include "collect/utranslator.h"
#include "base/onetimeprocedure.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/upopupwindow.h"
#include "gui/dialogs/ghtmlbrowser.h"
#include "gui/menus/gcommand.h"
#include "gui/os/win/iplatformwindow.h"
#include "gui/shell/ualertbox.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/clipboardshortcuts.h"
#include "gui/view/ubaseview.h"
#include "gui/view/uview.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>

namespace vorn {

namespace {

// An empty path, a path that stat cannot read and a plain file all answer false. stat follows
// symbolic links, so a link to a folder counts as one.
bool isFolder(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Builds the path without looking at the disk; load() checks that the folder is there.
std::string languageFolder(const std::string& base, int32_t index)
{
    return base + "/" + UserInterfaceLanguageTable::getLanguageCode(index);
}

// The shared handler that getInstance() makes on demand. It also stands in gHandlers, since the
// constructor enters each handler there.
UToolTipHandler* gHandler = nullptr;
// Every live handler, for viewRemoved. GUI thread only.
std::vector<UToolTipHandler*> gHandlers;
// While this is off, assignTipId() makes up no ids, setViewName() records nothing and installSpy()
// refuses.
bool gSpyMode = false;

// The controller's answer to the message (an empty text when it gives none).
String askController(CmObject* controller, const char* question, UValue* value)
{
    // The controller answers by filling this string in place. The result of notify() is not looked
    // at, so a controller that ignores the question simply leaves the text empty.
    IPtr<CmString> answer = IPtr<CmString>::adopt(new CmString);
    FMessage message(question);
    if (value)
        message.setObject("Value", value, false);
    message.setObject("String", answer.get(), false);
    controller->notify(&message);
    return String(*answer);
}

// Decides by trying: a character that upper-casing leaves unchanged counts as upper case. An index
// past the end counts too, so a one-letter name passes for both of the positions classIdOf() asks
// about.
bool isUpperForId(const String& text, int32_t index)
{
    if (index >= text.length())
        return true;
    const char16_t c = text.getChar16(index);
    if (c >= u'a' && c <= u'z')
        return false;
    String upper(text);
    upper.toUpperAt(index);
    return upper.getChar16(index) == c;
}

// The class part of an id made from the controller's class name.
String classIdOf(const CmObject* controller)
{
    String id(controller->className());
    id.toWideString();
    for (const char* part : {"Controller", "Tarvolund:", "QvMedia:"})
        id.removeText(ConstString(part));
    int32_t first = 0;
    // Cuts whatever is not a letter from both ends, so "_Mixer2" becomes "Mixer". A name without
    // any letter ends up empty, and controllerId() then uses the value id alone.
    while (first < id.length() && !std::iswalpha(wint_t(id.getChar16(first))))
        ++first;
    int32_t end = id.length();
    while (end > first && !std::iswalpha(wint_t(id.getChar16(end - 1))))
        --end;
    String trimmed(ConstString(id, first), end - first);
    // Two capitals at the start mean a one-letter class prefix, which goes: "UMixerController" has
    // become "UMixer" by now and ends as "Mixer". "MixerController" gives "Mixer" as well, because
    // its second letter is lower case.
    if (isUpperForId(trimmed, 0) && isUpperForId(trimmed, 1))
        trimmed.remove(0, 1);
    return trimmed;
}

// Walks outwards from the view's parent, so the view itself is not asked, and the nearest
// controller wins. An ancestor with no controller, or with one that does not convert to a
// CmObject, is passed over and the walk goes on.
CmObject* ancestorController(const UView* view)
{
    for (UView* parent = view->getParent(); parent; parent = parent->getParent()) {
        FUnknown* controller = nullptr;
        if (parent->isTypeOf("UBaseView", true))
            controller = static_cast<UBaseView*>(parent)->getController();
        else if (parent->isTypeOf("UWindow", true))
            controller = static_cast<UWindow*>(parent)->getController();
        if (CmObject* object = controller ? toCmObject(controller) : nullptr)
            return object;
    }
    return nullptr;
}

// The id of a command: "category/name"; false when the view has none.
bool commandId(const UView* view, String& id)
{
    String category;
    String name;
    // On false the caller's id is left as it was.
    if (!view->getCommand(category, name))
        return false;
    id = category;
    id.appendChar16(u'/');
    id.append(name);
    return true;
}

// The id a control's controller gives; false when it gives none.
bool controllerId(UControl* control, String& id)
{
    // Asks the controller of the control's value, or failing that the nearest controller above it,
    // for a value id and a class id and joins them. A value id "gain" under a "UMixerController"
    // that gives no class id becomes "Mixer/Gain".
    UValue* value = control->getValue();
    CmObject* controller = value ? value->getControllerObject() : nullptr;
    if (!controller) {
        String unused;
        // A control that has a command but no controller of its own is better named by the
        // command. Answering false here lets assignTipId() go on to commandId().
        if (commandId(control, unused))
            return false;
        controller = ancestorController(control);
        if (!controller)
            return false;
    }
    // The value may be null here, when the control has none and an ancestor's controller was
    // found; askController() then sends the question without a "Value" object.
    String valueId = askController(controller, "Get Value ID", value);
    // When the controller names nothing, the name that setViewName() stored on the view in spy
    // mode stands in.
    if (valueId.isEmpty())
        if (FStringIDAttribute* name = control->find(ConstString(u"ViewName")))
            if (const char16_t* text = name->getString16())
                valueId.assign16(text);
    // An empty or one-character id says too little to tell controls apart, so it counts as none.
    if (valueId.length() < 2)
        return false;
    String classId = askController(controller, "Get Class ID", value);
    if (classId.isEmpty())
        classId = classIdOf(controller);
    // The bare base class name says nothing about which controller this is, so no id is made from
    // it.
    if (classId.compare(ConstString("CmObject")) == 0)
        return false;
    valueId.toWideString();
    valueId.toUpperAt(0);
    if (classId.isEmpty()) {
        id = valueId;
    } else {
        id = classId;
        id.appendChar16(u'/');
        id.append(valueId);
    }
    return true;
}

FUnknown* createTipExItem() { return static_cast<CmObject*>(new UTipExItem()); }

// The pop-up's templates where the skin has no "TipExView".
constexpr const char* kBuiltInTemplates = R"(<skin><templates>
<template name="TipExView" attach="all" background="tooltipback" sizelimit="1,1,10000,10000">
  <variant condition="hasTitle">
    <variant condition="hasBrief OR hasLink">
      <extensible name="expand" attach="all" style="bottom|resize|no-defsize" base="TipExTitleAndExpansion" extension="TipExExtendedView"/>
    </variant>
    <variant condition="NOT hasBrief AND NOT hasLink">
      <rowcol style="horizontal" spacing="3,2,3,2" attach="all">
        <textview name="title" size="0,0,0,0" maxwidth="400" style="auto-size" just="center"/>
      </rowcol>
    </variant>
  </variant>
  <variant condition="NOT hasTitle">
    <view name="TipExExtendedView" attach="all"/>
  </variant>
</template>
<template name="TipExTitleAndExpansion">
  <rowcol style="horizontal|equalsize" spacing="4,0,4,0">
    <control class="ExpansionBox" name="expand" size="0,0,15,15" boxStyle="transparent" penCol="black"/>
    <textview name="title" size="0,0,10,20" maxwidth="400" style="auto-size" just="left"/>
  </rowcol>
</template>
<template name="TipExExtendedView">
  <rowcol style="vertical" spacing="4,1,4,0">
    <variant condition="hasBrief">
      <textview name="brief" size="0,0,200,20" maxwidth="400" style="auto-size" just="left top"/>
    </variant>
    <variant condition="hasLink">
      <button name="link" title="More..." size="0,0,100,scheme.buttonheight" style="push"/>
    </variant>
  </rowcol>
</template>
</templates></skin>)";

// Stays null after a failed parse, so the next call of builtInWizard() tries again.
UIWizard* gBuiltInWizard = nullptr;

// The private builder of the built-in templates, made on first use and kept until exit; null
// when they cannot be read.
UIWizard* builtInWizard()
{
    // During shutdown nothing new is made: the caller gets the existing wizard, or null when there
    // was none yet.
    if (gBuiltInWizard || isShuttingDown())
        return gBuiltInWizard;
    UIDescriptionParser parser(kBuiltInTemplates, int32_t(std::strlen(kBuiltInTemplates)));
    if (!parser.parseDescription())
        return nullptr;
    // The description is adopted here and dropped again when the function ends, after the wizard
    // has been given it.
    IPtr<UIDescription> description = IPtr<UIDescription>::adopt(parser.takeDescription(true));
    if (!description)
        return nullptr;
    // The first wizard made becomes the current one: this private one must not.
    UIWizard* current = UIWizard::getCurrent();
    gBuiltInWizard = new UIWizard();
    UIWizard::setCurrent(current);
    gBuiltInWizard->setDescription(description.get());
    addSingleton(&gBuiltInWizard);
    return gBuiltInWizard;
}

// The builder of the pop-up: the application's skin when it has the template, else the built-in.
UIWizard* tipWizard()
{
    // Asked anew for each pop-up, so a skin that is set later is picked up. A null result makes
    // openPopup() give up without showing anything.
    UIWizard* global = UIWizard::peekGlobal();
    UIDescription* description = global ? global->getDescription() : nullptr;
    if (description && description->findTemplate("TipExView"))
        return global;
    return builtInWizard();
}

// Replaces the first occurrence of word (any case) lying wholly inside (open, close) by the
// replacement; close moves with the text. True when one was replaced.
bool replaceInRegion(String& text, int32_t open, int32_t& close, const char16_t* word,
                     const ConstString& replacement)
{
    const ConstString find(word);
    // The last start at which the word still ends before the closing bracket. In "[CTRL+X]" open
    // is 0 and close is 7, so a four-letter word may start at 3 at the latest; in "[AL]" a
    // three-letter word gives 0, which is not past open, and there is no room.
    const int32_t last = close - find.length();
    if (last <= open)
        return false;
    const int32_t at = text.findNext(open + 1, find, -1, true, last);
    if (at < 0)
        return false;
    text.remove(at, find.length());
    text.insertAt(at, replacement);
    // Keeps close on the bracket for the next word. Replacing CTRL by a seven-letter name in
    // "[CTRL+X]" moves it from 7 to 10.
    close += replacement.length() - find.length();
    return true;
}

// The array holds names and values in turn and ends with a null name, hence the step of two. A
// null array gives null, and the name is compared with regard to case.
const char* findAttribute(const char** attributes, const char* name)
{
    for (int32_t i = 0; attributes && attributes[i]; i += 2)
        if (std::strcmp(attributes[i], name) == 0)
            return attributes[i + 1];
    return nullptr;
}

// Collects the items of "tipex.xml": a "tip" with an "ID" and a "link" with an "ID" outside a
// tip open an item; "title", "brief" and "link" inside it gather their text.
class TipExReader : public XmlHandler
{
public:
    // Finished items in file order. An item gets here when its element closes, so a file that
    // breaks off inside a tip does not add that tip.
    std::vector<IPtr<UTipExItem>> items;
    // Set when a tip opens inside another item. readItems() checks it besides the parser's own
    // result and rejects the whole file.
    bool nested = false;

    void startElement(IXmlStreamParser* parser, const char* name, const char** attributes) override
    {
        // Counted before any early return, also for skipped elements, because endElement() counts
        // each one down again and finds the end of a field, an item or a skipped tip by comparing
        // depths.
        ++depth_;
        if (skipDepth_ > 0)
            return;
        const bool isTip = std::strcmp(name, "tip") == 0;
        const bool isLink = std::strcmp(name, "link") == 0;
        if (isTip && item_) {
            nested = true;
            parser->stop();
            return;
        }
        if (isTip) {
            const char* id = findAttribute(attributes, "ID");
            // A tip without an "ID" is skipped with everything in it. Otherwise a "link" with an
            // "ID" inside it would be taken for one that stands alone.
            if (!id) {
                skipDepth_ = depth_;
                return;
            }
            openItem(id, 0);
            return;
        }
        // Outside a tip the link element is item and field at once: its own text becomes the link.
        // Without an "ID" it is passed over.
        if (isLink && !item_) {
            if (const char* id = findAttribute(attributes, "ID")) {
                openItem(id, UTipExItem::kLinkOnly);
                field_ = kLinkField;
                fieldDepth_ = depth_;
            }
            return;
        }
        // While a field is open, elements inside it do not switch fields; their text joins the
        // outer field. In a link-only item the link field is open from the start.
        if (!item_ || linkOnly() || field_ != kNoField)
            return;
        if (std::strcmp(name, "title") == 0)
            field_ = kTitleField;
        else if (std::strcmp(name, "brief") == 0)
            field_ = kBriefField;
        else if (isLink)
            field_ = kLinkField;
        else if (std::strcmp(name, "dynamic") == 0) {
            // The style is searched for the word, so "keyCode" may stand among others. The flag
            // makes UTipExController add the command's key to the title.
            const char* style = findAttribute(attributes, "style");
            if (style && std::strstr(style, "keyCode"))
                item_->setFlags(item_->getFlags() | UTipExItem::kAppendCommandKey);
        }
        // "dynamic" and unknown elements open no field, so fieldDepth_ keeps its old value, which
        // endElement() ignores while field_ is kNoField.
        if (field_ != kNoField)
            fieldDepth_ = depth_;
    }

    void endElement(IXmlStreamParser* parser, const char* name) override
    {
        // Takes the depth of the element that is closing, then counts down. With a tip at depth 2
        // and its title at 3, the end of the title arrives here as 3 and matches fieldDepth_.
        const int32_t depth = depth_--;
        if (skipDepth_ > 0) {
            if (depth == skipDepth_)
                skipDepth_ = 0;
            return;
        }
        // Must come before the item is finished: for a link that stands alone both depths are the
        // same, and the item's link is still empty until closeField() has run.
        if (field_ != kNoField && depth == fieldDepth_)
            closeField();
        if (item_ && depth == itemDepth_) {
            // A link-only item without link text is dropped, as it would have nothing to open. A
            // tip is kept even when all its fields are empty.
            if (!linkOnly() || !item_->getLink().isEmpty())
                items.push_back(item_);
            item_ = IPtr<UTipExItem>();
        }
    }

    void characterData(IXmlStreamParser* parser, const char* text, int32_t length) override
    {
        // The parser may deliver one run of text in several pieces, so they are gathered and
        // converted together once the field closes.
        if (field_ != kNoField && skipDepth_ == 0)
            text_.append(text, size_t(length));
    }

protected:
    ~TipExReader() override = default;

private:
    enum Field
    {
        kNoField,
        kTitleField,
        kBriefField,
        kLinkField,
    };

    // Needs an open item; both callers test item_ first.
    bool linkOnly() const { return (item_->getFlags() & UTipExItem::kLinkOnly) != 0; }

    // Expects depth_ to be the depth of the opening element already, since the item is closed at
    // that same depth.
    void openItem(const char* id, uint32_t flags)
    {
        String text;
        text.assignUtf8(id);
        item_ = IPtr<UTipExItem>::adopt(new UTipExItem(text));
        item_->setFlags(flags);
        itemDepth_ = depth_;
    }

    // Appends the gathered text, trimmed, to its field.
    void closeField()
    {
        String text;
        text.assignUtf8(text_.c_str());
        // Trimmed as a whole after gathering, so line breaks and indentation around the text go
        // while those inside stay. A second element of the same kind is appended without a
        // separator: "A" and "B" give "AB".
        text.trim();
        String joined;
        switch (field_) {
        case kTitleField:
            joined = item_->getTitle();
            item_->setTitle(joined.append(text));
            break;
        case kBriefField:
            joined = item_->getBrief();
            item_->setBrief(joined.append(text));
            break;
        case kLinkField:
            joined = item_->getLink();
            item_->setLink(joined.append(text));
            break;
        case kNoField:
            break;
        }
        field_ = kNoField;
        // Emptied so that the next field does not start with this one's text.
        text_.clear();
    }

    IPtr<UTipExItem> item_;
    int32_t depth_ = 0;
    int32_t itemDepth_ = 0;
    // The depth of the tip being skipped; 0 means none, as an open element has a depth of at least
    // 1.
    int32_t skipDepth_ = 0;
    Field field_ = kNoField;
    int32_t fieldDepth_ = 0;
    std::string text_;
};

} // namespace

MetaClass UTipExItem::metaClass("UTipExItem", createTipExItem, nullptr, &CmObject::metaClass);

// The id alone decides; title, brief, link and flags are not compared. compare() and hash() go by
// the id too, and the three must stay in step if the items are kept in hashed or sorted
// containers.
bool UTipExItem::isEqual(const CmObject* other) const
{
    return other && other->isTypeOf("UTipExItem", true) && static_cast<const UTipExItem*>(other)->id_ == id_;
}

int32_t UTipExItem::compare(const CmObject* other) const
{
    // A null or an object of another class sorts before this item.
    if (!other || !other->isTypeOf("UTipExItem", true))
        return 1;
    const int32_t order = id_.compare(static_cast<const UTipExItem*>(other)->id_);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

uint32_t UTipExItem::hash(uint32_t tableSize) const
{
    return ConstString::hash8(id_.text8(), tableSize);
}

namespace {

// Passes the views the hover search may stop at: those with a tip id or a plain tooltip, and in
// spy mode those that get an id made up.
class TipViewFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override
    {
        auto* view = static_cast<UView*>(item);
        // Testing a view can change it: in spy mode assignTipId() stores the made-up id on it. The
        // tooltip is asked for first, so views that already have one are left alone.
        return view->hasTooltip() || UToolTipHandler::assignTipId(view);
    }
};

// Passes the views that have a tip id or get one made up.
class TipIdFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override
    {
        auto* view = static_cast<UView*>(item);
        // Unlike TipViewFilter, this one passes over a view with just a plain tooltip, so the
        // search goes on to one that has an id.
        return !view->getTooltipExId().isEmpty() || UToolTipHandler::assignTipId(view);
    }
};

// Alt+Control+F1 over a window: the tip id of the view under the pointer.
class TipSpyKey final : public IInputHook
{
public:
    bool onKeyDown(const UKeyCode& key) override
    {
        // The modifiers must match exactly; with Shift held as well the key is passed on.
        if (key.type != UKeyType::kF1 || key.modifiers != (UModifier::kAlt | UModifier::kCtrl))
            return false;
        UDesktop* desktop = UDesktop::peek();
        UWindow* window = desktop ? desktop->getHoverWindow() : nullptr;
        if (!window)
            return false;
        IPtr<UWindow> hold(window);
        UPoint point;
        TipIdFilter filter;
        UView* view = window->getMouseLocation(point) ? window->findViewAt(point, true, &filter) : nullptr;
        if (!view) {
            showAlert(u"No TipEx", kAlertInformation);
            return true;
        }
        // Fetched before the alert opens; the code after the alert works with the text and does
        // not touch the view again.
        const String id = view->getTooltipExId();
        String message(ConstString(u"TipExID: "));
        message.append(id);
        // The second button, "Copy", answers 2.
        if (showAlert(message.text16(), kAlertInformation, u"OK", u"Copy") == 2) {
            IPtr<CmString> text = IPtr<CmString>::adopt(new CmString(id.text16()));
            copyObjectToClipboard(text.get());
        }
        return true;
    }
};

// Owned here: installSpy() makes it, and removeSpy() unregisters and deletes it.
TipSpyKey* gSpyKey = nullptr;

// Fits removeSpy() to the exit procedure. Its result is dropped, as having no spy installed is no
// failure at exit.
bool removeSpyAtExit()
{
    UToolTipHandler::removeSpy();
    return true;
}

OneTimeProcedure spyTerm(false, removeSpyAtExit, "TipExSpy", 50);

} // namespace

// The pending appearance of a pop-up: tells the handler once the delay has passed on the event
// loop's clock, checked in the controller's idle pass. Stopped (and no longer an idle client)
// before the handler lets it go.
class TipDelayTimer : public CmObject
{
public:
    // Without a controller it is not registered and so does not fire. The unsigned sum may wrap: a
    // delay of 500 from tick 0xFFFFFF00 gives the deadline 0xF4, and at tick 0xFFFFFFFE the signed
    // difference is still -246, not yet due.
    TipDelayTimer(UToolTipHandler* handler, int32_t delay)
        : handler_(handler), deadline_(UEventLoop::instance().getTicks() + uint32_t(delay))
    {
        if (UController* controller = UController::instance()) {
            controller->addIdleClient(this);
            registered_ = true;
        }
    }

    // Can be called repeatedly. The handler pointer is cleared as well as the registration, so an
    // "Idle" that still arrives afterwards does nothing.
    void stop()
    {
        handler_ = nullptr;
        if (registered_)
            if (UController* controller = UController::instance())
                controller->removeIdleClient(this);
        registered_ = false;
    }

    int64_t notify(FMessage* message) override
    {
        if (!message || !message->isId("Idle") || !handler_)
            return 0;
        // Compared across the wrap of the tick counter.
        if (int32_t(UEventLoop::instance().getTicks() - deadline_) < 0)
            return 1;
        // delayElapsed() drops the handler's reference to this timer, so a local one is held until
        // the call has returned.
        IPtr<TipDelayTimer> self(this);
        // Copied because stop() clears handler_. Stopping comes first so that the timer is no
        // longer an idle client while the pop-up opens.
        UToolTipHandler* handler = handler_;
        stop();
        handler->delayElapsed();
        return 1;
    }

protected:
    ~TipDelayTimer() override { stop(); }

private:
    UToolTipHandler* handler_;
    uint32_t deadline_;
    bool registered_ = false;
};

UToolTipHandler::UToolTipHandler()
{
    InputHookRegistry::registerHook(this);
    gHandlers.push_back(this);
}

UToolTipHandler::~UToolTipHandler()
{
    // Taken off the list first, so viewRemoved() no longer reaches this handler. The delay must be
    // stopped here too, because the timer holds a plain pointer to the handler.
    gHandlers.erase(std::remove(gHandlers.begin(), gHandlers.end(), this), gHandlers.end());
    InputHookRegistry::unregisterHook(this);
    stopDelay();
    closePopup();
}

void UToolTipHandler::setEnabled(bool on)
{
    // Setting the same state again does nothing, which keeps the hook from being registered or
    // unregistered twice.
    if (on == enabled_)
        return;
    enabled_ = on;
    if (on) {
        InputHookRegistry::registerHook(this);
    } else {
        // The tip is hidden while the hook is still registered, so closing the pop-up is reported
        // back as usual.
        hideTip(true);
        InputHookRegistry::unregisterHook(this);
    }
}

void UToolTipHandler::viewRemoved(const UView* view)
{
    if (!view)
        return;
    // A tip for this view, shown or still waiting, must not outlast the view, and more than one
    // handler may be on it.
    for (UToolTipHandler* handler : gHandlers)
        if (handler->currentView_.get() == view)
            handler->hideTip(true);
}

void UToolTipHandler::clearTip()
{
    currentView_.reset();
    currentItem_.reset();
    currentText_ = String();
}

// With clear false the view, item and text are kept. onMouseTrack() then finds nothing changed and
// does not bring the tip back while the pointer stays on the same view; with clear true the next
// move starts afresh.
void UToolTipHandler::hideTip(bool clear)
{
    if (plainTipView_ && !popup_)
        if (UWindow* window = plainTipView_->getWindow())
            if (IPlatformWindow* platform = window->getPlatformWindow())
                platform->removeTooltip(plainTipView_.get());
    plainTipView_.reset();
    stopDelay();
    closePopup();
    if (clear)
        clearTip();
}

void UToolTipHandler::stopDelay()
{
    // Stopped before the reference is dropped, since somebody else may still hold the timer and it
    // must not call back into the handler.
    if (delayTimer_)
        delayTimer_->stop();
    delayTimer_.reset();
}

void UToolTipHandler::closePopup()
{
    if (!popup_)
        return;
    // Cancelling tells the hooks the pop-up is hidden, which forgets it; the local reference
    // keeps it alive until then.
    IPtr<UPopupWindow> popup(popup_);
    popup->cancel();
    // Needed when the hooks did not do it, as in the destructor, which unregisters them first. A
    // second call finds nothing left to do.
    forgetPopup();
}

void UToolTipHandler::forgetPopup()
{
    // From here on isPopup() answers false for the window. Reached from the hidden hook as well as
    // from closePopup(), so it has to cope with members that are already empty.
    popup_.reset();
    if (popupController_)
        popupController_->detach();
    popupController_.reset();
}

bool UToolTipHandler::isPopup(const UWindow* window) const
{
    // The null test matters: without it a null window would match while no pop-up is open.
    return window && window == popup_.get();
}

bool UToolTipHandler::isLinkOnly() const
{
    return currentItem_ && (currentItem_->getFlags() & UTipExItem::kLinkOnly) != 0;
}

bool UToolTipHandler::isNearPopup(const UPoint& screenPoint) const
{
    if (!popup_)
        return false;
    const Point origin = popup_->clientToScreen(Point(0, 0));
    Rect area(origin.x, origin.y, origin.x + popup_->getWidth(), origin.y + popup_->getHeight());
    // A negative inset widens the area, so a pop-up from 100 to 300 across counts from 80 to 320.
    // This lets the pointer cross the gap between view and pop-up without closing it.
    area.insetUniform(-20);
    return area.pointInside(screenPoint);
}

void UToolTipHandler::delayElapsed()
{
    delayTimer_.reset();
    if (!currentView_ || !currentItem_)
        return;
    // The pointer's position now, not where it was when the delay began, as it may have moved
    // within the view meanwhile.
    UPoint pointer(UEventLoop::instance().getMousePosition());
    openPopup(pointer);
}

bool UToolTipHandler::openPopup(const UPoint& screenPoint)
{
    if (popup_ || !currentView_ || !currentItem_)
        return false;
    IPtr<UTipExController> controller =
        IPtr<UTipExController>::adopt(new UTipExController(this, currentItem_.get(), currentView_.get()));
    UIWizard* wizard = tipWizard();
    // The controller is passed along because the template's conditions are answered by its
    // testCondition() and its named values fill the controls.
    UView* view = wizard ? wizard->createView("TipExView", controller->asController()) : nullptr;
    if (!view)
        return false;
    // A skin may define "TipExView" as some other kind of view, which cannot be made into a
    // window; the view is still ours then and is released.
    if (!view->isTypeOf("UBaseView", true)) {
        controller->detach();
        view->release();
        return false;
    }
    auto* base = static_cast<UBaseView*>(view);
    base->setController(static_cast<CmObject*>(controller.get()));
    // Set before the window is made, so that it does not become active and take the keyboard from
    // the window the user works in.
    base->setWindowStyle(base->getWindowStyle() | UWindow::kNeverActivate);
    UWindow* window = base->setWindowType(UBaseView::kPopup, false, false, nullptr);
    if (!window) {
        controller->detach();
        view->release();
        return false;
    }
    // Now the view sits in a window, so the window is cancelled instead of the view being
    // released.
    if (!window->isTypeOf("UPopupWindow", true)) {
        controller->detach();
        window->cancel();
        return false;
    }
    // Must be set before the window is moved and shown. Both are reported to the hooks, and
    // onWindowMoved() and onWindowShown() would take an unknown window for a reason to hide the
    // tip.
    popup_ = static_cast<UPopupWindow*>(window);
    popupController_ = controller;

    // Below and right of the pointer, but within the view; below a control or a low view, so
    // the pop-up never covers it.
    UPoint corner(currentView_->getFrameRect().getWidth(), currentView_->getFrameRect().getHeight());
    // Turns the view's lower right corner, in its own coordinates, into screen coordinates like
    // those of the pointer.
    currentView_->ownToScreen(corner);
    // With the pointer at 100 and the view's right edge at 105 this gives 95, the smaller of 110
    // and 95. The y below is limited in the same way, to the lower edge itself.
    const int32_t x = std::min(screenPoint.x + 10, corner.x - 10);
    int32_t y = std::min(screenPoint.y + 10, corner.y);
    if (currentView_->isTypeOf("UControl", true) || currentView_->getFrameRect().getHeight() < 30)
        y = corner.y;
    window->setPosition(UPoint(x, y));
    popup_->setTimeout(kPopupLifetime);
    window->setStyleFlags(window->getStyleFlags() | UWindow::kCloseKeys);
    // A failed show leaves popup_ set, so it has to be closed here.
    if (!window->show()) {
        closePopup();
        return false;
    }
    // The hooks that run during show() may already have closed the pop-up again, so the member is
    // asked instead of answering true.
    return popup_.get() != nullptr;
}

bool UToolTipHandler::onMouseDown(UWindow* window, const UPoint&, uint32_t)
{
    // A click elsewhere hides the tip but keeps the current view, so the tip does not return until
    // the pointer has gone to another target. A click in the pop-up must leave it open for its
    // link.
    if (!isPopup(window))
        hideTip(false);
    return false;
}

bool UToolTipHandler::onMouseTrack(UWindow* window)
{
    UPoint point;
    if (!enabled_ || !window)
        return false;
    // A link-only pop-up goes as soon as the pointer enters it; any other stays so that its button
    // and expansion box can be used.
    if (isPopup(window)) {
        if (isLinkOnly())
            hideTip(true);
        return false;
    }
    if ((window->getFlags() & UView::kDisabled) || !window->getMouseLocation(point))
        return false;
    const UPoint screen(window->clientToScreen(point));
    // The pointer may be on its way to the pop-up, so views it crosses nearby do not replace the
    // tip.
    if (popup_ && !isLinkOnly() && isNearPopup(screen))
        return false;
    TipViewFilter filter;
    UView* view = window->findViewAt(point, true, &filter);
    // Null for a null view, for a view without a tip id and for an id that was not loaded; the
    // last two fall back to the plain tooltip.
    UTipExItem* item = findViewItem(view);
    String text;
    if (view && !item) {
        // The tooltip text can depend on the place within the view, so the point is converted
        // first, on a copy.
        UPoint local(point);
        view->getTooltip(text, view->windowToLocal(local));
        // Done before the comparison below, so that the rewritten text is compared with the
        // rewritten one kept in currentText_.
        replaceModifierWords(text);
        if (text.isEmpty())
            view = nullptr;
    }
    // Same target and same text: leave a shown or pending tip as it is. Comparing the text as well
    // lets a view with different tooltips for its parts change the tip without the pointer leaving
    // it.
    if (view == currentView_.get() && item == currentItem_.get() && text == currentText_)
        return false;
    // Read before hideTip(), which closes the pop-up. When one was open, the next view's pop-up
    // comes up at once without waiting for the delay.
    const bool popupWasOpen = popup_.get() != nullptr;
    hideTip(true);
    if (!view)
        return false;
    currentView_ = view;
    currentItem_ = item;
    currentText_ = text;
    if (!item) {
        // The view is remembered only if the platform took the tooltip, because hideTip() removes
        // the tooltip through plainTipView_.
        if (IPlatformWindow* platform = window->getPlatformWindow(); platform && platform->addTooltip(view, text))
            plainTipView_ = view;
    } else if (popupWasOpen || delay_ <= 0) {
        openPopup(screen);
    } else {
        delayTimer_ = IPtr<TipDelayTimer>::adopt(new TipDelayTimer(this, delay_));
    }
    return false;
}

void UToolTipHandler::onMouseExit(UWindow* window)
{
    if (isPopup(window))
        return;
    // Leaving the window towards the pop-up keeps it open. The event carries no position, so the
    // event loop is asked for it.
    if (popup_ && !isLinkOnly() && isNearPopup(UPoint(UEventLoop::instance().getMousePosition())))
        return;
    hideTip(true);
}

void UToolTipHandler::onWindowMoved(UWindow* window, int32_t, int32_t)
{
    // The pop-up's own placement in openPopup() is reported here as well and must not close it.
    if (!isPopup(window))
        hideTip(true);
}

void UToolTipHandler::onWindowShown(UWindow* window, bool shown)
{
    if (!isPopup(window)) {
        hideTip(true);
        return;
    }
    // The pop-up went away, perhaps by its timeout. The current view is kept, so the tip does not
    // open again while the pointer rests on the same view.
    if (!shown) {
        forgetPopup();
        stopDelay();
    }
}

void UToolTipHandler::onApplicationActivated(bool active)
{
    if (!active)
        hideTip(true);
}

UToolTipHandler* UToolTipHandler::getInstance(bool create)
{
    // No handler is made during shutdown, so callers must expect null even with create set.
    if (!gHandler && create && !isShuttingDown()) {
        gHandler = new UToolTipHandler();
        addSingleton(&gHandler);
    }
    return gHandler;
}

bool UToolTipHandler::isSpyMode()
{
    return gSpyMode;
}

void UToolTipHandler::setSpyMode(bool on)
{
    // Sets the flag and nothing else: the key hook comes with installSpy() and, once installed,
    // stays until removeSpy().
    gSpyMode = on;
}

void UToolTipHandler::setViewName(UView* view, const char16_t* name)
{
    // The name is kept for controllerId(), which uses it when the controller gives no value id.
    if (gSpyMode && view && name)
        view->setString16(ConstString(u"ViewName"), name, true);
}

void UToolTipHandler::markNoAutoAssign(UView* view)
{
    // The attribute's presence is what counts; assignTipId() does not read its value.
    if (view)
        view->setInt(ConstString(u"NoTipExAutoAssign"), 1);
}

bool UToolTipHandler::assignTipId(UView* view)
{
    if (!gSpyMode || !view)
        return false;
    // An id the view already has counts as success and is not replaced, which also makes later
    // calls for a made-up id short.
    if (!view->getTooltipExId().isEmpty())
        return true;
    if (view->find(ConstString(u"NoTipExAutoAssign")))
        return false;
    String id;
    // The controller's id is tried first and the command's second, also for a control whose
    // controller gave none.
    if ((view->isTypeOf("UControl", true) && controllerId(static_cast<UControl*>(view), id)) || commandId(view, id)) {
        view->setTooltipExId(id);
        return true;
    }
    // A failure is remembered on the view, because the hover search asks on each move of the
    // pointer. A view that gets a controller later is therefore not asked again.
    markNoAutoAssign(view);
    return false;
}

bool UToolTipHandler::installSpy()
{
    if (!gSpyMode)
        return false;
    // Installed once; a repeated call answers true without registering a second hook.
    if (!gSpyKey) {
        gSpyKey = new TipSpyKey();
        InputHookRegistry::registerHook(gSpyKey);
    }
    return true;
}

bool UToolTipHandler::removeSpy()
{
    if (!gSpyKey)
        return false;
    // Unregistered before it is deleted, so the registry is not left with a dangling pointer.
    // Clearing the pointer lets installSpy() make a new one and makes a second removal, such as
    // the one at exit, answer false.
    InputHookRegistry::unregisterHook(gSpyKey);
    delete gSpyKey;
    gSpyKey = nullptr;
    return true;
}

bool UToolTipHandler::startSpyWhenMarked(const std::vector<const FNPath*>& folders)
{
    for (const FNPath* folder : folders) {
        if (!folder)
            continue;
        // The file's mere presence switches the spy on; it is not read. The first folder that has
        // it ends the search, and null entries are skipped.
        FNPath marker(ConstString("tipexspy"), *folder, kFile);
        if (FNFileSystem::instance().exists(&marker)) {
            setSpyMode(true);
            return installSpy();
        }
    }
    return false;
}

bool UToolTipHandler::load(const FNPath& folder)
{
    char buffer[FNFileSystem::kNativeTextSize] = {};
    if (!FNFileSystem::getNativeText(folder, buffer))
        return false;
    const std::string base(buffer);
    if (!isFolder(base))
        return false;
    // The user's language is tried first, then index 0 as the fallback. If index 0 was the user's
    // language, there is nothing else to try.
    const int32_t index = UserInterfaceLanguageTable::getUserLanguageIndex();
    std::string language = languageFolder(base, index);
    if (!isFolder(language)) {
        if (index == 0)
            return false;
        language = languageFolder(base, 0);
        if (!isFolder(language))
            return false;
    }

    // Up to here a failure leaves the earlier items and link base in place. From here on a failure
    // leaves both empty.
    items_.clear();
    // An absolute path here starts with its own "/", which the scheme's third slash stands for;
    // the rest, the folder's own bytes, is percent-encoded as the help's own file addresses are.
    linkBase_.assign16(u"file:///");
    linkBase_.append(GHTMLBrowser::encodeNativePath(language.substr(language[0] == '/' ? 1 : 0)));
    linkBase_.appendChar16(u'/');

    const std::string file = language + "/tipex.xml";
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    String error;
    // A missing or unreadable file fails without an alert; only a file that was read but not
    // understood is reported to the user. The size is checked because readItems() takes it as a
    // signed 32-bit count.
    if (in.bad() || !in.is_open() || content.size() > size_t(INT32_MAX)) {
        linkBase_.assign16(u"");
        return false;
    }
    if (readItems(content.data(), int32_t(content.size()), error))
        return true;
    linkBase_.assign16(u"");
    String message;
    message.assignUtf8(file.c_str());
    message.append16(u":\n");
    message.append(error);
    showAlert(message.text16(), kAlertWarning);
    return false;
}

bool UToolTipHandler::openLink(const UTipExItem* item) const
{
    // An empty link base means that no file is loaded, so there is no folder the link could belong
    // to.
    if (!item || item->getLink().isEmpty() || linkBase_.isEmpty())
        return false;
    String address(linkBase_);
    address.append(item->getLink());
    return FNFileSystem::instance().openDocument(address);
}

bool UToolTipHandler::readItems(const void* data, int32_t size, String& error)
{
    // Cleared first and filled only after a complete parse, so a failure does not leave half a
    // file behind. Null data fails with an empty error text.
    items_.clear();
    error.assign16(u"");
    if (!data || size < 0)
        return false;
    IPtr<TipExReader> reader = IPtr<TipExReader>::adopt(new TipExReader());
    IPtr<FXmlParser2> parser = IPtr<FXmlParser2>::adopt(new FXmlParser2(reader, "UTF-8"));
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream(const_cast<void*>(data), size));
    // The nested flag is checked too, as it must reject the file whatever the stopped parser
    // reports.
    if (!parser->parseStream(stream->getIBStream()) || reader->nested) {
        IPtr<StringObject> message = IPtr<StringObject>::adopt(new StringObject);
        if (parser->getErrorText(message))
            error.assign(*message);
        else
            error.assign8("Xml Error");
        return false;
    }
    // The ids become the keys here, and the references held by items_ keep the items once the
    // reader is gone.
    for (IPtr<UTipExItem>& item : reader->items)
        items_.emplace(std::u16string(item->getId().text16()), item);
    return true;
}

UTipExItem* UToolTipHandler::findItem(const ConstString& id) const
{
    // The pointer is borrowed from items_; a caller that needs it longer takes its own reference,
    // as findViewItem() does through the view's attribute.
    const auto found = items_.find(std::u16string(id.text16()));
    return found == items_.end() ? nullptr : found->second.get();
}

UTipExItem* UToolTipHandler::findViewItem(UView* view) const
{
    if (!view)
        return nullptr;
    const String id = view->getTooltipExId();
    if (id.isEmpty())
        return nullptr;
    // The item found earlier is kept on the view, which saves the search on each move of the
    // pointer. The view goes on using that item even after items_ has been loaded anew.
    if (FStringIDAttribute* cached = view->find(ConstString(u"TipExItem")))
        if (CmObject* object = cached->getObject(); object && object->isTypeOf("UTipExItem", true))
            return static_cast<UTipExItem*>(object);
    UTipExItem* item = findItem(id);
    // A miss is not stored, so an id that is loaded later is still found.
    if (item)
        view->setObject(ConstString(u"TipExItem"), item, FAttributeList::kAddReference);
    return item;
}

// Works on the first bracket pair alone. "Zoom [CTRL+CLICK]" becomes "Zoom <Ctrl+Click>" where the
// names are "Ctrl" and "Click", while "Size [mm]" holds none of the words and stays as it is.
bool UToolTipHandler::replaceModifierWords(String& text)
{
    const int32_t open = text.findNextChar16(0, u'[');
    if (open < 0)
        return false;
    int32_t close = text.findNextChar16(open + 1, u']');
    if (close < 0)
        return false;

    struct ModifierWord
    {
        const char16_t* word;
        uint8_t modifier;
    };
    static constexpr ModifierWord kWords[] = {
        {u"ALT", uint8_t(UModifier::kAlt)},
        {u"SHIFT", uint8_t(UModifier::kShift)},
        {u"CTRL", uint8_t(UModifier::kCtrl)},
    };
    bool replaced = false;
    for (const ModifierWord& entry : kWords) {
        String name;
        // A key code with a modifier and no key gives the modifier's name alone.
        UKeyCode(0, UKeyType::kNone, entry.modifier).toString(name, true, true);
        // The |= runs the call whatever came before, so each word gets its turn. close is passed
        // by reference and follows the bracket as the text grows or shrinks.
        replaced |= replaceInRegion(text, open, close, entry.word, name);
    }

    const char16_t* translated = UTranslator::translateText(u"Click[Mouse]");
    String click(translated ? translated : u"Click[Mouse]");
    // The bracketed part belongs to the translation key, not to the word shown, and is cut off
    // where the text still has it: "Click[Mouse]" is cut at 5 to "Click".
    const int32_t mark = click.findNext(0, ConstString(u"[Mouse]"));
    if (mark > 0)
        click.remove(mark);
    click.trim();
    replaced |= replaceInRegion(text, open, close, u"CLICK", click);

    if (!replaced)
        return false;
    // The brackets change last, once the words are done; close has been moved along and still
    // points at the closing one.
    text.setChar16(open, u'<');
    text.setChar16(close, u'>');
    return true;
}

// The view is used during construction only, to find its command; no pointer to it is kept.
// Without an item no values are made.
UTipExController::UTipExController(UToolTipHandler* handler, UTipExItem* item, const UView* view)
    : handler_(handler), item_(item)
{
    if (!item)
        return;
    hasTitle_ = !item->getTitle().isEmpty();
    hasBrief_ = !item->getBrief().isEmpty();
    hasLink_ = !item->getLink().isEmpty();
    if (hasTitle_) {
        String title(item->getTitle());
        String category;
        String name;
        GCommandManager* commands = GCommandManager::instance();
        // The key is added to a copy of the title, so the item itself stays unchanged for other
        // views. Nothing is added when the view has no command, there is no command manager or the
        // command has no key; of several keys the first is taken.
        if ((item->getFlags() & UTipExItem::kAppendCommandKey) && view && commands && view->getCommand(category, name)) {
            const std::vector<UKeyCode> keys = commands->getKeys(category.text8(), name.text8());
            if (!keys.empty()) {
                String key;
                keys.front().toString(key, true, false);
                title.appendChar16(u' ');
                title.append(key);
            }
        }
        // The value names here and below match the control names in the template, which is how the
        // two find each other.
        if (UStringValue* value = newStringValue(nullptr, 0, "title"))
            value->setString(title);
    }
    if (hasBrief_)
        if (UStringValue* value = newStringValue(nullptr, 0, "brief"))
            value->setString(item->getBrief());
    if (hasLink_)
        newValue(this, kLinkTag, "link");
    // Made only when there is a title and something below it to unfold, the same case in which the
    // built-in template shows the expansion box.
    if (hasTitle_ && (hasBrief_ || hasLink_))
        newValue(this, kExpandTag, "expand");
}

// Answers the conditions in the template's variants, so the flags must be set before the view is
// created. Other names go to the base class.
bool UTipExController::testCondition(const char* name)
{
    if (!name)
        return false;
    if (std::strcmp(name, "hasTitle") == 0)
        return hasTitle_;
    if (std::strcmp(name, "hasBrief") == 0)
        return hasBrief_;
    if (std::strcmp(name, "hasLink") == 0)
        return hasLink_;
    if (std::strcmp(name, "hasExansionBox") == 0)
        return hasTitle_ && (hasBrief_ || hasLink_);
    return UValueContainer::testCondition(name);
}

void UTipExController::onChanged(CmObject* changedObject, int32_t message)
{
    UValue* link = findValue(kLinkTag);
    // The button's return to 0 is a change too and must not open the link a second time. The base
    // class is told of each change, whether or not a link was opened.
    if (link && changedObject == link && link->getInt() != 0 && handler_)
        handler_->openLink(item_.get());
    UValueContainer::onChanged(changedObject, message);
}

} // namespace vorn
