// UOnlineHelp: the help map that turns the help locators of the user interface into pages of
// the help, showing them, and the PDF manuals with their list and menu; UDocumentationEntry, one
// manual of the list.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "storage/fnpath.h"

#include <map>
#include <string>
#include <vector>

namespace vorn {

class FFileType;
class IController;
class UMenu;

// One manual of the documentation list: its title and its PDF file.
class UDocumentationEntry : public CmObject
{
public:
    VORN_DECLARE_TYPE(UDocumentationEntry, CmObject)

    UDocumentationEntry(const String& title, const String& nativePath) : title_(title), path_(nativePath) {}

    const String& getTitle() const { return title_; }
    // The PDF file as native text.
    const String& getPath() const { return path_; }

private:
    String title_;
    String path_;
};

// The help of a declared help file N is the folder N beside "help map.txt", holding the HTML
// pages of its topics; its table of contents and its index are the page "index.html" (the index
// at the anchor "index"). Pages open in the user's web browser through the desktop's opener.
// One instance per process; GUI thread only.
class UOnlineHelp : public CmObject
{
public:
    VORN_DECLARE_TYPE(UOnlineHelp, CmObject)

    // The longest line of the help map; longer lines are skipped whole.
    static constexpr size_t kMaxLine = 255;

    // The help object, made by the first load; null before. No reference added.
    static UOnlineHelp* getInstance();
    // Releases the help object; the shut-down procedure "UOnlineHelp" runs it at the end.
    static void releaseInstance();
    // "PDF File" (Mac type "PDF ", extension "pdf"): the manuals' type.
    static const FFileType& pdfFileType();

    // Reads "help map.txt" of the folder "Help" in the program folder.
    static bool loadHelpMap();
    // The user's interface language other than "us" takes a help file N in its own version
    // "N_<code>" where the help folder holds one.
    // Reads "help map.txt" of the folder: lines starting "//" are comments, "<name>" declares a
    // help file, "key: value" maps a locator to a topic (prefixed "[n]" with the index of the
    // last declared file; the first line of a key wins). False when the file cannot be read or
    // a value holds a second colon, which ends the reading (the lines before it stay). The
    // help object is made also when the file is missing.
    static bool loadHelpMap(const FNPath& folder);

    // Shows the page of a locator. With Shift, Alt and Control held only the alert "Help
    // Locator: " and the locator (true). Without a declared help file the alert "Could not find
    // the manual !\n" (false). A locator of the map opens its topic in its file (an index past
    // the files opens the last one); another locator opens the first file's contents for "toc"
    // and its index for "index", and nothing else (false). A missing page gives the alert of
    // GHTMLBrowser::openFile naming it (false).
    bool showHelp(const char* locator);

    // The topic the map gives a locator, "[n]" prefix included; empty when it has none.
    std::string getTopic(const char* locator) const;
    const std::vector<std::string>& getHelpFiles() const { return files_; }
    // Null before a map was read.
    const FNPath* getHelpFolder() const { return folder_.get(); }

    // Opens the PDF manual of the name in the folder (null: "documentation" in the program
    // folder), in the user's interface language ("<name>_<code>") where there is one. A missing
    // file shows, unless silent, "Could not find the manual !\n" and its path; false. Silent
    // only tells whether it exists. When no program opens it: "Could not find Acrobat Reader.
    // Help cannot be displayed."; false.
    static bool openDocumentation(const char* fileName, const FNPath* folder, bool silent);

    // Reads the documentation list ("helpdocuments.xml": "doc" elements with "file", "title" and
    // an optional "condition" the tester must accept, their "translation" children for the
    // user's language) once. False, the list left empty, when it is filled already, the path is
    // null, the file cannot be read or its XML is broken.
    bool loadDocumentation(const FNPath* listFile, IController* tester);
    // The manuals, in the order of the list.
    int32_t countDocumentation() const { return int32_t(docs_.size()); }
    // Null out of range; not retained.
    const UDocumentationEntry* getDocumentation(int32_t index) const;
    // Loads the list as loadDocumentation does; a new menu "Documentation" (the caller's
    // reference) with one item per manual, tagged with its position, this object its target;
    // null when the list holds no manual.
    UMenu* createDocumentationMenu(const FNPath* listFile, IController* tester);
    // "MenuSelect": opens the manual at the "Tag" (its position) with the desktop's program for
    // it, "Could not find the manual !\n" when that fails; 1. "MenuCanSelect": the item's own
    // state (100). Other messages 0.
    int64_t notify(FMessage* message) override;

private:
    UOnlineHelp() = default;
    ~UOnlineHelp() override = default;

    // The help files in the user's language, where the folder holds them.
    void localiseFiles();

    IPtr<FNPath> folder_;
    std::map<std::string, std::string> map_;
    std::vector<std::string> files_;
    std::vector<IPtr<UDocumentationEntry>> docs_;
};

} // namespace vorn
