// Fuzz harness of key-commands files: the first byte chooses the form read into a command table
// with a few commands: the attribute document, the macro-commands document or the old text
// format (after a valid header, so that no refusal alert opens). The legacy binary form alerts
// on a bad record; its records are fuzzed in the binary-forms harness.
#include "fuzzinput.h"
#include "collect/fattributes.h"
#include "gui/menus/gcommand.h"
#include "storage/cmobjectarchive.h"

#include <string>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto manager = IPtr<GCommandManager>::adopt(new GCommandManager());
    manager->addCommand("Edit", "Cut", ConstString(), UKeyCode(u'x', 0, UModifier::kCtrl));
    manager->addCommand("Edit", "Copy", ConstString(), UKeyCode(u'c', 0, UModifier::kCtrl));
    manager->addCommand("Transport", "Start", ConstString(), UKeyCode(0, UKeyType::kEnter, 0));
    manager->addCommand("Nudge", "Up", ConstString(), UKeyCode());
    manager->setMacrosEnabled(true);
    const uint8_t form = data[0] % 3;
    ++data;
    --size;
    if (form == 2) {
        std::string text = "Exported\r\n# Key Commands File\r\n# Version: 1.0\r\n";
        text.append(reinterpret_cast<const char*>(data), size);
        IPtr<FMemoryStream> stream = fuzz::streamOf(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        manager->importKeyCommandsFromStream(*stream, false);
        return 0;
    }
    IPtr<FMemoryStream> stream = fuzz::streamOf(data, size);
    FAttributes::loadObjectFromStream(*stream, form == 0 ? "KeyCommands" : "MacroCommands", *manager);
    auto out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    CmObjectArchive writer(*out, true);
    manager->writeBinary(writer);
    return 0;
}
