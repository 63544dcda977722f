// GRecentDocumentPaths, the list of the documents opened or saved most recently, which the
// recent-documents submenus show; shortenInMiddle, which shortens their texts.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "storage/fnpath.h"

#include <vector>

namespace vorn {


// Newest first; the process keeps one list. GUI thread only.
class GRecentDocumentPaths : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(GRecentDocumentPaths, CmObject)

    static constexpr int32_t kMaximum = 100;

    // The process-wide list; never null while the program runs.
    static GRecentDocumentPaths& instance();

    explicit GRecentDocumentPaths(int32_t maximum = kMaximum) : maximum_(maximum) {}
    GRecentDocumentPaths(const GRecentDocumentPaths& other);
    GRecentDocumentPaths& operator=(const GRecentDocumentPaths&) = delete;

    CmObject* clone() const override { return new GRecentDocumentPaths(*this); }

    // Moves an equal entry to the front, else puts a copy there, and keeps at most the
    // maximum; true when the list changed.
    bool add(FPath* path);
    // False when no entry equals the path.
    bool remove(FPath* path);
    int32_t count() const { return int32_t(paths_.size()); }
    // Null out of range; no reference added.
    FNPath* at(int32_t index) const;
    bool contains(FPath* path) const;

    // "MenuSelect" opens the entry at "Tag" through the application when it confirms it (1);
    // "MenuCanSelect" answers 1, or 0 while the application opens no document.
    int64_t notify(FMessage* message) override;

    // The list "Paths", one stored path per entry.
    bool store(FAttributes& attributes) const override;
    // Replaces the list by the stored paths, the first up to the maximum; true.
    bool restore(const FAttributes& attributes) override;

protected:
    ~GRecentDocumentPaths() override = default;

private:
    std::vector<IPtr<FNPath>> paths_;
    int32_t maximum_;
};

// A text longer than n characters becomes its first n / 2 and last n / 2 characters around
// "..."; a shorter one stays.
String shortenInMiddle(const ConstString& text, int32_t n);

} // namespace vorn
