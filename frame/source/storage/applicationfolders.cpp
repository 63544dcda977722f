// The application's folders, found from the executable's location and the XDG environment.
#include "storage/applicationfolders.h"

#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstdlib>
#include <string>
#include <limits.h>
#include <unistd.h>

namespace vorn {

namespace {

// Keeps the process-wide folders and names in one static object and hands them out.
// initApplicationFolders fills the folders from the executable's link, fixed paths and the
// environment. The getters return references into that object, so running it again changes what
// earlier callers hold. The application and maker names form part of the user settings path and
// must be set before that call. xdgFolder and readShellFolder supply the configuration folder,
// while the user's and computer's names come through two separately installed function pointers.
struct Folders
{
    Folders()
        : program(IPtr<FNPath>::adopt(new FNPath(kFolder))), system(IPtr<FNPath>::adopt(new FNPath(kFolder))),
          temporary(IPtr<FNPath>::adopt(new FNPath(kFolder))), settings(IPtr<FNPath>::adopt(new FNPath(kFolder))),
          commonMaker(IPtr<FNPath>::adopt(new FNPath(kFolder)))
    {
    }

    String executableName;
    String applicationName;
    String makerFolderName{"Tarvolund"};
    IPtr<FNPath> program;
    IPtr<FNPath> system;
    IPtr<FNPath> temporary;
    IPtr<FNPath> settings;
    IPtr<FNPath> commonMaker;
    void* moduleHandle = nullptr;
    bool initialised = false;
};

Folders& folders()
{
    // Built on the first call, so code running during static initialisation elsewhere can already
    // use it.
    static Folders values;
    return values;
}

// A folder path from native text ("/" separators), each byte outside UTF-8 kept as itself.
void setFromNative(FNPath& path, const char* text)
{
    String portable;
    FNFileSystem::nativeToText(text, portable);
    path.setPath(portable, kFolder);
}

} // namespace

const char* absoluteEnvironmentFolder(const char* name)
{
    const char* value = std::getenv(name);
    // An empty value fails the same test, as its first character is the terminator.
    return value && value[0] == '/' ? value : nullptr;
}

bool initApplicationFolders()
{
    Folders& f = folders();
    char exe[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", exe, PATH_MAX);
    // readlink writes no terminator. It stores at most PATH_MAX bytes, so index n still lies
    // inside the array, which is one byte longer. When the link cannot be read, the executable
    // name and program folder keep what they had.
    if (n > 0) {
        exe[n] = 0;
        FNPath executable(kFile);
        String portable;
        FNFileSystem::nativeToText(exe, portable);
        executable.setPath(portable, kFile);
        f.executableName = executable.getName();
        // Drops the file name, so /opt/demo/bin/demo leaves /opt/demo/bin.
        executable.ascend();
        f.program->assign(executable);
        f.program->setKind(kFolder);
    }
    setFromNative(*f.system, "/usr/lib");
    const char* temporary = absoluteEnvironmentFolder("TMPDIR");
    setFromNative(*f.temporary, temporary ? temporary : "/tmp");
    // A cut text would name another folder: one past the path limit gives way to /tmp.
    if (f.temporary->fullLength() > FNPath::kMaxNativeLength)
        setFromNative(*f.temporary, "/tmp");

    FNFileSystem& files = FNFileSystem::instance();
    IPtr<FNPath> appData = IPtr<FNPath>::adopt(readShellFolder(ConstString(u"AppData")));
    if (!appData) {
        f.settings->assign(*f.program);
    } else {
        FNPath maker(*appData);
        // With HOME=/home/ann, no XDG_CONFIG_HOME and the application name Demo, the steps below
        // lead to /home/ann/.config/Tarvolund/Demo_64. The outer folder is created before the one
        // inside it.
        maker.descend(f.makerFolderName, kFolder);
        files.createFolder(&maker);
        // A copy takes the legal spelling and the suffix, so getApplicationName still returns the
        // name as it was set.
        String name(f.applicationName);
        files.makeValidName(name, 0, true);
        name.append16(u"_64");
        maker.descend(name, kFolder);
        files.createFolder(&maker);
        f.settings->assign(maker);
    }
    f.settings->setKind(kFolder);
    f.initialised = true;
    return true;
}

bool hasApplicationFolders() { return folders().initialised; }

const String& getExecutableName() { return folders().executableName; }
const String& getApplicationName() { return folders().applicationName; }
void setApplicationName(const ConstString& name) { folders().applicationName.assign(name); }
const String& getMakerFolderName() { return folders().makerFolderName; }
void setMakerFolderName(const ConstString& name) { folders().makerFolderName.assign(name); }
const FNPath& getProgramFolder() { return *folders().program; }
const FNPath& getTemporaryFolder() { return *folders().temporary; }
const FNPath& getSystemFolder() { return *folders().system; }
const FNPath& getUserSettingsFolder() { return *folders().settings; }
const FNPath& getCommonMakerFolder() { return *folders().commonMaker; }

void setModuleHandle(void* handle) { folders().moduleHandle = handle; }
void* getModuleHandle() { return folders().moduleHandle; }

FNPath* newStandardFolderPath(int32_t kind)
{
    Folders& f = folders();
    switch (kind) {
    case 1:
        return new FNPath(*f.program);
    case 2:
        return new FNPath(*f.system);
    case 3:
        return new FNPath(*f.temporary);
    case 4:
        return new FNPath(*f.settings);
    default:
        return nullptr;
    }
}

namespace {

// Constant initialisation puts the nulls in place before dynamic initialisers run, so queries
// installed from one of those are not overwritten afterwards.
constinit NameQuery gUserNameQuery = nullptr;
constinit NameQuery gComputerNameQuery = nullptr;

} // namespace

void setNameQueries(NameQuery userName, NameQuery computerName)
{
    gUserNameQuery = userName;
    gComputerNameQuery = computerName;
}

// Without an installed query no call is made and out stays as it was.
bool getUserName(String& out) { return gUserNameQuery && gUserNameQuery(out); }

bool getComputerName(String& out) { return gComputerNameQuery && gComputerNameQuery(out); }

bool xdgFolder(const char* variable, const char* belowHome, std::string& out)
{
    if (const char* named = absoluteEnvironmentFolder(variable)) {
        out = named;
        return true;
    }
    const char* home = absoluteEnvironmentFolder("HOME");
    if (!home)
        return false;
    out = std::string(home) + "/" + belowHome;
    return true;
}

FNPath* readShellFolder(const ConstString& valueName)
{
    if (valueName.compare(ConstString(u"AppData")) != 0)
        return nullptr;
    std::string folder;
    if (!xdgFolder("XDG_CONFIG_HOME", ".config", folder))
        return nullptr;
    auto* path = new FNPath(kFolder);
    setFromNative(*path, folder.c_str());
    return path;
}

} // namespace vorn
