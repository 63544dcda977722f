// UTipExItem, one entry of the extended tool tips, UToolTipHandler, which keeps the entries read
// from "tipex.xml", makes up tip ids in spy mode and rewrites modifier words in plain tooltip
// texts, and UTipExController, the values a tip's pop-up shows.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/app/inputhookregistry.h"
#include "gui/values/uvaluecontainer.h"
#include "gui/view/uview.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace vorn {

class FNPath;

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
// GUI thread only.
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

    // Reads "tipex.xml" from the folder of the user's interface language inside the folder (the
    // folder named by the language's two-letter code; the first language's when the user's has
    // none). False, with nothing changed, when either folder is missing; false with the table
    // empty and no link base when the file cannot be read, and the same after an alert with
    // the file's path and the parser's message when it does not parse. True when read.
    bool load(const FNPath& folder);
    // "file:///" and the language folder with "/" separators and a final "/"; empty until a
    // load succeeds.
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

protected:
    ~UToolTipHandler() override;

private:
    // The pointer moved over a window that is not disabled: the innermost view under it with a
    // tip id (one may be made up in spy mode) or a plain tooltip becomes current with its item,
    // else with its plain text, modifier words replaced; an empty text counts as no view. The
    // same view, text and item change nothing; anything else clears the tip first.
    bool onMouseTrack(UWindow* window) override;
    // Leaving a window, a window that moves, shows or hides, and the application's deactivation
    // clear the tip.
    void onMouseExit(UWindow* window) override;
    void onWindowMoved(UWindow* window, int32_t x, int32_t y) override;
    void onWindowShown(UWindow* window, bool shown) override;
    void onApplicationActivated(bool active) override;

    bool enabled_ = true;
    IPtr<UView> currentView_;
    String currentText_;
    IPtr<UTipExItem> currentItem_;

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

    // Retains the handler and the item. With the item's kAppendCommandKey the title ends with
    // a space and the first key assigned to the view's command, when it has both.
    UTipExController(UToolTipHandler* handler, UTipExItem* item, const UView* view);
    UTipExController(const UTipExController&) = delete;
    UTipExController& operator=(const UTipExController&) = delete;

    // "hasTitle", "hasBrief", "hasLink" and "hasExansionBox"; else the container's answer.
    bool testCondition(const char* name) override;
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~UTipExController() override = default;

private:
    IPtr<UToolTipHandler> handler_;
    IPtr<UTipExItem> item_;
    bool hasTitle_ = false;
    bool hasBrief_ = false;
    bool hasLink_ = false;
};

} // namespace vorn
