// FSkinPack, one installed skin with its header texts and preview, and FSkinManager, which finds
// the installed packs in the skin folder, checks that they belong to this application and keeps
// the current one.
#pragma once

#include "base/fstring.h"
#include "collect/cmarray.h"

#include <cstdint>

namespace vorn {

class FMessage;
class FNPath;
class FPath;
class UBitmap;
class UIDescription;
class UMenu;
class UStringListValue;

// A skin pack: the path of its description (for a folder pack the "skin.xml" inside it) and the
// texts of its header. GUI thread only.
class FSkinPack : public CmObject
{
public:
    VORN_DECLARE_TYPE(FSkinPack, CmObject)

    // Keeps a copy of the path.
    explicit FSkinPack(const FNPath& path);
    FSkinPack(const FSkinPack& other);
    CmObject* clone() const override { return new FSkinPack(*this); }
    // Packs are equal when their paths are.
    bool isEqual(const CmObject* other) const override;

    FNPath* getPath() const { return path_; }
    const String& getSkinName() const { return skinName_; }
    const String& getAuthor() const { return author_; }
    const String& getContact() const { return contact_; }
    const String& getComment() const { return comment_; }
    // The preview bitmap, not retained for the caller; null when the description has none.
    UBitmap* getPreview() const { return preview_; }
    // The skin name, " - ", and the file name of the path.
    void getDisplayName(String& out) const;

    // The "Skin-Name", "Author", "Contact" and "Comment" infos of the description (an absent one
    // leaves its text) and its "Preview-Bitmap" (a reference taken).
    void copyHeaderInfo(UIDescription& description);

protected:
    ~FSkinPack() override;

private:
    FNPath* path_ = nullptr;
    String skinName_;
    String author_;
    String contact_;
    String comment_;
    UBitmap* preview_ = nullptr;
};

// The installed skin packs. The application makes one at start, scans the skin folder and loads
// the last, the default or the first pack. GUI thread only.
class FSkinManager : public CmObject
{
public:
    VORN_DECLARE_TYPE(FSkinManager, CmObject)

    FSkinManager();
    FSkinManager(const FSkinManager& other);
    CmObject* clone() const override { return new FSkinManager(*this); }

    // Installs the valid packs of the skin folder: "Skins" in the program folder, else "skins"
    // in its parent, grandparent or great-grandparent folder. The default path becomes the last
    // pack whose base name equals defaultName (else it holds only that name). Answers the number
    // of installed packs, 0 when no skin folder was found.
    int32_t scanSkins(const ConstString& defaultName);
    // scanSkins, starting from the folder given in place of the program folder.
    int32_t scanSkinsFrom(const FNPath& programFolder, const ConstString& defaultName);

    // True for an XML file, a resource archive, or a folder holding "skin.xml".
    static bool isSkinPack(FPath& path);
    // Reads the pack's header into the pack; true when the description parses and its
    // "Application" info, when it has one, names this application (in any letter case). With
    // showErrors the reason of a refusal is shown in an alert.
    static bool readPackInfo(FSkinPack& pack, bool showErrors);
    // readPackInfo on a pack made for the path and then dropped.
    bool checkSkinFile(const FNPath& path, bool showErrors) const;
    bool containsSkin(const FPath& path) const;
    // Makes the installed pack of the path current (installing one when there is none) and
    // refreshes its texts from the loaded description. False only when no pack can be made.
    bool setCurrentSkin(const FNPath& path, UIDescription& description);
    // Installs the pack of the path when it is valid; true when it is installed now.
    bool addSkin(const FNPath& path);

    int32_t countPacks() const { return packs_.count(); }
    // Null outside 0 to countPacks() - 1; not retained for the caller.
    FSkinPack* getPackAt(int32_t index) const;
    // The current pack (one of the installed ones), null until a skin was loaded.
    FSkinPack* getCurrent() const { return current_; }
    const FNPath& getDefaultPath() const { return *defaultPath_; }

    // A new list value (the caller's) of the packs' display names in list order, its value the
    // index of the current pack when there is one.
    UStringListValue* createSkinList() const;
    // A new one-column menu (the caller's) titled "Skins": one item per pack tagged with its
    // index and targeted at target (not owned), the current pack's item checked.
    UMenu* createSkinMenu(CmObject* target) const;
    // "MenuSelect" posts "loadSkin" with a copy of the chosen pack's path to the manager itself,
    // so that the menu closes before the skin is rebuilt; a tag without a pack does nothing.
    // Both answer 1. "loadSkin" asks the application to load its "path" with errors shown and
    // answers 0, as does any other message.
    int64_t notify(FMessage* message) override;

protected:
    // Cancels its posted "loadSkin" messages, which do not keep the manager alive.
    ~FSkinManager() override;

private:
    int32_t indexOf(const FPath& path) const;

    CmArray packs_;
    FSkinPack* current_ = nullptr;
    FNPath* defaultPath_ = nullptr;
};

} // namespace vorn
