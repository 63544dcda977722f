// UTipExItem, one entry of the extended tool tips, UToolTipHandler, which keeps the entries read
// from "tipex.xml", shows a tip's pop-up after the pointer rests on its view, makes up tip ids in
// spy mode and rewrites modifier words in plain tooltip texts, and UTipExController, the values a
// tip's pop-up shows.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/app/inputhookregistry.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {

class FNPath;
class TipDelayTimer;
class UTipExController;
class UPopupWindow;

// An entry of "tipex.xml": its id (its identity), title, brief text, link (relative to the
// file's folder) and flags. Equal to, ordered and hashed with other items by id alone.
class UTipExItem : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(UTipExItem, CmObject)

    enum Flags : uint32_t
    {
        kAppendCommandKey = 1 << 0, // the key of the view's command follows the title
        kLinkOnly = 1 << 1,         // made from a "link" outside a "tip"
    };

    UTipExItem() = default;
    explicit UTipExItem(const ConstString& id) : id_(id) {}

    const String& getId() const { return id_; }
    const String& getTitle() const { return title_; }
    const String& getBrief() const { return brief_; }
    const String& getLink() const { return link_; }
    uint32_t getFlags() const { return flags_; }
    void setTitle(const ConstString& text) { title_ = text; }
    void setBrief(const ConstString& text) { brief_ = text; }
    void setLink(const ConstString& text) { link_ = text; }
    void setFlags(uint32_t flags) { flags_ = flags; }

    // Ids compared exactly; anything that is no item is unequal.
    bool isEqual(const CmObject* other) const override;
    // By id; anything that is no item orders before an item.
    int32_t compare(const CmObject* other) const override;
    // The hash of the id's 8-bit text.
    uint32_t hash(uint32_t tableSize) const override;
    // All five fields.
    CmObject* clone() const override { return new UTipExItem(*this); }

protected:
    UTipExItem(const UTipExItem& other) = default;
    ~UTipExItem() override = default;

private:
    String id_;
    String title_;
    String brief_;
    String link_;
    uint32_t flags_ = 0;
};

// The extended tool tips. Follows the pointer over all windows through the input hooks: the
// view under it with a tip becomes the current view, with its item or its plain tooltip text.
// A plain text goes to the window's own tooltip at once; an item opens the "TipExView" pop-up
// once the pointer has rested for the delay (at once while a pop-up was open just before). The
// delay runs on the event loop's clock, checked in the controller's idle pass. GUI thread only.
class UToolTipHandler : public FObject, private IInputHook
{
public:
    VORN_DECLARE_TYPE(UToolTipHandler, FObject)

    // Enabled and listening to the input hooks.
    UToolTipHandler();
    UToolTipHandler(const UToolTipHandler&) = delete;
    UToolTipHandler& operator=(const UToolTipHandler&) = delete;

    // The process's handler, made when create is set (never once the process shuts down) and
    // released at exit; null otherwise. No reference for the caller.
    static UToolTipHandler* getInstance(bool create);

    // The process-wide tip-id spy mode, off by default; the program sets it once at start-up.
    static bool isSpyMode();
    static void setSpyMode(bool on);
    // In spy mode, stores a non-null name as the view's "ViewName"; nothing otherwise.
    static void setViewName(UView* view, const char16_t* name);
    // Gives the view "NoTipExAutoAssign" = 1: no id is made up for it. Null is ignored.
    static void markNoAutoAssign(UView* view);
    // In spy mode, makes up a tip id for a view that has none: for a control from its
    // controller's answers to "Get Value ID" and "Get Class ID" (the controller's class name
    // when it gives no class), else "category/name" of its command; a view that gets none is
    // marked. True when the view has an id afterwards; false when not in spy mode or marked.
    static bool assignTipId(UView* view);
    // In spy mode, installs the spy key once: Alt+Control+F1 over a window shows the tip id of
    // the view under the pointer (making one up when it has none), with "Copy" putting it on
    // the clipboard, or "No TipEx". The term procedure "TipExSpy" removes it at exit. False
    // when not in spy mode.
    static bool installSpy();
    // Removes the spy key; true when one was installed.
    static bool removeSpy();
    // Switches the spy mode on and installs the spy key when a file named "tipexspy" lies in
    // one of the folders (null entries are skipped); true when it did. The program asks this at
    // start for its own folder and the user settings folder.
    static bool startSpyWhenMarked(const std::vector<const FNPath*>& folders);

