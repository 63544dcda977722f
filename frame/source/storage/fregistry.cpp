// Registry access over store files, registry entries and backups.
#include "storage/fregistry.h"

#include "base/classfactory.h"
#include "base/textconvert.h"
#include "storage/applicationfolders.h"
#include "storage/fattributedocument.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/temporaryfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {

namespace {

constexpr int32_t kMaxChildName = 1024;
constexpr int32_t kMaxDeletedSubkeyName = 127;
constexpr const char* kStoreHeader = "VORN-REGISTRY 1";

// The store file of a root as native text; empty for an unknown root or before the
// application's folders are known.
std::string storeFile(int32_t root)
{
    if (!hasApplicationFolders())
        return {};
    const FNPath* folder = nullptr;
    const char* name = nullptr;
    switch (root) {
    case FRegistry::kLocalMachine:
        folder = &getProgramFolder();
        name = "registry.machine";
        break;
    case FRegistry::kCurrentUser:
        folder = &getUserSettingsFolder();
        name = "registry.user";
        break;
    case FRegistry::kClassesRoot:
        folder = &getProgramFolder();
        name = "registry.classes";
        break;
    default:
        return {};
    }
    char native[FNFileSystem::kNativeTextSize];
    if (!FNFileSystem::getNativeText(*folder, native))
        return {};
    std::string file(native);
    if (file.empty() || file.back() != '/')
        file += '/';
    return file + name;
}

bool makeFolders(const std::string& file)
{
    for (size_t at = file.find('/', 1); at != std::string::npos; at = file.find('/', at + 1)) {
        std::string folder = file.substr(0, at);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::string toUtf8(const std::u16string& text)
{
    if (text.empty())
        return {};
    int32_t n = wideToMultiByte(kCodePageUtf8, text.data(), int32_t(text.size()), nullptr, 0);
    std::string out(size_t(n), '\0');
    if (n > 0)
        wideToMultiByte(kCodePageUtf8, text.data(), int32_t(text.size()), out.data(), n);
    return out;
}

std::u16string fromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    int32_t n = multiByteToWide(kCodePageUtf8, text.data(), int32_t(text.size()), nullptr, 0);
    std::u16string out(size_t(n), u'\0');
    if (n > 0)
        multiByteToWide(kCodePageUtf8, text.data(), int32_t(text.size()), out.data(), n);
    return out;
}

std::u16string fold(const std::u16string& text)
{
    std::u16string folded(text);
    for (char16_t& unit : folded)
        unit = toLowerUnit(unit);
    return folded;
}

struct Value
{
    std::u16string name;
    int32_t type = 0;
    std::vector<uint8_t> data;
};

struct Key
{
    std::u16string path;
    std::vector<Value> values;

    Value* findValue(const std::u16string& name)
    {
        std::u16string folded = fold(name);
        for (Value& value : values)
            if (fold(value.name) == folded)
                return &value;
        return nullptr;
    }
};

// The keys by their folded path; every key above a key is present too.
using Tree = std::map<std::u16string, Key>;

// Names are written as UTF-8 with blanks, controls and "%" as %XX, so that fields split at blanks.
std::string escape(const std::u16string& text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char byte : toUtf8(text)) {
        if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        } else {
            out += char(byte);
        }
    }
    return out.empty() ? std::string("%") : out;
}

bool unescape(const std::string& field, std::u16string& out)
{
    if (field == "%") {
        out.clear();
        return true;
    }
    std::string bytes;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            bytes += field[i];
            continue;
        }
        if (i + 2 >= field.size())
            return false;
        int high = hexDigitValue(field[i + 1]);
        int low = hexDigitValue(field[i + 2]);
        if (high < 0 || low < 0)
            return false;
        bytes += char(high * 16 + low);
        i += 2;
    }
    out = fromUtf8(bytes);
    // The program's names are terminated texts: a zero inside one would cut it short when it is
    // handed on (a subkey named from zeros reads as the key itself).
    return out.find(u'\0') == std::u16string::npos;
}

