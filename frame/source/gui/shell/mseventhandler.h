// MsEventHandler, the platform event handler of the application shell: the main frame window
// with its stored placement and the single-instance check, the message loop and its frame timer,
// native key messages into the key dispatch, wheel turns into the desktop's wheel routing, the
// application's activation and the input state.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"
#include "gui/graphics/urect.h"
#include "gui/os/win/iplatformwindow.h"

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vorn {

class MsMdiClient;
class UApplication;
struct UKeyCode;
class UWindow;

// A native message record as the platform delivers it.
struct MsMessage
{
    NativeHandle window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0; // the virtual key of a key message
    intptr_t lParam = 0;  // bit 30 of a key message: the key was down before (a repeat)
};

// One process-wide instance, never freed (counting does nothing). GUI thread only.
class MsEventHandler : public CmObject
{
public:
    VORN_DECLARE_TYPE(MsEventHandler, CmObject)

    // Native key message numbers.
    static constexpr uint32_t kKeyDown = 0x100;
    // SIGTERM, SIGINT and SIGHUP (see catchEndSignals).
    static constexpr int kEndSignalCount = 3;
    static constexpr uint32_t kKeyUp = 0x101;
    static constexpr uint32_t kSysKeyDown = 0x104;
    static constexpr uint32_t kSysKeyUp = 0x105;
    // The wheel delta of one notch.
    static constexpr int32_t kWheelNotch = 120;
    // The number that tells other processes that a start of this program listens: a process
    // that connects to instanceAddress and sends the single byte 0 in place of a document gets
    // it back as four bytes, least significant first. The same in every start.
    static constexpr uint32_t kIdentification = 0x6E726F56;
    // How many frame ticks a later start may take to write its document, and to confirm the
    // answer; one still writing then is dropped unread, one not confirming is dropped unopened.
    static constexpr int32_t kHandOverTicks = 300;
    // A handed-over document is UTF-8 of at most this many characters (a character outside the
    // Basic Multilingual Plane counts once); one longer, one that is no UTF-8, or one still
    // without its end after four bytes a character is refused unanswered.
    static constexpr int32_t kMaxHandedOverChars = 520;
    // The path of the socket file at which a start with a frame window listens for later starts
    // of this program, settings folder, host and display: the frame class name, a blank, the host
    // name, with a display a blank and its name (DISPLAY without the screen, "unix" as no host;
    // "#" and a digest of it where the whole name would not fit a socket's address),
    // and ".socket", in the folder "Instances" of the settings folder; the starts take turns
    // through the lock of the file of the same name with ".lock" beside it. That folder is made
    // owner-only for it; one found that is not this user's or not owner-only leaves every start
    // unchecked. The lock file is this user's owner-only regular file: one with other mode bits
    // is put right, anything else in its place replaced. The socket file is the owner's alone;
    // only processes of the same user are heard. A later start sends its document ended by a
    // byte 0 (without a document: the question for the identification, and it ends on the
    // answer). The first start answers one byte once it has the whole text; the later start
    // sends one byte back, and only that byte makes the first start open the document: under
    // the lock it reads it and closes the connection, and at that orderly end the later start
    // ends. One without that end within the end wait (see setEndWait) withdraws under the lock
    // (it sends one more byte) unless the end has come by then, runs itself and listens in place
    // of the start that hangs; under the lock the first start finds the withdrawal and does not
    // open the document, so it opens in one start only (a later start that cannot take the lock
    // waits on for the end). A first start that quits, or asks its quit questions, answers
    // nothing and reads no such byte; one that ends the connection without answering or with the
    // byte unread (it quits) is looked for again, and once its file is gone the later start
    // listens in its place; without the answer within the answer wait (see setAnswerWait) the
    // later start runs itself and listens in place of the busy start, whose end leaves the new
    // file.
    static std::string instanceAddress();
    // How long a later start waits for the first start's answer: 10 seconds unless set. Longer
    // than the first start reads a start still writing (kHandOverTicks frame ticks).
    static void setAnswerWait(int32_t milliseconds);
    // How long a later start that confirmed the answer waits for the first start to end the
    // connection: 10 seconds unless set.
    static void setEndWait(int32_t milliseconds);
    // How a start takes the lock of the socket file's folder: flock, unless set (a test makes it
    // fail); null puts flock back.
    using FolderLock = int (*)(int fd, int operation);
    static void setFolderLock(FolderLock lock);

    // {33E81A69-057F-4EB7-942E-8A6FB35751DB}, the platform interface it answers.
    static const FUID& iid();
    static MsEventHandler& instance();

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // --- The main frame window (the GUI controller's construction, main loop and end call these)

    // The single-instance check, then the frame window. When another start of the program with
    // the same settings folder runs, it is handed the document of this start's command line
    // (nothing when there is none) and the answer is false. Mode 3 (embedded) skips the check.
    // Otherwise the frame window is made (titled with the application's full title, not shown
    // yet) at the rectangle stored in the placement file "Frame" (see placeStoredFrame; without
    // a readable file: at the top left, 20 and 50 pixels smaller than the screens), becomes the
    // platform's application frame and the desktop's main window, and this start listens for
    // later ones: true. In mode 0 the frame holds the client window of the document windows
    // (getMdiClient), and document windows are made inside it. False also when the native
    // frame or client window cannot be made. Outside mode 3 the end signals are caught from here
    // on (catchEndSignals), so that one sent while the program starts is taken once its loop runs.
    bool createMainWindow(int32_t mode);
    // Releases the end signals (releaseEndSignals), gives the screen saver its kept setting back
    // (see setScreenSaverActive), stops listening and destroys the frame window; nothing more
    // without one. Document windows
    // still open in its client are cancelled first (closed without asking). Unless skipSave
    // (start-up failed) the placement file gets "maximized" and "size" (the frame's client area
    // in screen pixels, the restored one when the frame is maximised or minimised); a failed
    // save leaves the previous file.
    void closeMainWindow(bool skipSave);
    // Titles and shows the frame window: maximised unless the placement file's "maximized" is 0.
    // Nothing without a frame window; a null application titles it with the program name.
    void showFrame(UApplication* application);
    // Catches SIGTERM, SIGINT and SIGHUP (catchEndSignals), shows the frame window (showFrame),
    // opens the command line's document with the application, brings the frame to the front and
    // tells the application that start-up is done. Nothing of it needs a frame window except showing
    // it; a null application skips its steps.
    void startup(UApplication* application);
    // From the making of the frame window (or start-up) until the message loop ends, SIGTERM,
    // SIGINT and SIGHUP (the terminal closing) are noted for the frame timer (see messageLoop);
    // one ignored when they were first caught (a SIGHUP under "nohup", a SIGINT in a script's
    // background job) is left ignored.
    // releaseEndSignals puts back the dispositions they replaced and forgets a signal not yet
    // taken. Both may be called again. Main thread.
    void catchEndSignals();
    void releaseEndSignals();
    // Where a stored frame rectangle puts the frame: unchanged when it overlaps or touches the
    // desktop inset by 50 pixels on every side, else moved to (0, 0) with its size. A size past
    // the screens' bounding box is cut to it. False (rect unchanged) for an empty rectangle.
    static bool placeStoredFrame(const Rect& stored, const Rect& desktop, const Rect& screen, Rect& rect);
    // Runs the event loop with the 10 ms frame timer (the handover of later starts, then the
    // controller's idle pass) until stopLoop; the loop flag is set meanwhile. SIGTERM, SIGINT
    // and SIGHUP meanwhile end the session as logging off does: the frame timer asks the controller to
    // quit as at the end of a session (the questions of modified documents included), and a
    // second such signal while it asks ends the process at once; a quit the user cancelled
    // catches the signals again.
    void messageLoop();
    void stopLoop();
    bool isLooping() const { return looping_; }
    // The light pump of long operations: timers, paints and mouse moves, no keys or releases.
    void yieldPump();
    // Waits for and dispatches one batch; false when the loop was told to stop.
    bool pumpOne();
    bool isInputPending();
    // Null before createMainWindow and after closeMainWindow; no reference added.
    UWindow* getFrameWindow() const { return frame_; }
    // The client of the frame window in which the document windows live (multiple-document
    // mode 0 only); null without frame window and in other modes.
    MsMdiClient* getMdiClient() const { return mdiClient_.get(); }
    // Reads what later starts handed over, answers each start whose whole text it has with one
    // byte and opens its document with the application (the frame restored and brought to the
    // front first) once the start sends its byte back and, checked under the folder's lock (at
    // a later tick while another start holds it), has not withdrawn; one that ends its
    // connection or stays silent for kHandOverTicks ticks instead has given up, and its document
    // is dropped. Answers the processes that ask for the identification; the frame timer calls
    // it. It never waits: a tick reads what has arrived, up to a byte budget, and a start still
    // writing or not yet confirming is read on at the next ticks. Nothing while the controller asks whether to quit
    // and once it quits, nor while the application opens no document. While a modal window, a
    // menu or a drag runs, the confirmed documents are held, as a quit is, and open in the order
    // they came at the first call after that loop ended; the frame window's end drops them.
    // True when it opened a handed-over document.
    bool receiveHandedOver();

    // What the bytes a later start sent so far are.
    enum class HandOverText
    {
        kIncomplete, // more to come
        kQuestion,   // a first byte 0: the question for the identification
        kDocument,   // the document's text ended by a byte 0, nothing after it
        kRefused     // no document: bytes after the end, a text over the length limit or no UTF-8
    };
    // Reads the bytes a later start sent so far; path gets the document of kDocument, as the
    // text of the file those bytes name.
    static HandOverText readHandOverText(const std::string& received, String& path);

    // The process command line as one text, the program name quoted: read from the process
    // until set (a start of the program as another process would see it).
    void setCommandLine(const std::string& line) { commandLine_ = line; hasCommandLine_ = true; }
    std::string getCommandLine() const;
    // The document of a command line: the text after the program name (quoted, or up to the
    // first blank) and the blank behind it; false when it is empty.
    static bool parseCommandLineDocument(const std::string& line, std::string& document);
    // The document as a path that names the file from any folder: a relative one is joined to
    // the current folder (quotes around it stay around it); an absolute or empty one as it is.
    static std::string absoluteDocument(const std::string& document);
    // The name that tells starts of this installed program apart: "TrvdMain " and the
    // executable's name without extension.
    static String getFrameClassName();

    // Key-down, key-up and their system forms become a key record (as the native windows make
    // them, with the modifiers held now) offered to the GUI controller's key dispatch: true when
    // a taker consumed it (the window procedure then answers 0). False for other messages and
    // without controller.
    bool filterKeyMessage(const MsMessage& message);
    // The wheel delta (120 a notch, truncated towards zero) at the screen point goes to the
    // desktop's wheel routing in the hover window; true when a view took it. False for less
    // than a notch or without hover window.
    bool handleMouseWheel(int32_t delta, const UPoint& screen);
    // The application became active or inactive: the GUI controller is told, as inactive while
    // the frame window is minimised; nothing while the controller quits.
    void applicationActivated(bool active);
    // The modifier keys held now: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
    uint32_t getModifiers() const;
    // The buttons held now: 1 primary, 2 middle, 4 secondary.
    uint32_t getMouseButtons() const;
    bool isEscapePressed() const;
    // Waits while the key of the record (its modifiers aside) is held, running the controller's
    // yield step (the light pump without one) meanwhile: its repeats waiting in the queue are
    // dropped, and a press of another key ends the wait, staying queued. Also ends when the
    // yield step answers false or the loop is told to stop. False at once when the record names
    // no key of the keyboard (only named keys, letters and digits are found) or the key is not
    // held; else true.
    bool waitKeyRelease(const UKeyCode& key);
    // The printable character that the key of the scan code types unshifted in the current
    // keyboard layout; 0 when it types none.
    char16_t scanCodeToChar(uint8_t scanCode) const;
    // Switches the display's screen saver on or off; true. The first call that asks for another
    // state than the display has keeps the display's setting, which closeMainWindow gives back.
    // Switching on a screen saver that was off gives it the kept idle time, else the display's
    // default.
    bool setScreenSaverActive(bool active);

private:
    MsEventHandler() = default;
    ~MsEventHandler() override;
    static void frameTimer();
    // Writes the frame's placement into the placement file.
    static void saveFramePlacement(UWindow& frame);

    UWindow* frame_ = nullptr; // the creator's reference
    std::unique_ptr<MsMdiClient> mdiClient_;
    int32_t mode_ = 0;
    // What a later start has written so far, read on until it ends its connection.
    struct HandOver
    {
        int fd = -1;
        std::string text;
        int32_t ticks = 0;
        // Answered: the document, opened once the start confirms.
        bool answered = false;
        String path;
    };
    int listener_ = -1;
    // The socket file made for listener_ (its name in the open folder, its device and inode),
    // removed by the process that made it under the lock of listenerLock_.
    int listenerFolder_ = -1;
    int listenerLock_ = -1;
    std::string listenerName_;
    dev_t listenerDevice_ = 0;
    ino_t listenerInode_ = 0;
    pid_t listenerProcess_ = 0;
    std::vector<HandOver> handOvers_;
    // Confirmed documents not opened yet: they wait for the modal windows, menus and drags.
    std::vector<String> heldDocuments_;
    bool looping_ = false;
    bool endSignalsCaught_ = false;
    // The dispositions of SIGTERM, SIGINT and SIGHUP before catchEndSignals.
    struct sigaction previousEndActions_[kEndSignalCount]{};
    // Set once the screen saver was switched away from the display's setting, kept in
    // savedScreenSaver_ (its idle time in seconds, 0 when it was off).
    bool screenSaverChanged_ = false;
    int32_t savedScreenSaver_ = 0;
    std::string commandLine_;
    bool hasCommandLine_ = false;
    // The command line's document, absolute, read when the frame window is made: the start
    // later makes the program's folder the current one.
    std::string startDocument_;
};

} // namespace vorn
