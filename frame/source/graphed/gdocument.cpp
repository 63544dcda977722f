// GDocument: the document's path, flag and window hooks, and its place in the application's
// list.
#include "graphed/gdocument.h"

#include "base/classfactory.h"
#include "graphed/gapp.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "storage/fnpath.h"
#include "storage/fpath.h"

namespace vorn {

namespace {

// Ties a document to its path object and to the application's document list, and finds the window
// that shows it. A newly built document joins the list and leaves it on destruction, while each
// copy holds its own counted reference to the shared path.
FUnknown* createDocument() { return static_cast<FObject*>(new GDocument()); }

} // namespace

MetaClass GDocument::metaClass("GDocument", &createDocument, nullptr, &CmObject::metaClass);

GDocument::GDocument()
{
    if (GApplication* application = GApplication::get()) {
        application->addDocument(this);
        listed_ = true;
    }
}

// listed_ is not copied, so destroying a copy leaves the application's list alone.
GDocument::GDocument(const GDocument& other)
    : CmObject(other), title_(other.title_), modified_(other.modified_), path_(other.path_)
{
    if (path_)
        path_->addRef();
}

GDocument::~GDocument()
{
    if (listed_)
        if (GApplication* application = GApplication::get())
            application->removeDocument(this);
    if (path_)
        path_->release();
}

void GDocument::setPath(FPath* path)
{
    if (path == path_)
        return;
    // The new reference is taken before the old one is dropped, so a path kept alive only through
    // the old one survives the swap.
    if (path)
        path->addRef();
    if (path_)
        path_->release();
    path_ = path;
}

void GDocument::getDefaultPath(FPath& out) const
{
    if (path_) {
        out.assign(*path_);
        return;
    }
    if (out.isTypeOf("FNPath"))
        static_cast<FNPath&>(out).loadDefaultPath("Project Path");
}

bool GDocument::closeWindow()
{
    UDesktop* desktop = UDesktop::peek();
    UWindow* window = desktop ? desktop->findWindowByModel("UWindow", this) : nullptr;
    if (!window)
        return false;
    // Keeps the window object alive until cancel has returned.
    IPtr<UWindow> held(window);
    window->cancel();
    return true;
}

} // namespace vorn