std::string hexOf(const std::vector<uint8_t>& data)
{
    static const char* digits = "0123456789ABCDEF";
    if (data.empty())
        return "-";
    std::string out;
    out.reserve(data.size() * 2);
    for (uint8_t byte : data) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

bool parseHex(const std::string& field, std::vector<uint8_t>& out)
{
    out.clear();
    if (field == "-")
        return true;
    if (field.empty() || field.size() % 2 != 0)
        return false;
    out.reserve(field.size() / 2);
    for (size_t i = 0; i < field.size(); i += 2) {
        int high = hexDigitValue(field[i]);
        int low = hexDigitValue(field[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(uint8_t(high * 16 + low));
    }
    return true;
}

std::vector<std::string> splitFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t blank = line.find(' ', start);
        fields.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos)
            return fields;
        start = blank + 1;
    }
}

bool parseCount(const std::string& field, long& out)
{
    if (field.empty() || field.size() > 9)
        return false;
    for (char c : field)
        if (c < '0' || c > '9')
            return false;
    out = std::strtol(field.c_str(), nullptr, 10);
    return true;
}

// A value's type: the decimal digits of its 32-bit word, the form serialise writes, or the
// negative number earlier writers gave a type with the top bit set.
bool parseType(const std::string& field, int32_t& out)
{
    const bool negative = !field.empty() && field[0] == '-';
    const std::string digits = negative ? field.substr(1) : field;
    if (digits.empty() || digits.size() > 10)
        return false;
    uint64_t word = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        word = word * 10 + uint64_t(c - '0');
    }
    if (negative ? word == 0 || word > uint64_t(INT32_MAX) + 1 : word > UINT32_MAX)
        return false;
    out = negative ? int32_t(uint32_t(0) - uint32_t(word)) : int32_t(uint32_t(word));
    return true;
}

// A key path whose levels all have a name: not empty, no leading, trailing or doubled "\\".
bool everyLevelNamed(const std::u16string& key)
{
    if (key.empty())
        return false;
    size_t start = 0;
    for (;;) {
        size_t separator = key.find(u'\\', start);
        if (separator == start || start == key.size())
            return false;
        if (separator == std::u16string::npos)
            return true;
        start = separator + 1;
    }
}

std::string serialise(const Tree& tree)
{
    std::string out = std::string(kStoreHeader) + "\n";
    for (const auto& [folded, key] : tree) {
        out += "K " + escape(key.path) + "\n";
        for (const Value& value : key.values)
            out += "V " + escape(value.name) + " " + std::to_string(uint32_t(value.type)) + " " + hexOf(value.data) + "\n";
    }
    out += "E " + std::to_string(tree.size()) + "\n";
    return out;
}

// False for anything that is not a complete store: the file is then left alone.
bool parse(const std::string& text, Tree& tree)
{
    tree.clear();
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2 || lines.front() != kStoreHeader)
        return false;
    Key* current = nullptr;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string> fields = splitFields(lines[i]);
        if (fields[0] == "K" && fields.size() == 2) {
            std::u16string path;
            // A key with a nameless level could not be addressed, and would list itself as its
            // own subkey (a key "a\\" under "a").
            if (!unescape(fields[1], path) || !everyLevelNamed(path))
                return false;
            auto [entry, added] = tree.emplace(fold(path), Key{path, {}});
            if (!added)
                return false;
            current = &entry->second;
        } else if (fields[0] == "V" && fields.size() == 4 && current) {
            Value value;
            if (!unescape(fields[1], value.name) || !parseType(fields[2], value.type)
                || !parseHex(fields[3], value.data) || current->findValue(value.name))
                return false;
            current->values.push_back(std::move(value));
        } else {
            return false;
        }
    }
    std::vector<std::string> last = splitFields(lines.back());
    long count = 0;
    return last.size() == 2 && last[0] == "E" && parseCount(last[1], count) && size_t(count) == tree.size();
}

bool readFile(const std::string& file, std::string& out, bool& missing)
{
    missing = false;
    int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return missing;
    }
    out.clear();
    char piece[8192];
    for (;;) {
        ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        out.append(piece, size_t(n));
    }
    close(fd);
    return true;
}

