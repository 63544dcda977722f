// CustomPart, CustomPartCollection and CustomPartTemplates: a list of parts the user composes
// from a fixed set of templates; UCustomPartController and UCustomPartItemController, which
// turn the user's add, remove and replace edits into changes of the list and build its views.
#pragma once

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "collect/cmlinkedlist.h"
#include "gui/values/uvaluecontainer.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace vorn {

class UBitmap;
class UCustomPartListView;
class UMenuValue;
class UView;

// One part: the identifier of the template it was made from and that template's name then.
class CustomPart : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CustomPart, CmObject)

    explicit CustomPart(int32_t identifier = 0, const ConstString& name = ConstString(""));
    CustomPart(const CustomPart& other) : CmObject(other), identifier_(other.identifier_), name_(other.name_) {}
    CmObject* clone() const override { return new CustomPart(*this); }

    // "identifier" and "name".
    bool store(FAttributes& attributes) const override;
    // False, the part unchanged, without an "identifier".
    bool restore(const FAttributes& attributes) override;

    int32_t getIdentifier() const { return identifier_; }
    const String& getName() const { return name_; }

protected:
    ~CustomPart() override = default;

private:
    int32_t identifier_;
    String name_;
};

// The parts in display order; the collection holds a reference to each. Every change is
// announced to the dependents as a deferred message 1, once per burst of changes. GUI thread only.
class CustomPartCollection : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(CustomPartCollection, CmObject)

    CustomPartCollection();
    // Copies of the parts.
    CustomPartCollection(const CustomPartCollection& other);
    CustomPartCollection& operator=(const CustomPartCollection&) = delete;
    CmObject* clone() const override { return new CustomPartCollection(*this); }

    // Adds a reference; -1 (or an index past the end) appends. False for null.
    virtual bool insertPart(CustomPart* part, int32_t index);
    // Releases the collection's reference; false when the part is not in it.
    virtual bool removePart(CustomPart* part);
    // False when the part is not in it; the index is clamped into the list. A part already at
    // the index stays, unannounced.
    virtual bool movePart(CustomPart* part, int32_t index);

    // "numParts", then one "parts" object per part.
    bool store(FAttributes& attributes) const override;
    // Empties the list and reads back at most "numParts" parts, skipping entries that are no
    // part; false without "numParts".
    bool restore(const FAttributes& attributes) override;

    int32_t countParts() const { return parts_.count(); }
    // Null out of range; not retained.
    CustomPart* partAt(int32_t index) const;
    int32_t indexOfPart(const CustomPart* part) const { return parts_.indexOfObject(part); }

protected:
    ~CustomPartCollection() override = default;

private:
    CmLinkedList parts_;
};

// A template record: two are equal when their identifiers are.
struct CustomPartTemplate
{
    int32_t identifier = 0;
    String name;
    bool operator==(const CustomPartTemplate& other) const { return identifier == other.identifier; }
};

// {6EF96453-BBA4-4E40-9E11-0AB4F2A9A005}. A list of part templates.
class ICustomPartTemplates : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t countTemplates() = 0;
    // A new part (the caller's reference) from the template at the index; null beyond the end.
    virtual CustomPart* createPart(int32_t index) = 0;
    // The same for the template with that identifier; null when there is none.
    virtual CustomPart* createPartWithIdentifier(int32_t identifier) = 0;
    // 0 beyond the end.
    virtual int32_t getIdentifier(int32_t index) = 0;
    // -1 when no template has it.
    virtual int32_t indexOfIdentifier(int32_t identifier) = 0;
    virtual bool getFlag() = 0;
    // The drag image of a part: a new bitmap (the caller's reference) of its translated name in a
    // 12-point font, 4 pixels of margin around the text. Null for a null part or when no bitmap
    // can be made.
    virtual UBitmap* renderName(CustomPart* part) = 0;
};

// The templates in the order of entry. GUI thread only.
class CustomPartTemplates : public CmObject, public ICustomPartTemplates
{
public:
    VORN_DECLARE_TYPE(CustomPartTemplates, CmObject)

    explicit CustomPartTemplates(bool flag = false) : flag_(flag) {}

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Appends unless a template with that identifier is there already.
    void addTemplate(const ConstString& name, int32_t identifier);
    // The template's name at the index; empty beyond the end.
    String getTemplateName(int32_t index) const;

    int32_t countTemplates() override { return int32_t(templates_.size()); }
    CustomPart* createPart(int32_t index) override;
    CustomPart* createPartWithIdentifier(int32_t identifier) override;
    int32_t getIdentifier(int32_t index) override;
    int32_t indexOfIdentifier(int32_t identifier) override;
    bool getFlag() override { return flag_; }
    UBitmap* renderName(CustomPart* part) override;

protected:
    ~CustomPartTemplates() override = default;

private:
    std::vector<CustomPartTemplate> templates_;
    bool flag_;
};

