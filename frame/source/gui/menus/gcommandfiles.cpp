// GCommandManager's key-commands files: importing key-commands and macro-commands files, the
// old plain-text format, and cycling through the alternate key sets.
#include "gui/menus/gcommand.h"

#include "collect/cmarray.h"
#include "collect/fattributes.h"
#include "collect/ffiletype.h"
#include "collect/fstream.h"
#include "gui/controls/upopupwindow.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/menus/gkeycommand.h"
#include "gui/shell/ualertbox.h"
#include "storage/fbufferedstream.h"
#include "storage/ffilesystem.h"
#include "storage/flistingorder.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

namespace {

constexpr const char* kAlternateFolder = "Alt_Keycommands";
constexpr int32_t kMaxLineBytes = 1023;
constexpr int32_t kReadBlockBytes = 16 * 1024;

// The next-set index of loadNextAlternateSet, for the life of the process.
size_t gNextSet = 0;
// How long the message that an alternate set was loaded stays, in milliseconds.
constexpr int32_t kLoadedMessageTime = 1400;

// Reads the stream's lines as the old format expects: a line ends at a line feed (kept in the
// text unless a carriage return stands before it, which is dropped with it), a zero byte or the
// end; a line holds at most 1,023 bytes, the rest being the next line.
class LineReader
{
public:
    explicit LineReader(FStream& stream) : stream_(stream) {}

    // False at the end of the stream (nothing read).
    bool read(std::string& line)
    {
        line.clear();
        bool any = false;
        char c = 0;
        while (int32_t(line.size()) < kMaxLineBytes && stream_.readRaw(&c, 1) == 1) {
            any = true;
            if (c == '\0')
                break;
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                else
                    line.push_back(c);
                break;
            }
            line.push_back(c);
        }
        return any;
    }

private:
    FStream& stream_;
};

bool startsWith(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

// The key text of an assignment line as the version reads it; empty for no key.
std::string keyTextFor(std::string text, float version)
{
    if (text.empty() || text[0] == '\n' || text[0] == '\r')
        return std::string();
    if (version <= 1.0f && text.size() == 1 && std::strchr("/*-+.", text[0]))
        text = "Pad " + text;
    if (text.find("Arrow") != std::string::npos && text.find("Shift") != std::string::npos)
        return std::string();
    return text;
}

bool isXmlFile(FPath* path)
{
    String extension;
    return path && path->getExtension(extension) && extension.compare(ConstString("xml"), true) == 0;
}

} // namespace

bool GCommandManager::importKeyCommands()
{
    static const FFileType keyFile(u"Key Commands File", nullptr, u"key", nullptr, nullptr);
    static const FFileType macroFile(u"Macro Commands File", nullptr, u"mac", nullptr, nullptr);
    CmArray types;
    types.add(const_cast<FFileType*>(&keyFile));
    types.add(const_cast<FFileType*>(&macroFile));
    IPtr<UFileSelector> selector = IPtr<UFileSelector>::adopt(
        new UFileSelector(UFileSelector::kOpenFile, ConstString(u"Import Key Commands"), types, 0, nullptr));
    return selector->run() > 0 && importKeyCommandsFile(selector->getResult(0));
}

bool GCommandManager::importKeyCommandsFile(FPath* path)
{
    if (!path)
        return false;
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(path, kStreamRead, nullptr);
    if (!stream)
        return false;
    String extension;
    path->getExtension(extension);
    const bool macroFile = extension.length() == 3 && extension.compare(ConstString("mac")) == 0;
    const bool imported = importKeyCommandsFromStream(*stream, macroFile);
    files.closeStream(stream);
    return imported;
}

