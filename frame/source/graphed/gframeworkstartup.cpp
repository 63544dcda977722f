// The start-up and shut-down procedures of the document and command framework: the user
// defaults hooks of the key commands, the recent documents as an auto-saver of the user
// defaults, the window browser's default placement, and the end of the browser object.
#include "graphed/gframeworkstartup.h"

#include "base/onetimeprocedure.h"
#include "gui/dialogs/ghtmlbrowser.h"
#include "graphed/grecentdocuments.h"
#include "graphed/gwindowsbrowser.h"
#include "gui/app/ucontroller.h"
#include "gui/menus/gcommand.h"
#include "gui/menus/umenubar.h"
#include "storage/fdefaultpool.h"

namespace vorn {

namespace {

void loadKeyCommands()
{
    if (GCommandManager* manager = GCommandManager::instance())
        manager->loadKeyCommands();
}

void saveKeyCommands()
{
    if (GCommandManager* manager = GCommandManager::instance())
        manager->saveKeyCommands();
}

} // namespace

bool registerKeyCommandHooks()
{
    FDefaultPool::addAfterLoadCallback(&loadKeyCommands);
    FDefaultPool::addBeforeSaveCallback(&saveKeyCommands);
    return true;
}

bool registerRecentDocuments()
{
    if (UController::instance())
        FDefaultPool::instance().addAutoSaver(&GRecentDocumentPaths::instance());
    return true;
}

bool initWindowsBrowserDefaults()
{
    UMenuBar::setWindowBrowserOpener(&openWindowBrowser);
    if (FDefaults* section = FDefaultPool::instance().getSection("GWindowsBrowser", 0, true)) {
        section->initInt("Width", 350);
        section->initInt("Height", 350);
        section->initInt("XPos", -1);
        section->initInt("YPos", -1);
    }
    return true;
}

bool endHtmlBrowser()
{
    if (GHTMLBrowser* browser = GHTMLBrowser::instance())
        browser->release();
    return true;
}

namespace {

OneTimeProcedure gKeyCommandHooks(true, &registerKeyCommandHooks, "GCommandManager", 50);
OneTimeProcedure gRecentDocuments(true, &registerRecentDocuments, "GApplication", 50);
OneTimeProcedure gWindowsBrowser(true, &initWindowsBrowserDefaults, "GWindowsBrowser", 50);
OneTimeProcedure gHtmlBrowserEnd(false, &endHtmlBrowser, "GHTMLBrowser", 50);

} // namespace

} // namespace vorn