class UCustomPartItemController;

// Binds a collection to the part views of the skin. In mode 0 (the editable row) it owns the
// value "addPart" (tag 0) and one item controller per part; removals that would leave fewer than
// the minimum number of parts are refused. It is the view factory of the skin class
// "CustomPartCollection": the row of part views in mode 0, the template palette in mode 1. The
// views refer to the controller without a reference: its user keeps it alive while they exist.
// GUI thread only.
class UCustomPartController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UCustomPartController, UValueContainer)

    enum Mode : int32_t
    {
        kPartRow = 0,
        kTemplatePalette = 1,
    };
    static constexpr int32_t kAddPartTag = 0;

    // Retains both and depends on the collection; builds the item controllers at once.
    // "addPart" is enabled while there are fewer parts than the maximum, the "remove" values
    // while there are more than the minimum.
    UCustomPartController(CustomPartCollection* collection, ICustomPartTemplates* templates, int32_t mode,
                          int32_t minimumParts, int32_t maximumParts = INT32_MAX);
    UCustomPartController(const UCustomPartController&) = delete;
    UCustomPartController& operator=(const UCustomPartController&) = delete;

    // "addPart" appends a part of the first template no part uses; a change of the collection
    // rebuilds the parts in mode 0.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // For the element of the class "CustomPartCollection" (a control element's "class", else a
    // view element's name): in mode 0 a UCustomPartListView over the element's rectangle, attached
    // on all four sides, with the part views built at once from the skin template the element's
    // "PartTemplate" names, "PartMargin" pixels apart (default: the scheme's margin); in mode 1 a
    // UCustomPartPalette. The caller's reference; null for any other element.
    UView* createView(FTagNode* element, UIDescription* description) override;

    // Makes the item controllers anew and, once the list view exists, its part views: equal
    // slots across the view's width, each part's menu without the templates other parts use,
    // "remove" disabled at the minimum, "addPart" enabled below the maximum. A part view that the
    // skin cannot build ends the rebuild there.
    void rebuildParts();

    // Removes the part while more than the minimum remain; false otherwise.
    bool removePart(CustomPart* part);
    // Inserts a part of the template with the identifier in place of the part, then removes the
    // old one under the same rule; false when no template has the identifier.
    bool replacePart(CustomPart* part, int32_t identifier);

    CustomPartCollection* getCollection() const { return collection_; }
    ICustomPartTemplates* getTemplates() const { return templates_; }
    int32_t getMode() const { return mode_; }
    int32_t getMinimumParts() const { return minimumParts_; }
    // The row built by createView while it exists; null otherwise. Not retained.
    UCustomPartListView* getListView() const { return listView_; }
    int32_t countItemControllers() const { return int32_t(items_.size()); }
    // Null out of range; not retained.
    UCustomPartItemController* getItemController(int32_t index) const;

protected:
    ~UCustomPartController() override;

private:
    // The menu of the translated template names, tagged with their identifiers, at the part's
    // identifier.
    UMenuValue* createListValue(const CustomPart* part) const;
    void appendNextPart();

    CustomPartCollection* collection_;
    ICustomPartTemplates* templates_;
    int32_t mode_;
    int32_t minimumParts_;
    int32_t maximumParts_;
    int32_t margin_ = -1;
    String partTemplate_;
    UCustomPartListView* listView_ = nullptr;
    std::vector<IPtr<UCustomPartItemController>> items_;
};

// The controller of one part view: "remove" (tag 0) and "list" (tag 1, the template menu). The
// owner and the part outlive it. GUI thread only.
class UCustomPartItemController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UCustomPartItemController, UValueContainer)

    static constexpr int32_t kRemoveTag = 0;
    static constexpr int32_t kListTag = 1;

    // Takes over the caller's reference to the list value.
    UCustomPartItemController(UCustomPartController* owner, CustomPart* part, UValue* list);
    UCustomPartItemController(const UCustomPartItemController&) = delete;
    UCustomPartItemController& operator=(const UCustomPartItemController&) = delete;

    // "remove" removes the part; "list" replaces it by a part of the chosen template.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Remembers the view built for "remove"; every view is given back unchanged.
    void viewCreated(UView* view, FTagNode* element) override;

    CustomPart* getPart() const { return part_; }
    UView* getRemoveView() const { return removeView_; }

protected:
    ~UCustomPartItemController() override = default;

private:
    UCustomPartController* owner_;
    CustomPart* part_;
    UView* removeView_ = nullptr;
};

} // namespace vorn
