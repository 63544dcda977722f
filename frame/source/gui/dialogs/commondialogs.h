// The common file and folder dialogs run for a file selector, and the switch that skips the
// replace question of the save dialog.
#pragma once

namespace vorn {

class ConstString;
class UFileSelector;

// Each runs its dialog modally on the GUI thread and blocks until it closes.

// The folder dialog in folder mode, the file dialog otherwise (the selector's run calls it).
bool runNativeDialog(UFileSelector& selector);
// Open (modes 0 and 1) or save (mode 2). The type in use goes to setSelectedFileType (-1 for the
// entries that are not file types); each chosen path, with that type, to addResult in the order
// shown; in save mode the type's extension is appended unless the name ends with it, and an
// existing file is added only when the user answers "Yes" to the replace question. Tells the
// selector's listener selectorClosed: true after OK (also when the replace was declined),
// false after Cancel. True after OK.
bool runFileDialog(UFileSelector& selector);
// The chosen folder goes to addResult; true when one was chosen. No selectorClosed report.
bool runFolderBrowser(UFileSelector& selector);

// While set, the save dialog does not ask before replacing a file (callers set it around their
// own saving and clear it afterwards).
void setSkipReplaceConfirmation(bool skip);
bool getSkipReplaceConfirmation();

// The replace question as the save dialog asks it: a question alert box "Do you want to
// replace " + name + "?" with "Yes" and "No"; true for "Yes". Return answers "Yes", Escape and
// the close box "No".
bool askReplaceQuestion(const ConstString& name);

} // namespace vorn