bool writeFileReplacing(const std::string& store, const std::string& content)
{
    // A store linked from elsewhere is replaced where the link leads; the link stays.
    std::string file = store;
    if (!followLinksToEntry(file))
        return false;
    // A name of its own for every write: a temporary file a crashed writer left is neither
    // written through nor taken for this one's.
    // Others may read a new store but never write it, whatever the process's mask allows; an
    // existing one keeps the mode, group and extended attributes that it was given, its mode
    // from the temporary's making on, so that its content is never open to more readers than
    // before.
    struct stat old;
    const bool existed = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A store made read-only is not replaced behind its mode, as no file saved is.
    if (existed && (old.st_mode & S_IWUSR) == 0) {
        errno = EROFS;
        return false;
    }
    std::string temporary;
    int fd = createTemporaryBeside(file, temporary, existed ? (old.st_mode & 0666) : 0644);
    if (fd < 0)
        return false;
    if (existed)
        keepAttributesOf(fd, file.c_str(), old);
    bool ok = true;
    size_t done = 0;
    while (ok && done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    ok = ok && fsync(fd) == 0;
    // A duplicate keeps the temporary's lock until it is renamed or removed.
    const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    // The store's name lasts a power loss once its folder is synced. The previous store has lost
    // the name by then, leaving nothing to fall back to: a failed sync leaves the save made.
    if (ok)
        syncFolderOf(file.c_str());
    if (lock >= 0)
        close(lock);
    if (ok)
        removeStaleTemporaries(file, TemporaryNames::kAlsoFormerRegistryNames);
    return ok;
}

std::mutex& storeMutex()
{
    static std::mutex lock;
    return lock;
}

// A damaged store a write moved out of the way: its name and the name it is kept under.
struct SetAside
{
    String name;
    String keptAs;
};

// Moves a damaged store out of the way under the names setAsideUnreadableFile gives, so that a
// write can make a new store while what the damaged one holds stays for the user. A store that
// is a link is moved where the link leads, where the save then makes the new one; one made
// read-only stays, as no write replaces it. False when the store stays.
bool setAsideDamagedStore(const std::string& store, SetAside& moved)
{
    std::string file = store;
    struct stat info;
    if (!followLinksToEntry(file) || ::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
        || (info.st_mode & S_IWUSR) == 0)
        return false;
    String native;
    native.assignUtf8(file.c_str());
    FNPath path(native, kFile);
    moved.name.assign(path.getName());
    return moveUnreadableFileAside(path, moved.keptAs);
}

// withStore on the store file, holding its lock; moved tells what a write set aside.
bool withLockedStore(const std::string& file, bool write, const std::function<bool(Tree&)>& work, SetAside& moved)
{
    std::lock_guard<std::mutex> guard(storeMutex());
    if (write && !makeFolders(file))
        return false;
    std::string lockFile = file + ".lock";
    int lockFd = open(lockFile.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0644);
    if (lockFd >= 0)
        while (flock(lockFd, write ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    else if (write)
        return false;
    std::string content;
    bool missing = false;
    Tree tree;
    bool ok = readFile(file, content, missing);
    // A damaged store reads as nothing, and a write starts a new store in its place.
    const bool damaged = ok && !missing && !parse(content, tree);
    if (damaged)
        tree.clear();
    ok = ok && (write || !damaged);
    if (ok) {
        ok = work(tree);
        if (ok && damaged)
            ok = setAsideDamagedStore(file, moved);
        if (ok && write)
            ok = writeFileReplacing(file, serialise(tree));
    }
    if (lockFd >= 0)
        close(lockFd);
    return ok;
}

// Runs the work on the root's tree under the store lock; a work answering true with write set
// saves the tree, setting a damaged store aside first. False when the store is unknown, cannot be
// read, is damaged (for a read), or cannot be saved.
bool withStore(int32_t root, bool write, const std::function<bool(Tree&)>& work)
{
    std::string file = storeFile(root);
    if (file.empty())
        return false;
    SetAside moved;
    const bool ok = withLockedStore(file, write, work, moved);
    // The notice may show an alert, during which the program may use the registry again.
    if (!moved.keptAs.isEmpty())
        tellSetAside(moved.name, moved.keptAs);
    return ok;
}

// The key path of a path and its value name (empty for the default value).
bool resolve(const FPath& path, std::u16string& key, std::u16string& valueName)
{
    String keyText;
    if (path.isFolder()) {
        path.getFullPath(keyText);
        valueName.clear();
    } else {
        keyText.assign(path.getFolder());
        valueName = path.getName().text16();
    }
    key = keyText.text16();
    while (!key.empty() && key.back() == u'\\')
        key.pop_back();
    return everyLevelNamed(key);
}

// The direct subkeys of a key, in name order.
std::vector<const Key*> subkeysOf(const Tree& tree, const std::u16string& foldedKey)
{
    std::vector<const Key*> children;
    std::u16string prefix = foldedKey + u'\\';
    for (auto entry = tree.lower_bound(prefix); entry != tree.end(); ++entry) {
        if (entry->first.compare(0, prefix.size(), prefix) != 0)
            break;
        if (entry->first.find(u'\\', prefix.size()) == std::u16string::npos)
            children.push_back(&entry->second);
    }
    return children;
}

std::u16string lastLevel(const std::u16string& path) { return path.substr(path.rfind(u'\\') + 1); }

void ensureKey(Tree& tree, const std::u16string& key)
{
    for (size_t at = key.find(u'\\'); ; at = key.find(u'\\', at + 1)) {
        std::u16string level = at == std::u16string::npos ? key : key.substr(0, at);
        tree.emplace(fold(level), Key{level, {}});
        if (at == std::u16string::npos)
            return;
    }
}

// The data of the value at the path, when its type is the one asked (kAnyType: any), read in one
// reading of the store: a writer replacing the store between two readings could make a size
// found in the first too small for the value the second finds.
bool readValueData(int32_t root, const FPath& path, int32_t type, std::vector<uint8_t>& out)
{
    std::u16string key, name;
    if (!resolve(path, key, name))
        return false;
    return withStore(root, false, [&](Tree& tree) {
        auto entry = tree.find(fold(key));
        if (entry == tree.end())
            return false;
        const Value* value = entry->second.findValue(name);
        if (!value || (type != FRegistry::kAnyType && value->type != type))
            return false;
        out = value->data;
        return true;
    });
}

int32_t textValue(int32_t root, const FPath& path, String& out)
{
    std::vector<uint8_t> bytes;
    if (!readValueData(root, path, FRegistry::kText, bytes) || bytes.empty())
        return 0;
    const int32_t n = int32_t(bytes.size());
    std::u16string text;
    for (int32_t i = 0; i + 1 < n; i += 2) {
        char16_t unit = char16_t(bytes[size_t(i)] | (bytes[size_t(i) + 1] << 8));
        if (unit == 0)
            break;
        text += unit;
    }
    out.assign16(text.c_str());
    return n;
}

FUnknown* createEntry() { return new FRegistryEntry; }
FUnknown* createBackup() { return new FRegistryBackup; }

} // namespace

MetaClass FRegistryEntry::metaClass("FRegistryEntry", &createEntry, nullptr, &CmObject::metaClass);
MetaClass FRegistryBackup::metaClass("FRegistryBackup", &createBackup, nullptr, &CmObject::metaClass);

int32_t FRegistry::getValue(int32_t root, const FPath& path, void* buffer, int32_t size, int32_t type)
{
    std::vector<uint8_t> data;
    if (!buffer || size < 0 || !readValueData(root, path, type, data) || data.size() > size_t(size))
        return 0;
    if (!data.empty())
        std::memcpy(buffer, data.data(), data.size());
    return int32_t(data.size());
}

int32_t FRegistry::setValue(int32_t root, const FPath& path, const void* data, int32_t size, int32_t type)
{
    std::u16string key, name;
    if (size < 0 || (!data && size > 0) || !resolve(path, key, name))
        return 0;
    bool ok = withStore(root, true, [&](Tree& tree) {
        ensureKey(tree, key);
        Key& target = tree[fold(key)];
        Value* value = target.findValue(name);
        if (!value) {
            target.values.push_back(Value{name, type, {}});
            value = &target.values.back();
        }
        value->type = type;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        value->data.assign(bytes, bytes + size);
        return true;
    });
    return ok ? size : 0;
}

int32_t FRegistry::getMaxValueSize(int32_t root, const FPath& path)
{
    std::u16string key, name;
    if (!resolve(path, key, name))
        return 0;
    int32_t largest = 0;
    withStore(root, false, [&](Tree& tree) {
        auto entry = tree.find(fold(key));
        if (entry == tree.end())
            return false;
        for (const Value& value : entry->second.values)
            largest = std::max(largest, int32_t(value.data.size()));
        return true;
    });
    return largest;
}

bool FRegistry::getString(int32_t root, const FPath& path, String& out) { return textValue(root, path, out) > 0; }

bool FRegistry::setString(int32_t root, const FPath& path, const char16_t* text)
{
    std::u16string content = text ? std::u16string(text) : std::u16string();
    std::vector<uint8_t> bytes;
    for (char16_t unit : content) {
        bytes.push_back(uint8_t(unit & 0xFF));
        bytes.push_back(uint8_t(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    int32_t size = int32_t(bytes.size());
    return setValue(root, path, bytes.data(), size, kText) == size;
}

bool FRegistry::getInt32(int32_t root, const FPath& path, int32_t& out)
{
    int32_t value = 0;
    if (getValue(root, path, &value, 4, kInt32) != 4)
        return false;
    out = value;
    return true;
}

bool FRegistry::setInt32(int32_t root, const FPath& path, int32_t value)
{
    return setValue(root, path, &value, 4, kInt32) == 4;
}

bool FRegistry::getIntText(int32_t root, const FPath& path, int32_t& out)
{
    String text;
    return getString(root, path, text) && text.scanInt32(out, 0, true);
}

bool FRegistry::setIntText(int32_t root, const FPath& path, int32_t value)
{
    String text;
    text.printf16(u"%d", value);
    return setString(root, path, text.text16());
}

bool FRegistry::getInt64Text(int32_t root, const FPath& path, int64_t& out)
{
    String text;
    return getString(root, path, text) && text.scanInt64(out, 0, true);
}

bool FRegistry::setDoubleText(int32_t root, const FPath& path, double value)
{
    String text;
    text.printf16(u"%f", value);
    return setString(root, path, text.text16());
}

int32_t FRegistry::getBinary(int32_t root, const FPath& path, void* buffer, int32_t size)
{
    return getValue(root, path, buffer, size, kBinary);
}

int32_t FRegistry::setBinary(int32_t root, const FPath& path, const void* data, int32_t size)
{
    return setValue(root, path, data, size, kBinary);
}

bool FRegistry::deleteValue(int32_t root, const FPath& path)
{
    std::u16string key, name;
    if (!resolve(path, key, name))
        return false;
    return withStore(root, true, [&](Tree& tree) {
        auto entry = tree.find(fold(key));
        if (entry == tree.end())
            return false;
        std::vector<Value>& values = entry->second.values;
        std::u16string folded = fold(name);
        for (auto value = values.begin(); value != values.end(); ++value)
            if (fold(value->name) == folded) {
                values.erase(value);
                return true;
            }
        return false;
    });
}

bool FRegistry::deleteKey(int32_t root, const FPath& path)
{
    if (path.isFile())
        return deleteValue(root, path);
    std::u16string key, name;
    if (!resolve(path, key, name))
        return false;
    auto deleteLeaf = [&]() {
        return withStore(root, true, [&](Tree& tree) {
            std::u16string folded = fold(key);
            auto entry = tree.find(folded);
            if (entry == tree.end() || !subkeysOf(tree, folded).empty())
                return false;
            tree.erase(entry);
            return true;
        });
    };
    if (deleteLeaf())
        return true;
    if (countChildren(root, path, false) == 0)
        return false;
    std::vector<std::u16string> names;
    bool listed = withStore(root, false, [&](Tree& tree) {
        for (const Key* child : subkeysOf(tree, fold(key))) {
            std::u16string childName = lastLevel(child->path);
            if (int32_t(childName.size()) > kMaxDeletedSubkeyName)
                return false;
            names.push_back(childName);
        }
        return true;
    });
    if (!listed)
        return false;
    String folderText(key.c_str());
    folderText.appendChar16(u'\\');
    for (const std::u16string& childName : names) {
        IPtr<FPath> child = IPtr<FPath>::adopt(new FPath(ConstString(childName.c_str()), folderText, kFolder));
        if (!deleteKey(root, *child))
            return false;
    }
    return deleteLeaf();
}

int32_t FRegistry::countChildren(int32_t root, const FPath& path, bool values)
{
    std::u16string key, name;
    if (!resolve(path, key, name))
        return 0;
    int32_t count = 0;
    withStore(root, false, [&](Tree& tree) {
        std::u16string folded = fold(key);
        auto entry = tree.find(folded);
        if (entry == tree.end())
            return false;
        count = values ? int32_t(entry->second.values.size()) : int32_t(subkeysOf(tree, folded).size());
        return true;
    });
    return count;
}

bool FRegistry::getChild(FPath& out, int32_t root, const FPath& parent, int32_t index, bool values)
{
    std::u16string key, name, childName;
    if (index < 0 || !resolve(parent, key, name))
        return false;
    bool found = withStore(root, false, [&](Tree& tree) {
        std::u16string folded = fold(key);
        auto entry = tree.find(folded);
        if (entry == tree.end())
            return false;
        if (values) {
            if (size_t(index) >= entry->second.values.size())
                return false;
            childName = entry->second.values[size_t(index)].name;
        } else {
            std::vector<const Key*> children = subkeysOf(tree, folded);
            if (size_t(index) >= children.size())
                return false;
            childName = lastLevel(children[size_t(index)]->path);
        }
        return true;
    });
    if (!found || int32_t(childName.size()) > kMaxChildName)
        return false;
    out.assign(parent);
    out.descend(ConstString(childName.c_str()), values ? kFile : kFolder);
    return true;
}

bool FRegistry::isEmptyKey(int32_t root, const FPath& path)
{
    std::u16string key, name;
    if (!resolve(path, key, name))
        return true;
    bool empty = true;
    withStore(root, false, [&](Tree& tree) {
        std::u16string folded = fold(key);
        auto entry = tree.find(folded);
        if (entry == tree.end())
            return false;
        empty = subkeysOf(tree, folded).empty() && entry->second.values.size() <= 1;
        return true;
    });
    return empty;
}

bool FRegistry::getStoreFile(int32_t root, String& nativePath)
{
    std::string file = storeFile(root);
    if (file.empty())
        return false;
    nativePath.assignUtf8(file.c_str());
    return true;
}

FRegistryEntry::FRegistryEntry(int32_t root, FPath* path, const ConstString& value)
    : root_(root), path_(path), value_(value)
{
    if (path_)
        path_->addRef();
}

FRegistryEntry::~FRegistryEntry()
{
    if (path_)
        path_->release();
}

bool FRegistryEntry::apply(FRegistryBackup* backup)
{
    if (!path_)
        return false;
    if (backup)
        return backup->write(root_, *path_, value_);
    return FRegistry::setString(root_, *path_, value_.text16());
}

bool FRegistryEntry::revert(FRegistryBackup* backup)
{
    return backup && path_ && backup->restore(root_, *path_);
}

bool FRegistryEntry::isApplied()
{
    String current;
    return path_ && FRegistry::getString(root_, *path_, current) && current.compare(value_) == 0;
}

FRegistryBackup::FRegistryBackup(const char16_t* name) : name_(name)
{
    if (name_.isEmpty()) {
        name_.assign(getApplicationName());
        name_.append16(u".bak");
    }
}

FPath* FRegistryBackup::getBackupPath(const FPath* path) const
{
    if (!path)
        return nullptr;
    auto* out = new FPath;
    backupPath(*path, *out);
    return out;
}

void FRegistryBackup::backupPath(const FPath& path, FPath& out) const
{
    out.assign(path);
    if (path.isFolder()) {
        String key;
        path.getFullPath(key);
        out.setKind(kFile);
        out.setFolderText(key);
        out.setName(name_);
        return;
    }
    String name(name_);
    name.appendChar16(u'.');
    name.append(path.getName());
    out.setName(name);
}

bool FRegistryBackup::write(int32_t root, const FPath& path, const ConstString& value)
{
    String current;
    bool exists = FRegistry::getString(root, path, current);
    if (exists && current.compare(value) == 0)
        return true;
    IPtr<FPath> location = IPtr<FPath>::adopt(new FPath);
    backupPath(path, *location);
    // Without its backup the old text could not be put back: write nothing then.
    if (!FRegistry::setString(root, *location, exists ? current.text16() : kMissingValue))
        return false;
    String text(value);
    return FRegistry::setString(root, path, text.text16());
}

bool FRegistryBackup::restore(int32_t root, const FPath& path)
{
    IPtr<FPath> location = IPtr<FPath>::adopt(new FPath);
    backupPath(path, *location);
    String saved;
    if (!FRegistry::getString(root, *location, saved))
        return false;
    if (saved.compare(ConstString(kMissingValue)) == 0)
        FRegistry::deleteValue(root, path);
    else if (!FRegistry::setString(root, path, saved.text16()))
        return false;
    // The backup was just read: failing to delete it means the store could not be written (a
    // read-only one), and then the value could not have been deleted either.
    return FRegistry::deleteValue(root, *location);
}

} // namespace vorn
