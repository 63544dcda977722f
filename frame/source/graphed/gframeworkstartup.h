// The start-up and shut-down procedures of the document and command framework, which the
// procedure list runs; each answers true.
#pragma once

namespace vorn {

// "GCommandManager": the key commands load after and save before the user defaults.
bool registerKeyCommandHooks();
// "GApplication": the recent documents are saved with the user defaults while a GUI exists.
bool registerRecentDocuments();
// "GWindowsBrowser": the window browser's size and place default to 350 by 350 at -1, -1, and
// the window menu's "Windows..." entry opens the browser.
bool initWindowsBrowserDefaults();
// "GHTMLBrowser", at shut-down: the browser object still there is released.
bool endHtmlBrowser();

} // namespace vorn
