// UOnlineHelp: reading the help map, showing the pages of locators and opening the manuals.
#include "gui/dialogs/uonlinehelp.h"

#include "base/onetimeprocedure.h"
#include "collect/ffiletype.h"
#include "collect/fmessage.h"
#include "collect/uilanguagetable.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/dialogs/ghtmlbrowser.h"
#include "gui/menus/umenu.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/fcontroller.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"
#include "storage/fxmldocument.h"

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace vorn {

namespace {

UOnlineHelp* gHelp = nullptr;

constexpr const char16_t* kNoManual = u"Could not find the manual !\n";
constexpr const char16_t* kNoReader = u"Could not find Acrobat Reader. Help cannot be displayed.";
constexpr uint32_t kAllModifiers = UModifier::kShift | UModifier::kAlt | UModifier::kCtrl;

// The native path as UTF-8; empty when it has none.
std::string nativeText(const FNPath& path)
{
    char buffer[FNFileSystem::kNativeTextSize] = {};
    return FNFileSystem::getNativeText(path, buffer) ? std::string(buffer) : std::string();
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

void alert(const std::u16string& message)
{
    showAlert(message.c_str(), kAlertWarning);
}

std::u16string utf16(const std::string& utf8)
{
    String text;
    text.assignUtf8(utf8.c_str());
    return text.text16() ? std::u16string(text.text16()) : std::u16string();
}

// The user's interface language code; empty for "us", whose files carry no suffix.
std::string languageSuffix()
{
    const std::string code =
        UserInterfaceLanguageTable::getLanguageCode(UserInterfaceLanguageTable::getUserLanguageIndex());
    return code == "us" ? std::string() : code;
}

bool nativeExists(const std::string& path, bool folder)
{
    struct stat info = {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && (folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode));
}

std::string attributeOf(const Xml::Element& element, const char* name)
{
    Xml::Attribute* attribute = element.findAttribute(ConstString(name));
    return attribute ? std::string(attribute->getValue().text8()) : std::string();
}

String fromUtf8(const std::string& utf8)
{
    String text;
    text.assignUtf8(utf8.c_str());
    return text;
}

bool releaseHelp()
{
    UOnlineHelp::releaseInstance();
    return true;
}

const OneTimeProcedure helpTerm(false, &releaseHelp, "UOnlineHelp", 50);

} // namespace

const FFileType& UOnlineHelp::pdfFileType()
{
    static const FFileType type(u"PDF File", u"PDF ", u"pdf", u"pdf", nullptr);
    return type;
}

UOnlineHelp* UOnlineHelp::getInstance()
{
    return gHelp;
}

void UOnlineHelp::releaseInstance()
{
    if (UOnlineHelp* help = gHelp) {
        gHelp = nullptr;
        help->release();
    }
}

bool UOnlineHelp::loadHelpMap()
{
    FNPath folder(ConstString(u"Help"), getProgramFolder(), kFolder);
    return loadHelpMap(folder);
}

bool UOnlineHelp::loadHelpMap(const FNPath& folder)
{
    if (!gHelp)
        gHelp = new UOnlineHelp;
    UOnlineHelp& help = *gHelp;
    std::ifstream in(nativeText(folder) + "/help map.txt", std::ios::binary);
    if (!in)
        return false;
    help.folder_ = IPtr<FNPath>::adopt(new FNPath(folder));
    // A new map brings its own help files: the numbers of its topics count from its first one.
    help.map_.clear();
    help.files_.clear();
    std::string line;
    bool complete = true;
    while (complete && std::getline(in, line)) {
        // Blanks and line ends at the start of a line are skipped; so is a carriage return at
        // its end.
        const size_t start = line.find_first_not_of(" \r\n");
        if (start == std::string::npos)
            continue;
        line.erase(0, start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxLine || line.rfind("//", 0) == 0)
            continue;
        if (line[0] == '<') {
            const size_t end = line.find('>');
            help.files_.push_back(line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, colon));
        const std::string value = trimmed(line.substr(colon + 1));
        // A second colon ends the reading; what was read stays, in the user's language too.
        if (value.find(':') != std::string::npos) {
            complete = false;
            continue;
        }
        if (key.empty() || value.empty())
            continue;
        const std::string stored =
            help.files_.empty() ? value : "[" + std::to_string(help.files_.size() - 1) + "]" + value;
        help.map_.emplace(key, stored);
    }
    help.localiseFiles();
    return complete;
}

void UOnlineHelp::localiseFiles()
{
    const std::string suffix = languageSuffix();
    const std::string folder = folder_ ? nativeText(*folder_) : std::string();
    if (suffix.empty() || folder.empty())
        return;
    for (std::string& file : files_) {
        if (nativeExists(folder + "/" + file + "_" + suffix, true))
            file += "_" + suffix;
    }
}

std::string UOnlineHelp::getTopic(const char* locator) const
{
    auto it = locator ? map_.find(locator) : map_.end();
    return it == map_.end() ? std::string() : it->second;
}

bool UOnlineHelp::showHelp(const char* locator)
{
    const std::string text = locator ? locator : "";
    UController* controller = UController::instance();
    if (controller && (controller->getModifiers() & kAllModifiers) == kAllModifiers) {
        alert(std::u16string(UTranslator::translateText(u"Help Locator: ")) + utf16(text));
        return true;
    }
    if (files_.empty()) {
        alert(UTranslator::translateText(kNoManual));
        return false;
    }
    std::string topic = getTopic(text.c_str());
    size_t file = 0;
    std::string anchor;
    if (topic.empty()) {
        if (text != "toc" && text != "index")
            return false;
        topic = "index.html";
        if (text == "index")
            anchor = "index";
    } else if (topic[0] == '[') {
        const size_t end = topic.find(']');
        if (end != std::string::npos) {
            file = size_t(std::max(0L, std::strtol(topic.c_str() + 1, nullptr, 10)));
            topic.erase(0, end + 1);
        }
    }
    file = std::min(file, files_.size() - 1);
    if (const size_t mark = topic.find('#'); mark != std::string::npos) {
        anchor = topic.substr(mark + 1);
        topic.erase(mark);
    }
    String page;
    const std::string folder = folder_ ? nativeText(*folder_) : std::string();
    FNFileSystem::nativeToText((folder + "/" + files_[file] + "/" + topic).c_str(), page);
    return GHTMLBrowser::openFile(page, anchor.empty() ? nullptr : anchor.c_str());
}

bool UOnlineHelp::openDocumentation(const char* fileName, const FNPath* folder, bool silent)
{
    const FNPath place = folder ? *folder : FNPath(ConstString(u"documentation"), getProgramFolder(), kFolder);
    const std::string base = nativeText(place) + "/" + (fileName ? fileName : "");
    const std::string extension = std::string(".") + pdfFileType().getExtension().text8();
    const std::string suffix = languageSuffix();
    std::string path = base + (suffix.empty() ? "" : "_" + suffix) + extension;
    if (!suffix.empty() && !nativeExists(path, false))
        path = base + extension;
    String native;
    native.assignUtf8(path.c_str());
    IPtr<FNPath> file = IPtr<FNPath>::adopt(new FNPath(native, kFile));
    if (!fileName || !*fileName || !FNFileSystem::instance().exists(file.get())) {
        if (!silent)
            alert(std::u16string(UTranslator::translateText(kNoManual)) + utf16(path));
        return false;
    }
    if (silent)
        return true;
    if (!FNFileSystem::instance().openDocument(native)) {
        alert(UTranslator::translateText(kNoReader));
        return false;
    }
    return true;
}

bool UOnlineHelp::loadDocumentation(const FNPath* listFile, IController* tester)
{
    if (!docs_.empty() || !listFile)
        return false;
    const std::string file = nativeText(*listFile);
    IPtr<Xml::Document> document = IPtr<Xml::Document>::adopt(new Xml::Document());
    if (file.empty() || !document->loadFile(file.c_str()) || !document->getRoot())
        return false;
    const std::string folder = file.substr(0, file.rfind('/') + 1);
    const std::string language =
        UserInterfaceLanguageTable::getLanguageCode(UserInterfaceLanguageTable::getUserLanguageIndex());
    Xml::Element* root = document->getRoot();
    for (int32_t i = 0; i < root->countChildren(); ++i) {
        auto* doc = dynamic_cast<Xml::Element*>(root->childAt(i));
        if (!doc || doc->getName().compare(ConstString("doc")) != 0)
            continue;
        std::string path = attributeOf(*doc, "file");
        std::string title = attributeOf(*doc, "title");
        if (path.empty() || title.empty())
            continue;
        const std::string condition = attributeOf(*doc, "condition");
        if (!condition.empty() && (!tester || !tester->testCondition(condition.c_str())))
            continue;
        path = folder + path;
        for (int32_t k = 0; k < doc->countChildren(); ++k) {
            auto* translation = dynamic_cast<Xml::Element*>(doc->childAt(k));
            if (!translation || translation->getName().compare(ConstString("translation")) != 0 ||
                attributeOf(*translation, "id") != language)
                continue;
            const std::string translated = folder + attributeOf(*translation, "file");
            if (attributeOf(*translation, "file").empty() || !nativeExists(translated, false))
                continue;
            path = translated;
            if (const std::string retitled = attributeOf(*translation, "title"); !retitled.empty())
                title = retitled;
        }
        docs_.push_back(IPtr<UDocumentationEntry>::adopt(new UDocumentationEntry(fromUtf8(title), fromUtf8(path))));
    }
    return true;
}

const UDocumentationEntry* UOnlineHelp::getDocumentation(int32_t index) const
{
    return index >= 0 && index < countDocumentation() ? docs_[size_t(index)].get() : nullptr;
}

UMenu* UOnlineHelp::createDocumentationMenu(const FNPath* listFile, IController* tester)
{
    loadDocumentation(listFile, tester);
    if (docs_.empty())
        return nullptr;
    auto* menu = new UMenu(String(UTranslator::translateText(u"Documentation")));
    for (int32_t i = 0; i < countDocumentation(); ++i)
        menu->appendItem(docs_[size_t(i)]->getTitle().text16(), i, this);
    return menu;
}

int64_t UOnlineHelp::notify(FMessage* message)
{
    if (!message)
        return 0;
    if (message->isId("MenuCanSelect"))
        return 100;
    if (!message->isId("MenuSelect"))
        return 0;
    const UDocumentationEntry* entry = getDocumentation(int32_t(message->getInt("Tag")));
    if (!entry || !FNFileSystem::instance().openDocument(entry->getPath()))
        alert(UTranslator::translateText(kNoManual));
    return 1;
}

} // namespace vorn
