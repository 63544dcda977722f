// UFileSelector, the one object through which the program asks the user for files or a folder,
// and IFileSelectorListener, what the file and folder dialogs report while they are open.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "collect/cmarray.h"

#include <cstdint>

namespace vorn {

class CmContainer;
class FFileType;
class FNPath;
class UView;
class UWindow;

// Told by the file dialog of what the user does in it. GUI thread only.
class IFileSelectorListener
{
public:
    // The path stays the caller's; a listener that keeps it adds its own reference.
    virtual void newSelectedPath(FNPath* path) = 0;
    virtual void newSelectedFolder(FNPath* path) = 0;
    virtual void newFileType(const FFileType& type) = 0;
    // Once when the file dialog closes; the folder dialog does not call it.
    virtual void selectorClosed(bool ok) = 0;

protected:
    ~IFileSelectorListener() = default;
};

// Made for one request, filled in, run once and destroyed with its results. The start path,
// accessory view, owner window and listener are not owned. GUI thread only.
class UFileSelector : public CmObject, public IFileSelectorListener
{
public:
    VORN_DECLARE_CMCLASS(UFileSelector, CmObject)

    enum Mode : int32_t
    {
        kOpenFile = 0,
        kOpenFiles = 1,
        kSaveFile = 2,
        kSelectFolder = 3,
    };

    enum Flags : int32_t
    {
        // Set by path fields of that style; nothing here reads it.
        kPathFieldFlag = 0x2,
        kResolveShortcuts = 0x4,
        // Folder mode: the folder browser shows file-system folders only.
        kFolderFilter = 0x8,
        // Folder mode: no button that makes a new folder.
        kNoNewFolder = 0x10,
    };

    // The section of the user defaults that keeps the start folder per extension.
    static constexpr const char* kDefaultPathsSection = "Default Paths";

    // No file types.
    UFileSelector(int32_t mode, const ConstString& title, FNPath* startPath);
    // Keeps a copy of the type.
    UFileSelector(int32_t mode, const ConstString& title, const FFileType& type, FNPath* startPath);
    // References the container's file types without taking references: the container must
    // outlive the selector. The index is kept unchecked (-1: the entry after the types).
    UFileSelector(int32_t mode, const ConstString& title, const CmContainer& types, int32_t selectedType,
                  FNPath* startPath);
    // Copies every field; the results are copied, owned types copied and referenced ones
    // referenced again.
    UFileSelector(const UFileSelector& other);
    UFileSelector& operator=(const UFileSelector&) = delete;

    CmObject* clone() const override { return new UFileSelector(*this); }

    // Runs the file dialog (the folder dialog in folder mode) and blocks until it closes, with
    // the controller's suspend flag cleared meanwhile; then the owner window (else the desktop's
    // main window) gets the activation back. Answers the number of chosen paths, 0 when the
    // user cancelled.
    int32_t run();

    // The result at the index when it is an FNPath, else null; no reference added.
    FNPath* getResult(int32_t index) const;
    int32_t countResults() const { return results_.count(); }
    // Appends the path; the selector takes over the caller's reference. Null does nothing.
    void addResult(FNPath* path);
    // Inserts the path into the results in path order; takes over the reference.
    void addResultPath(FNPath* path);

    // The file type at the index when it is an FFileType, else null; no reference added.
    FFileType* getFileType(int32_t index) const;
    int32_t countFileTypes() const { return fileTypes_.count(); }
    // Stores the index when it lies from -1 (none of the types) to below countFileTypes; false
    // (unchanged) otherwise.
    bool setSelectedFileType(int32_t index);
    bool selectFileType(int32_t index) { return setSelectedFileType(index); }
    int32_t getSelectedType() const { return selectedType_; }
    // Stores the index as it is, -1 included (the dialog's entries after the types).
    void setSelectedTypeIndex(int32_t index) { selectedType_ = index; }

    int32_t getMode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    const FString& getTitle() const { return title_; }
    void setTitle(const ConstString& title) { title_.assign(title); }
    FNPath* getStartPath() const { return startPath_; }
    void setStartPath(FNPath* path) { startPath_ = path; }
    UView* getAccessoryView() const { return accessoryView_; }
    void setAccessoryView(UView* view) { accessoryView_ = view; }
    UWindow* getOwnerWindow() const { return ownerWindow_; }
    void setOwnerWindow(UWindow* window) { ownerWindow_ = window; }
    // The receiver of the dialog's reports: the listener set, else the selector itself.
    IFileSelectorListener* getListener() { return listener_ ? listener_ : this; }
    void setListener(IFileSelectorListener* listener) { listener_ = listener; }
    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t flags) { flags_ = flags; }

    // Each report goes to the accessory view's notify as a "FileSelector" message at once;
    // without an accessory view nothing is sent.
    void newSelectedPath(FNPath* path) override;
    void newSelectedFolder(FNPath* path) override;
    void newFileType(const FFileType& type) override;
    void selectorClosed(bool ok) override;

    // The folder the last successful load from "Default Paths" gave; made on first use and kept
    // until exit.
    static FNPath& defaultFolderPath();

protected:
    ~UFileSelector() override = default;

private:
    // Sends a "FileSelector" message of the type, with an optional named object (not owned by
    // the message), to the accessory view.
    void notifyAccessory(const char* type, const char* name, CmObject* object);

    int32_t mode_;
    FString title_;
    CmArray fileTypes_;
    int32_t selectedType_ = 0;
    FNPath* startPath_;
    UView* accessoryView_ = nullptr;
    UWindow* ownerWindow_ = nullptr;
    IFileSelectorListener* listener_ = nullptr;
    int32_t flags_ = kResolveShortcuts;
    CmArray results_;
};

} // namespace vorn
