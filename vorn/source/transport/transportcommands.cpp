// The commands of the category "Transport" with their default keys.
#include "transport/transportcommands.h"

#include "gui/app/ukeycode.h"
#include "gui/menus/gcommand.h"

#include <iterator>

namespace vorn {

namespace {

// Holds the default keyboard map of one command category as a constant table and passes it to a
// command manager. The table is the single source: the pointer, the size and the registration are
// all taken from the same array, so a command is added or removed by editing one row. Nothing here
// runs a command; the rows tie a category and a name to a key, and TransportDevice has the table
// registered at start-up and later adds itself to the manager as a handler.
constexpr const char* kCategory = TransportCommands::kCategory;

// A row gives its key in one of two ways: a character such as ',' in the third column, or a key
// code in the fourth, with the modifier after them. No row fills both; 0 together with kNone means
// no default key. The pad rows add a digit to kPad0, so they need the pad key codes to follow one
// another: kPad0 + 3 is "To Marker 3", the same key with Shift recalls cycle marker 3, and with
// Ctrl it sets marker 3. Pad 1 and 2 belong to the locators, which is why markers 1 and 2 have
// just their character rows.
constexpr GCommandDefinition kCommands[] = {
    {kCategory, "Start", 0, UKeyType::kEnter, 0, nullptr, nullptr},
    {kCategory, "Stop", 0, UKeyType::kPad0, 0, nullptr, nullptr},
    {kCategory, "StartStop", 0, UKeyType::kSpace, 0, nullptr, nullptr},
    {kCategory, "StartStop Preview", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Record", 0, UKeyType::kPadMultiply, 0, nullptr, nullptr},
    {kCategory, "Retrospective Record", 0, UKeyType::kPadMultiply, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Rewind", 0, UKeyType::kPadSubtract, 0, nullptr, nullptr},
    {kCategory, "Forward", 0, UKeyType::kPadAdd, 0, nullptr, nullptr},
    {kCategory, "Fast Rewind", 0, UKeyType::kPadSubtract, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Fast Forward", 0, UKeyType::kPadAdd, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Return to Zero", 0, UKeyType::kPadDecimal, 0, nullptr, nullptr},
    {kCategory, "Return to Zero", ',', UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Goto End", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Cycle", 0, UKeyType::kPadDivide, 0, nullptr, nullptr},
    {kCategory, "Auto Punch In", 'i', UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Auto Punch Out", 'o', UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Nudge Cursor Right", 0, UKeyType::kPadAdd, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Nudge Cursor Left", 0, UKeyType::kPadSubtract, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Nudge +1 Frame", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Nudge -1 Frame", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Step Bar", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Step Back Bar", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Restart", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play 1x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play Reverse 1x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play 2x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play Reverse 2x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play 4x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play Reverse 4x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play 8x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play Reverse 8x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play 1/2x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play Reverse 1/2x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play 1/4x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play Reverse 1/4x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play 1/8x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Shuttle Play Reverse 1/8x", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Jog Left", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Jog Right", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Left Locator", 0, UKeyType::kPad0 + 1, 0, nullptr, nullptr},
    {kCategory, "To Right Locator", 0, UKeyType::kPad0 + 2, 0, nullptr, nullptr},
    {kCategory, "To Marker 3", 0, UKeyType::kPad0 + 3, 0, nullptr, nullptr},
    {kCategory, "To Marker 4", 0, UKeyType::kPad0 + 4, 0, nullptr, nullptr},
    {kCategory, "To Marker 5", 0, UKeyType::kPad0 + 5, 0, nullptr, nullptr},
    {kCategory, "To Marker 6", 0, UKeyType::kPad0 + 6, 0, nullptr, nullptr},
    {kCategory, "To Marker 7", 0, UKeyType::kPad0 + 7, 0, nullptr, nullptr},
    {kCategory, "To Marker 8", 0, UKeyType::kPad0 + 8, 0, nullptr, nullptr},
    {kCategory, "To Marker 9", 0, UKeyType::kPad0 + 9, 0, nullptr, nullptr},
    {kCategory, "To Marker 1", '1', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker 2", '2', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker 3", '3', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker 4", '4', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker 5", '5', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker 6", '6', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker 7", '7', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker 8", '8', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker 9", '9', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "To Marker X", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 1", 0, UKeyType::kPad0 + 1, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 2", 0, UKeyType::kPad0 + 2, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 3", 0, UKeyType::kPad0 + 3, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 4", 0, UKeyType::kPad0 + 4, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 5", 0, UKeyType::kPad0 + 5, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 6", 0, UKeyType::kPad0 + 6, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 7", 0, UKeyType::kPad0 + 7, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 8", 0, UKeyType::kPad0 + 8, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker 9", 0, UKeyType::kPad0 + 9, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Recall Cycle Marker X", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 1", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 2", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 3", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 4", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 5", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 6", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 7", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 8", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker 9", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "To Cycle Marker X", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Insert Cycle Marker", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Set Left Locator", 0, UKeyType::kPad0 + 1, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Right Locator", 0, UKeyType::kPad0 + 2, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 3", 0, UKeyType::kPad0 + 3, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 4", 0, UKeyType::kPad0 + 4, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 5", 0, UKeyType::kPad0 + 5, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 6", 0, UKeyType::kPad0 + 6, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 7", 0, UKeyType::kPad0 + 7, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 8", 0, UKeyType::kPad0 + 8, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 9", 0, UKeyType::kPad0 + 9, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 1", '1', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 2", '2', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 3", '3', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 4", '4', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 5", '5', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 6", '6', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 7", '7', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 8", '8', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Set Marker 9", '9', UKeyType::kNone, UModifier::kCtrl, nullptr, nullptr},
    {kCategory, "Locate Next Marker", 'n', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Locate Previous Marker", 'b', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Toggle: Cycle follows when locating to Markers", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Play until Next Marker", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Insert Marker", 0, UKeyType::kInsert, 0, nullptr, nullptr},
    {kCategory, "Input Position", 'P', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Input Left Locator", 'L', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Input Right Locator", 'R', UKeyType::kNone, UModifier::kShift, nullptr, nullptr},
    {kCategory, "Use Pre-roll", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Use Post-roll", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Metronome Setup", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Metronome On", 'c', UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Precount On", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Use External Sync", 't', UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Project Synchronization Setup", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Tempo Track Rehearsal Mode On/Off", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Start Record at Left Locator", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Exchange Time Formats", '.', UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Return to Start Position", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Lock Record", 0, UKeyType::kNone, 0, nullptr, nullptr},
    {kCategory, "Unlock Record", 0, UKeyType::kNone, 0, nullptr, nullptr},
};

} // namespace

// Hands out the array itself, not a copy. It is constant and lives as long as the program, so a
// caller may keep the pointer and must not free it. The pointer carries no length and the table
// has no closing row, so a walk over it has to be bounded by getTableSize.
const GCommandDefinition* TransportCommands::getTable()
{
    // The array decays to a pointer to its first row, "Start". The rows after it keep the order in
    // which they are written above, which is also the order of registration.
    return kCommands;
}

// Counts rows, not distinct commands. "Return to Zero" counts twice, once for the pad key and once
// for ',', and so do markers 3 to 9, which have a pad row and a character row. Code that wants one
// entry per command has to merge rows of equal name itself.
int32_t TransportCommands::getTableSize()
{
    // The size comes from the array's type at compile time, so it follows the table without a
    // number to keep in step. This works here because the array is visible; on the pointer from
    // getTable std::size would not compile.
    return static_cast<int32_t>(std::size(kCommands));
}

// Called by TransportDevice::startUp once the device exists and before it is offered to the
// studio, so the commands are known to the manager by the time the device adds itself as a command
// handler. startUp returns early while the one device exists, which keeps a repeated start from
// registering the rows a second time. The manager is taken by reference: the caller has to test
// that there is one.
void TransportCommands::registerCommands(GCommandManager& manager)
{
    // Pointer and count describe the same array, so the call covers the table from the first row
    // to the last, rows without a key included: a command that has no default key still has to be
    // made known.
    manager.addCommands(kCommands, getTableSize());
}

} // namespace vorn