    // Reads "tipex.xml" from the folder of the user's interface language inside the folder (the
    // folder named by the language's two-letter code; the first language's when the user's has
    // none). False, with nothing changed, when either folder is missing; false with the table
    // empty and no link base when the file cannot be read, and the same after an alert with
    // the file's path and the parser's message when it does not parse. True when read.
    bool load(const FNPath& folder);
    // "file:///" and the language folder with "/" separators, percent-encoded as UTF-8, and a
    // final "/"; empty until a load succeeds.
    const String& getLinkBase() const { return linkBase_; }

    // Opens the link base followed by the item's link with the desktop's opener; false, opening
    // nothing, for a null item or when the link or the link base is empty.
    bool openLink(const UTipExItem* item) const;

    // Replaces the items by those of a "tipex.xml" text (UTF-8). The parse ends with the first
    // top-level element. False, with the table empty and the parser's message in error, for XML
    // that is not well-formed and for a "tip" that starts inside an open item.
    bool readItems(const void* data, int32_t size, String& error);
    // The item of the id, not retained; null when the table has none.
    UTipExItem* findItem(const ConstString& id) const;
    // The item of the view's tip id: the one the view's "TipExItem" attribute holds, else the
    // table's, which the view then holds (retained). Not retained for the caller; null for a
    // view without an id or whose id the table lacks.
    UTipExItem* findViewItem(UView* view) const;
    int32_t countItems() const { return int32_t(items_.size()); }
    void clearItems() { items_.clear(); }

    // Rewrites the first "[...]" region of a plain tooltip: the first "ALT", "SHIFT" and "CTRL"
    // in it (in that order, any case) become the keyboard's names of those modifiers, then the
    // first "CLICK" becomes the translated "Click[Mouse]" without its "[Mouse]"; when anything
    // was replaced the brackets become "<" and ">". True when the text changed; a text without
    // a bracket pair, or whose region holds none of the words, stays as it is.
    static bool replaceModifierWords(String& text);

    bool isEnabled() const { return enabled_; }
    // On a change: switched off, the tip is cleared and the handler stops listening
    // to the input hooks; switched on, it listens again.
    void setEnabled(bool on);

    // The view whose tip is current (retained), its item and its plain tooltip text (empty
    // with an item); null and empty while there is none.
    UView* getCurrentView() const { return currentView_; }
    UTipExItem* getCurrentItem() const { return currentItem_; }
    const String& getCurrentText() const { return currentText_; }
    // Forgets the current view, item and text.
    void clearTip();
    // A view left its window or goes: every handler whose current view it is hides and clears
    // its tip. Null is ignored.
    static void viewRemoved(const UView* view);
    // Withdraws the plain tooltip, stops the delay and closes the pop-up; with clear the current
    // view, item and text are forgotten too.
    void hideTip(bool clear);

    static constexpr int32_t kDefaultDelay = 500;
    static constexpr int32_t kPopupLifetime = 30000;
    // Milliseconds the pointer rests before an item's pop-up opens; 0 or less opens it at once.
    int32_t getDelay() const { return delay_; }
    void setDelay(int32_t milliseconds) { delay_ = milliseconds; }
    // True while the delay runs for the current item.
    bool isDelayPending() const { return delayTimer_.get() != nullptr; }
    // The open pop-up, not retained for the caller; null while none is shown.
    UPopupWindow* getPopup() const { return popup_.get(); }
    // Opens the pop-up of the current item near the screen point (nothing while one is open):
    // the "TipExView" template of the skin, else the built-in one, as a pop-up window below and
    // right of the point that closes itself after 30 seconds and on Escape or Return. False when
    // there is no current view and item, or the template builds no pop-up window.
    bool openPopup(const UPoint& screenPoint);

protected:
    ~UToolTipHandler() override;

private:
    friend class TipDelayTimer;

