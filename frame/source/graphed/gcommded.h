// The start-up step of the key-commands editing: giving a user without alternate key sets the
// factory sets of the program folder.
#pragma once

namespace vorn {

// Copies the program folder's "Alt_Keycommands" with its content into the user settings folder
// when the user has no such folder (an empty one counts); always true. The start-up procedure
// "GCommandEditController" runs it.
bool copyFactoryKeySets();

} // namespace vorn
