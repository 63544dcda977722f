// UIDescription, a parsed skin description: its element tree under a "skin" root, where it was
// read from, the lookups of templates, bitmaps, collections, colours and definitions by name, and
// the steps that load, merge and write a description.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/skin/uiwizard.h"
#include "storage/fpath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FFileSystem;
class FSkinNode;
class FTagNode;
class FXmlWriter;
class IPlatformRegion;
class MsRegion;
class UBitmap;
class UBitmapCollection;
class UBitmapFont;
class UColor;
class UCursor;
class UProgressHook;
class UPropertyCollection;
class UScheme;

// Every lookup compares names exactly (case-sensitive) and answers null or false when nothing
// matches; objects it makes on first use stay on their element and are not retained for the
// caller. GUI thread only.
class UIDescription : public CmObject, public ISkinResources
{
public:
    VORN_DECLARE_CMCLASS(UIDescription, CmObject)

    // Descriptions nest their includes at most this deep.
    static constexpr int32_t kMaxNesting = 3;

    // An empty description: a root without sections, no file system, an empty path.
    UIDescription();
    UIDescription(const UIDescription&) = delete;
    UIDescription& operator=(const UIDescription&) = delete;

    // Reads the description file at path of the file system (one reference for the caller),
    // records both, and with the includes option on merges every included description found
    // beside it (resolved against the file's folder, each read the same way). Templates are
    // resolved on the outermost level. Null when level is kMaxNesting or more, the file cannot
    // be opened or parsed, or an include fails.
    static UIDescription* load(FFileSystem* fileSystem, const FPath& path, int32_t level = 0);
    // Why a load failed: the parser's message and "Line %d" of the file that failed (an
    // included one when that failed), or the message that the file could not be opened.
    struct LoadFailure
    {
        String error;
        String line;
        String file;
    };
    // load, telling why it failed (failure may be null). The scheme sections read go into the
    // default scheme; at level 0 it is reset once the file has opened and before it is parsed
    // when resetScheme is set, and a load that fails leaves it as it was either way.
    static UIDescription* load(FFileSystem* fileSystem, const FPath& path, int32_t level, LoadFailure* failure,
                               bool resetScheme = false);
    // The outermost load refuses a description that USkinValidator finds faulty (failure then
    // names the fault, the file and the line).

    // The file that elements of source index file were read from (FTagNode::getSourceFile): 0
    // is the description's own path, higher indexes the descriptions merged into it in order.
    // Empty for an index out of range.
    String getSourceFile(int32_t file) const;

    // An element the parser dropped because its tag makes no element: the tag, the source
    // index of its file and its line.
    struct UnknownElement
    {
        std::string tag;
        int32_t file = 0;
        int32_t line = 0;
    };
    // Records a dropped element of the description's own file (file index 0).
    void noteUnknownElement(const char* tag, int32_t line);
    const std::vector<UnknownElement>& getUnknownElements() const { return unknownElements_; }

    // Keeps a reference to the file system (null allowed), releasing the old one, and copies the
    // path (empty when null).
    void setFileSystem(FFileSystem* fileSystem, const FPath* path);
    // Not retained for the caller; null when none was set.
    FFileSystem* getFileSystem() const { return fileSystem_; }
    const FPath& getPath() const { return path_; }

    // The root, owned by the description.
    FSkinNode* getRoot() const { return root_; }
    // The root's section of that kind (header 3, resources 6, scheme 22, scripts 28, definitions
    // 30, templates 34), made empty and added when the tree has none. Null only for a code that
    // is no section or when the element cannot be made.
    FTagNode* getRootSection(int32_t kind);