    // The delay has passed: the pop-up opens at the pointer.
    void delayElapsed();
    // Whether the screen point lies within 20 pixels of the open pop-up.
    bool isNearPopup(const UPoint& screenPoint) const;
    bool isPopup(const UWindow* window) const;
    bool isLinkOnly() const;
    void stopDelay();
    void closePopup();
    // Forgets the pop-up and detaches its values from the handler.
    void forgetPopup();
    // A press in another window than the pop-up hides the tip but keeps it current.
    bool onMouseDown(UWindow* window, const UPoint& point, uint32_t buttons) override;
    // The pointer moved over a window that is not disabled: within 20 pixels of an open pop-up
    // (not of a link-only item) nothing changes. Otherwise the innermost view under it with a
    // tip id (one may be made up in spy mode) or a plain tooltip becomes current with its item,
    // else with its plain text, modifier words replaced; an empty text counts as no view. The
    // same view, text and item change nothing; anything else hides the tip first, then shows
    // the plain text in the window's tooltip, or opens the pop-up at once when one was open
    // just before, or starts the delay. Over the pop-up itself a link-only tip is hidden.
    bool onMouseTrack(UWindow* window) override;
    // Leaving a window (unless the pointer stays near the pop-up of an item that is not
    // link-only), a window that moves, shows or hides, and the application's deactivation hide
    // and clear the tip; the pop-up's own hiding only forgets the pop-up and the delay.
    void onMouseExit(UWindow* window) override;
    void onWindowMoved(UWindow* window, int32_t x, int32_t y) override;
    void onWindowShown(UWindow* window, bool shown) override;
    void onApplicationActivated(bool active) override;

    bool enabled_ = true;
    IPtr<UView> currentView_;
    String currentText_;
    IPtr<UTipExItem> currentItem_;
    IPtr<UPopupWindow> popup_;
    // The values of the open pop-up; its pop-up window holds it too.
    IPtr<UTipExController> popupController_;
    IPtr<TipDelayTimer> delayTimer_;
    int32_t delay_ = kDefaultDelay;
    // The view whose plain text the window's tooltip shows.
    IPtr<UView> plainTipView_;

    // By id; an id read twice keeps its first item.
    std::unordered_map<std::u16string, IPtr<UTipExItem>> items_;
    String linkBase_;
};

// The values of one tip for its pop-up: "title" and "brief" (string values, when the item has
// them), "link" (tag 100) and "expand" (tag 101). A change of "link" to a value other than 0
// opens the item's link. GUI thread only.
class UTipExController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UTipExController, UValueContainer)

    static constexpr int32_t kLinkTag = 100;
    static constexpr int32_t kExpandTag = 101;

    // Retains the item, not the handler, which detaches the controllers of its pop-ups before
    // it goes. With the item's kAppendCommandKey the title ends with
    // a space and the first key assigned to the view's command, when it has both.
    UTipExController(UToolTipHandler* handler, UTipExItem* item, const UView* view);
    UTipExController(const UTipExController&) = delete;
    UTipExController& operator=(const UTipExController&) = delete;

    // "hasTitle", "hasBrief", "hasLink" and "hasExansionBox"; else the container's answer.
    bool testCondition(const char* name) override;
    void onChanged(CmObject* changedObject, int32_t message) override;
    // From now on a change of "link" opens nothing.
    void detach() { handler_ = nullptr; }

protected:
    ~UTipExController() override = default;

private:
    UToolTipHandler* handler_;
    IPtr<UTipExItem> item_;
    bool hasTitle_ = false;
    bool hasBrief_ = false;
    bool hasLink_ = false;
};

} // namespace vorn
