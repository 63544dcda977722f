// GDocument, the base of the framework's documents: title, file path, modified flag and the
// hooks of its main window.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

namespace vorn {

class FPath;
class UWindow;

// Subclasses store their content through the catalogued-object operations; the application
// writes the whole document as the root object of a binary object archive. GUI thread only.
class GDocument : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GDocument, CmObject)

    // Joins the application's document list when an application exists.
    GDocument();
    // The title, the modified flag and a reference of its own to the same path; not listed.
    GDocument(const GDocument& other);
    GDocument& operator=(const GDocument&) = delete;

    CmObject* clone() const override { return new GDocument(*this); }

    virtual void setTitle(const ConstString& title) { title_ = title; }
    virtual const FString& getTitle() const { return title_; }
    // Holds one reference to the path; null clears it.
    virtual void setPath(FPath* path);
    virtual FPath* getPath() const { return path_; }
    // Copies the document's path into out; without one, the folder remembered under "Project
    // Path" (out unchanged when none was remembered).
    virtual void getDefaultPath(FPath& out) const;
    virtual void setModified() { modified_ = true; }
    virtual bool isModified() const { return modified_; }
    virtual void clearModified() { modified_ = false; }
    // Cancels the open window whose model is the document; false without one.
    virtual bool closeWindow();
    virtual bool activate() { return true; }
    virtual bool deactivate() { return true; }
    // Whether a document just read may be opened.
    virtual bool hasContent() { return true; }
    // Opens and answers the main window; none here.
    virtual UWindow* openMainWindow(int32_t mode) { return nullptr; }
    // Fills the text with the name of the application that wrote the document's file; false
    // when it is not known.
    virtual bool getSavedByVersion(String& application) const { return false; }
    // Whether "Save" and "Save New Version" are offered: here when the document is modified.
    virtual bool canSave() const { return isModified(); }

    bool isListed() const { return listed_; }

protected:
    // Leaves the application's document list; releases the path.
    ~GDocument() override;

private:
    FString title_;
    bool modified_ = false;
    FPath* path_ = nullptr;
    bool listed_ = false;
};

} // namespace vorn
