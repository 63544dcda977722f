// UPathListController, the controller of a folder list that the user extends with the folder
// browser and shortens by removing the selected entry; IPathList, the list it edits.
#pragma once

#include "gui/values/uvaluecontainer.h"

#include <cstdint>

namespace vorn {

class FPath;
class UStringListValue;

// A list of paths kept by somebody else (a plug-in host component, for instance). Items are
// path objects (FNPath, reached through their FUnknown); other objects may be in it too.
class IPathList : public FUnknown
{
public:
    virtual int32_t count() = 0;
    // The item at the index, no reference added; null out of range.
    virtual FUnknown* at(int32_t index) = 0;
    // The list keeps its own reference to an added item.
    virtual tresult add(FUnknown* item) = 0;
    virtual tresult remove(FUnknown* item) = 0;

protected:
    ~IPathList() override = default;
};

// Values: "addPath" (tag 0, a button), "removePath" (tag 1, a button) and "pathList" (tag 2,
// one entry per item of the list, in the list's order: the item's path as the user reads it
// (FNFileSystem::getDisplayText), or an empty entry for an item that is no path). GUI thread only.
class UPathListController : public UValueContainer
{
public:
    VORN_DECLARE_TYPE(UPathListController, UValueContainer)

    static constexpr int32_t kAddPathTag = 0;
    static constexpr int32_t kRemovePathTag = 1;
    static constexpr int32_t kPathListTag = 2;

    // No list yet.
    UPathListController();
    // Copies of the values; the same list, with a reference of its own.
    UPathListController(const UPathListController& other);
    UPathListController& operator=(const UPathListController&) = delete;
    CmObject* clone() const override { return new UPathListController(*this); }

    // Keeps the list with a reference (null allowed) and rebuilds "pathList" from it with one
    // change report; nothing for the list already held.
    void setPathList(IPathList* list);
    IPathList* getPathList() const { return list_; }
    // True when an item of the list is a path equal to this one.
    bool containsPath(const FPath& path) const;

    // "addPath" (non-zero): a folder chosen in the folder browser that is not listed yet joins
    // the list and "pathList". "removePath" (non-zero): the entry selected in "pathList" goes,
    // and the item at its index leaves the list. A derived controller hands the tags it does not
    // handle itself here.
    void onChanged(CmObject* changedObject, int32_t message) override;

protected:
    ~UPathListController() override;

    UStringListValue* getPathListValue() const { return entries_; }

private:
    void addFolder();
    void removeSelected();

    IPathList* list_ = nullptr;
    UStringListValue* entries_ = nullptr;
};

} // namespace vorn
