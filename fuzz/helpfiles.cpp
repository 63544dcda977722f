// Fuzz harness of the help files: the bytes written as the help map ("help map.txt") of a help
// folder, as the documentation list ("helpdocuments.xml") and as the link collection of the Help
// menu, read as the program reads them, with a few locators, every manual and every link looked
// up.
#include "fuzzinput.h"
#include "gui/dialogs/ulinkcollection.h"
#include "gui/dialogs/uonlinehelp.h"
#include "storage/fnpath.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

using namespace vorn;

namespace {

// The folder "help" of the process's folder, made on the first run.
const std::string& helpFolder()
{
    static const std::string folder = [] {
        const std::string made = fuzz::processFolder() + "/help";
        if (mkdir(made.c_str(), 0700) != 0)
            std::abort();
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = helpFolder();
    fuzz::writeFile(folder + "/help map.txt", data, size);
    String folderText;
    folderText.assignUtf8(folder.c_str());
    if (UOnlineHelp::loadHelpMap(FNPath(folderText, kFolder))) {
        UOnlineHelp* help = UOnlineHelp::getInstance();
        for (const char* locator : {"toc", "index", "Transport", "[0]", ""})
            help->getTopic(locator);
    }
    UOnlineHelp::releaseInstance();

    const std::string list = folder + "/helpdocuments.xml";
    fuzz::writeFile(list, data, size);
    String listText;
    listText.assignUtf8(list.c_str());
    const FNPath listFile(listText, kFile);
    UOnlineHelp::loadHelpMap(FNPath(folderText, kFolder));
    UOnlineHelp* help = UOnlineHelp::getInstance();
    if (help->loadDocumentation(&listFile, nullptr)) {
        // Every manual listed has a title and a file to open.
        for (int32_t i = 0; i < help->countDocumentation(); ++i) {
            const UDocumentationEntry* entry = help->getDocumentation(i);
            if (!entry || entry->getTitle().isEmpty() || entry->getPath().isEmpty())
                std::abort();
        }
    }
    UOnlineHelp::releaseInstance();

    auto links = IPtr<ULinkCollection>::adopt(new ULinkCollection);
    links->read(listFile);
    for (int32_t i = 0; i < links->countEntries(); ++i) {
        const ULinkCollectionEntry* entry = links->getEntry(i);
        if (!entry || !links->findEntry(entry->getIdentifier()))
            std::abort();
    }
    return 0;
}
