// GRecentDocumentPaths: the recent documents, their stored form and the opening of a chosen one.
#include "graphed/grecentdocuments.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "graphed/gapp.h"
#include "graphed/gdocument.h"
#include "storage/fnpath.h"

namespace vorn {

namespace {

FUnknown* createList() { return static_cast<FObject*>(new GRecentDocumentPaths()); }

} // namespace

MetaClass GRecentDocumentPaths::metaClass("GRecentDocumentPaths", &createList, nullptr, &CmObject::metaClass);

GRecentDocumentPaths& GRecentDocumentPaths::instance()
{
    // Created on the first call and never deleted, so the list stays valid even while other static
    // objects are destroyed at exit.
    static GRecentDocumentPaths* list = new GRecentDocumentPaths();
    return *list;
}

GRecentDocumentPaths::GRecentDocumentPaths(const GRecentDocumentPaths& other) : CmObject(other), maximum_(other.maximum_)
{
    // Every path is cloned, so the two lists share no path object and a change to one leaves the
    // other alone.
    for (const auto& path : other.paths_)
        paths_.push_back(IPtr<FNPath>::adopt(static_cast<FNPath*>(path->clone())));
}

FNPath* GRecentDocumentPaths::at(int32_t index) const
{
    return index >= 0 && index < count() ? paths_[size_t(index)].get() : nullptr;
}

bool GRecentDocumentPaths::contains(FPath* path) const
{
    for (const auto& entry : paths_)
        if (path && isSpeltAlike(*entry, *path))
            return true;
    return false;
}

// Keeps the newest path first, without duplicates, and answers true only when the list changed.
// With A, B, C in the list, adding C gives C, A, B and true; adding A again changes nothing and
// gives false.
bool GRecentDocumentPaths::add(FPath* path)
{
    if (!path || !path->isTypeOf("FNPath"))
        return false;
    for (size_t i = 0; i < paths_.size(); ++i)
        if (isSpeltAlike(*paths_[i], *path)) {
            if (i == 0)
                return false;
            // This reference keeps the entry alive while erase drops the list's own. The stored
            // object moves to the front, so the entry keeps its earlier spelling.
            IPtr<FNPath> entry = paths_[i];
            paths_.erase(paths_.begin() + std::ptrdiff_t(i));
            paths_.insert(paths_.begin(), entry);
            return true;
        }
    // The list holds its own clone, independent of the caller's path. Trimming from the back then
    // drops the oldest entries.
    paths_.insert(paths_.begin(), IPtr<FNPath>::adopt(static_cast<FNPath*>(path->clone())));
    while (count() > maximum_)
        paths_.pop_back();
    return true;
}

bool GRecentDocumentPaths::remove(FPath* path)
{
    for (size_t i = 0; i < paths_.size(); ++i)
        if (path && isSpeltAlike(*paths_[i], *path)) {
            paths_.erase(paths_.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

int64_t GRecentDocumentPaths::notify(FMessage* message)
{
    if (!message)
        return 0;
    // Unavailable while the application opens no document: choosing one could only be refused.
    if (message->isId("MenuCanSelect")) {
        const GApplication* application = GApplication::get();
        // Without an application the answer is 1 as well.
        return !application || application->canOpenDocuments() ? 1 : 0;
    }
    if (!message->isId("MenuSelect"))
        return 0;
    // A tag outside the list gives null here; the message still counts as handled and nothing
    // opens.
    FNPath* entry = at(int32_t(message->getInt("Tag")));
    GApplication* application = GApplication::get();
    if (entry && application) {
        // The copy keeps the path valid if the list changes during the confirmation or the
        // loading.
        IPtr<FNPath> copy = IPtr<FNPath>::adopt(static_cast<FNPath*>(entry->clone()));
        if (application->confirmRecentDocument(copy))
            IPtr<GDocument>::adopt(application->loadDocument(copy, false));
    }
    return 1;
}

bool GRecentDocumentPaths::store(FAttributes& attributes) const
{
    // Written front to back under one name, so restore gets the newest first by reading in the
    // same order.
    for (const auto& path : paths_)
        attributes.addStoredObject(ConstString("Paths"), *path, true);
    return true;
}

bool GRecentDocumentPaths::restore(const FAttributes& source)
{
    auto& attributes = const_cast<FAttributes&>(source);
    paths_.clear();
    // Reading advances positions kept in the attributes, hence the const_cast; the reset makes
    // reading start at the first path.
    attributes.resetReadPositions();
    // A hand-edited or damaged file may list more paths than the list keeps: the newest stay.
    while (count() < maximum_) {
        IPtr<FNPath> path = IPtr<FNPath>::adopt(new FNPath());
        if (!attributes.restoreNextObject(ConstString("Paths"), *path))
            break;
        paths_.push_back(path);
    }
    return true;
}

// The limit n counts the kept text without the dots, so a shortened result can have n + 3 units.
// With n = 10, the 26 letters a to z become "abcde...vwxyz", 13 units; an odd n = 9 keeps 4 at
// each end.
String shortenInMiddle(const ConstString& text, int32_t n)
{
    String whole(text);
    if (whole.length() <= n)
        return whole;
    // Neither cut falls inside a character (a surrogate pair, a letter and its marks): that
    // character is left out.
    const int32_t half = n / 2;
    const char16_t* units = whole.text16();
    const size_t length = size_t(whole.length());
    const int32_t headLength = int32_t(characterBound16(units, length, size_t(half)));
    const int32_t tailStart = int32_t(characterBound16(units, length, length - size_t(half), true));
    String head;
    String tail;
    whole.extract(head, 0, headLength);
    whole.extract(tail, tailStart, whole.length() - tailStart);
    head.append8("...");
    head.append(tail);
    return head;
}

} // namespace vorn
