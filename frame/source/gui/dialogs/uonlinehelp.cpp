// UOnlineHelp: reading the help map, showing the pages of locators and opening the manuals.
#include "gui/dialogs/uonlinehelp.h"

#include "base/onetimeprocedure.h"
#include "collect/ffiletype.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/dialogs/ghtmlbrowser.h"
#include "gui/shell/ualertbox.h"
#include "storage/applicationfolders.h"
#include "storage/fnfilesystem.h"

#include <algorithm>
#include <fstream>

namespace vorn {

namespace {

UOnlineHelp* gHelp = nullptr;

constexpr const char16_t* kNoManual = u"Could not find the manual !\n";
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
    help.map_.clear();
    std::string line;
    while (std::getline(in, line)) {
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
        if (value.find(':') != std::string::npos)
            return false;
        if (key.empty() || value.empty())
            continue;
        const std::string stored =
            help.files_.empty() ? value : "[" + std::to_string(help.files_.size() - 1) + "]" + value;
        help.map_.emplace(key, stored);
    }
    return true;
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
    page.assignUtf8((folder + "/" + files_[file] + "/" + topic).c_str());
    return GHTMLBrowser::openFile(page, anchor.empty() ? nullptr : anchor.c_str());
}

bool UOnlineHelp::openDocumentation(const char* fileName, const FNPath* folder, bool silent)
{
    const FNPath place = folder ? *folder : FNPath(ConstString(u"documentation"), getProgramFolder(), kFolder);
    const std::string path =
        nativeText(place) + "/" + (fileName ? fileName : "") + "." + pdfFileType().getExtension().text8();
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
    return FNFileSystem::instance().openDocument(native);
}

} // namespace vorn