bool GCommandManager::importKeyCommandsFromStream(FStream& stream, bool macroFile)
{
    if (macroFile)
        return FAttributes::loadObjectFromStream(stream, "MacroCommands", *this);
    if (FAttributes::loadObjectFromStream(stream, "KeyCommands", *this))
        return true;
    stream.rewind();
    // The lines are taken a byte at a time, which from a file stream would be one system call each.
    auto block = IPtr<FBlockStreamReader>::adopt(new (std::nothrow) FBlockStreamReader(&stream, kReadBlockBytes));
    if (!block || !block->isOk())
        return false;
    LineReader lines(*block);
    std::string first;
    std::string second;
    const char16_t* refusal = nullptr;
    float version = 0.0f;
    if (!lines.read(first) || first.empty() || !lines.read(second) || second.empty() ||
        !startsWith(second, "# Key Commands File")) {
        refusal = u"This is not a key commands file!";
    } else {
        std::string third;
        if (!lines.read(third) || third.empty() || !startsWith(third, "# Version:") ||
            std::sscanf(third.c_str(), "# Version: %f", &version) != 1 || !(version > 0.0f) || version > 1.1f)
            refusal = u"Cannot import this version of key commands file!";
    }
    if (refusal) {
        showAlert(refusal, kAlertWarning);
        return false;
    }
    // A read that fails ends the lines as the end of the file does: the lines are read through
    // once and kept before any key changes, so that a file that cannot be read whole changes none.
    const int64_t assignmentsStart = block->tell();
    std::vector<std::string> checked;
    for (std::string line; lines.read(line);)
        checked.push_back(line);
    const int64_t assignmentsEnd = block->tell();
    if (!stream.isOk() || block->seek(assignmentsStart, FStreamer::kSeekSet) != assignmentsStart)
        return false;
    // Read again, the file must give the same lines: one that fails or changed meanwhile, even to
    // its old length, changes no key. The keys come from the lines checked.
    size_t same = 0;
    for (std::string line; lines.read(line) && same < checked.size() && line == checked[same];)
        ++same;
    if (!stream.isOk() || same != checked.size() || block->tell() != assignmentsEnd)
        return false;
    bool cleared = false;
    for (const std::string& line : checked) {
        if (line.empty() || line[0] == '#' || line.find('"') == std::string::npos)
            continue;
        std::vector<std::string> pieces;
        size_t start = 0;
        while (start <= line.size()) {
            const size_t quote = line.find('"', start);
            const std::string piece = line.substr(start, quote == std::string::npos ? std::string::npos : quote - start);
            if (!piece.empty())
                pieces.push_back(piece);
            if (quote == std::string::npos)
                break;
            start = quote + 1;
        }
        if (pieces.size() < 3)
            continue;
        const std::string& category = pieces[0];
        const std::string& name = pieces[2];
        GCommand* command = findCommand(category.c_str(), name.c_str());
        if (!command)
            continue;
        if (!cleared) {
            clearKeyCommands();
            cleared = true;
        }
        const std::string keyText = keyTextFor(pieces.size() > 4 ? pieces[4] : std::string(), version);
        UKeyCode key;
        if (!keyText.empty())
            key.fromString(String(keyText.c_str()), false);
        unassignKey(key);
        assignKey(category.c_str(), name.c_str(), key);
        updateCommandShortcut(command, key);
    }
    return true;
}

std::vector<IPtr<FPath>> GCommandManager::collectAlternateSets()
{
    std::vector<IPtr<FPath>> sets;
    IPtr<FNPath> folder =
        IPtr<FNPath>::adopt(new FNPath(ConstString(kAlternateFolder), kUserSettingsFolder, kFolder, nullptr, false));
    FNFileSystem& files = FNFileSystem::instance();
    if (!files.exists(folder))
        return sets;
    // By name: the dialog's rows and the cycle of the toggle command keep one order whatever
    // order the folder lists its files in.
    for (IPtr<FPath>& entry : listEntriesByName(files, folder, 0))
        if (entry->getKind() == kFile && isXmlFile(entry))
            sets.push_back(std::move(entry));
    return sets;
}

bool GCommandManager::loadNextAlternateSet()
{
    std::vector<IPtr<FPath>> sets = collectAlternateSets();
    if (sets.empty())
        return false;
    if (gNextSet >= sets.size())
        gNextSet = 0;
    if (loadKeySet(sets[gNextSet])) {
        String told(u"'");
        told.append(getAlternateSetName(sets[gNextSet])).append16(u"' Key Commands Loaded");
        UPopupWindow::showMessage(told.text16(), kLoadedMessageTime);
        gNextSet = (gNextSet + 1) % sets.size();
    }
    return true;
}

String GCommandManager::getAlternateSetName(FPath* path)
{
    String name(path->getName());
    const int32_t dot = name.findPrevChar16(name.length() - 1, u'.');
    if (dot > 0)
        name.remove(dot);
    return name;
}

bool GCommandManager::loadKeySet(FPath* path)
{
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = path ? files.openStream(path, kStreamRead, nullptr) : nullptr;
    if (!stream)
        return false;
    const bool restored = FAttributes::loadObjectFromStream(*stream, "KeyCommands", *this);
    files.closeStream(stream);
    return restored;
}

} // namespace vorn