    // The templates section's element of that name (by name order with sorted lookup on),
    // answered only when it is a "template".
    FTagNode* findTemplate(const char* name);
    // The bitmap-kind resource of that name.
    FTagNode* findResource(const char* name);
    // The resource bitmap of that name, made when missing; create is heeded only by a "section".
    // Null for a null or empty name, no such resource, or a bitmap that cannot be made.
    UBitmap* getBitmap(const char* name, bool create = true);
    // The collection of a "bitmapcollection", built on first use from the bitmaps of its bitmap
    // children that can be made; null when none can (the next call tries again).
    UBitmapCollection* getBitmapCollection(const char* name);
    // The font of the first "bitmapfont" of that name, made on first use over the bitmap its
    // "bitmap" names (with its character widths and, when it gives one, its fallback font) and
    // kept by the element: not retained for the caller. Null when there is no such element or
    // its bitmap is missing (the next call tries again).
    UBitmapFont* getBitmapFont(const char* name);
    // The "view" element built on first use from the "propertycollection" of that name: one
    // "property" (name and value) per property child whose condition is empty or true by the
    // global wizard's condition test, built on the first request that finds one. Owned by the
    // resource (not retained for the caller); null when there is no such resource or no
    // property qualifies (the next request looks again).
    UPropertyCollection* getPropertyCollection(const char* name);
    // The "shape" resource of that name.
    FTagNode* findShape(const char* name);
    // The window shape of the "shape" resource of that name, built on first use and kept by the
    // element (not retained for the caller): one part per "area" child whose bitmap can be cut
    // (maskRegion), at the area's offset and with its attach flags. Null when there is no such
    // resource or it has no children.
    IPlatformRegion* getShape(const char* name);
    // The pixels of the named bitmap resource that differ from its "mask" colour, as a region
    // with a reference for the caller; null when the resource has no mask colour that parses or
    // its bitmap cannot be made.
    MsRegion* maskRegion(const char* bitmapName);
    // Without a resource of that name the named cursor of the cursor cache; with one, the cursor
    // of its file, registered under the name (null when the file gives none). Not retained for
    // the caller.
    UCursor* getCursor(const char* name);
    // Copies the channels of the scheme section's "color" of that name; false, out unchanged,
    // when there is none.
    bool getColor(const char* name, UColor& out);
    // The scheme section's "color" of that name takes the colour; one is appended first when
    // there is none.
    void setColor(const char* name, const UColor& colour);
    // True when the scheme section was found or made already and has children (it is not looked
    // for).
    bool hasSchemeItems() const;
    // The value of the first "define" of that name; false, out unchanged, when there is none.
    bool getInteger(const char* name, int32_t& out);
    FTagNode* findScript(const char* name);
    FTagNode* findInfo(const char* name);
    // The header "info" value of that name, else the path of the header bitmap of that name;
    // false, out unchanged, when neither exists.
    bool getInfo(const char* name, String& out);
    // Sets the value of the header "info" of that name; without one, appends a new one when
    // create is set. False when nothing was set.
    bool setInfo(const char* name, const ConstString& value, bool create);
    // The bitmap of the header's "Preview-Bitmap", made when missing; null when none.
    UBitmap* getPreviewBitmap();
    // The first bitmap resource holding exactly this bitmap forgets it without releasing it:
    // the caller takes that reference over. False when none holds it.
    bool detachBitmap(UBitmap* bitmap);

    // Resolves every "template" of the templates section in order.
    void resolveTemplates();
    // Appends the file of every header "include" with a file whose condition is empty or true by
    // the global wizard's condition test; answers the list's size.
    int32_t collectIncludes(std::vector<IPtr<FPath>>& list);
    // Appends the file of every header "translations" with a file; answers the list's size.
    int32_t collectTranslationFiles(std::vector<IPtr<FPath>>& list);
    // Hands every translation file of the header to the process translator; files that cannot be
    // read are skipped. Nothing without a file system.
    void loadTranslations();
    // Reads each "preset" resource's file as an attribute document whose root is its data text
    // followed by "Preset", and adds the object under "Preset" to the preset pool's list named by
    // the data text, under the resource's name (modifiable unless its flags say "temporary").
    // Files that cannot be opened or read are skipped; nothing without a file system.
    void loadPresets();
    // Loads the cursor of every "cursor" entry of the scheme section (when that section is
    // there already) and then of the resources, and registers each one loaded under the entry's
    // name, so that UCursor::getNamed answers the skin's cursor. Nothing without a file system.
    void loadCursors();
    // Makes every resource object at once, then lets go of the bitmaps of "temporary" entries
    // and makes the preview bitmap.
    void loadResources();
    // Replaces the scheme section's colours, sizes and fonts by those of the scheme (the default
    // scheme when null), one entry per built-in name.
    void storeScheme(UScheme* scheme);
    // Moves the other description's header, template, resource, scheme, definition and script entries
    // here (templates and resources in name order with sorted lookup on), then releases the
    // other description, taking over the caller's reference. Entries of the same name are all
    // kept; lookups find the first. The other's files and dropped elements come along, so that
    // moved elements still name the file they were read from.
    void merge(UIDescription* other);
    // Writes the description as XML into a new file of the native file system, which replaces
    // the file there only once written whole; false, the previous file kept and no temporary
    // file left, when it cannot be opened, a line cannot be written or the file cannot be put in
    // place.
    bool saveToFile(const FPath& path);
    // Writes the root's sections by the skin-writing mode: above 0 inside a "skin" tag; below 2
    // the templates without their "templates" tag. The hook (may be null) is begun at 0 and
    // ended around it. False when a line could not be written.
    bool writeXml(FXmlWriter& writer, UProgressHook* progress);

    // The process-wide skin-writing mode, 0 at start; the skin editors set it. GUI thread.
    static int32_t getWritingMode();
    static void setWritingMode(int32_t mode);

    // ISkinResources: getBitmap with create, and getBitmapCollection.
    UBitmap* findBitmap(const char* name) override { return getBitmap(name, true); }
    UBitmapCollection* findBitmapCollection(const char* name) override { return getBitmapCollection(name); }

protected:
    // Deletes the tree (and every object kept on its elements) and releases the file system.
    ~UIDescription() override;

private:
    UBitmapCollection* buildCollection(FTagNode* element);
    UBitmapFont* buildBitmapFont(FTagNode* element);

    FSkinNode* root_ = nullptr;
    FFileSystem* fileSystem_ = nullptr;
    FPath path_;
    // The paths of the descriptions merged in, source indexes 1 and up.
    std::vector<String> mergedFiles_;
    std::vector<UnknownElement> unknownElements_;
};

} // namespace vorn
