#pragma once
// Small text parsers over a moving cursor, for line-based settings files, and the start of a
// program.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "win32/Types.h"

class QxUtil {
public:
    // One local storage partition: its mount point and sizes in megabytes.
    struct DiskSpace {
        std::string drive;
        std::uint32_t freeMegabytes = 0;
        std::uint32_t totalMegabytes = 0;
    };
    // The station's local storage partitions (QxUtilDiskSpace.cpp): every mounted block device
    // (/proc/self/mounts, each device once, in mount order) with its space (statvfs). Returns
    // an error text, empty on success.
    static std::string GetLocalStorageDiskSpace(std::vector<DiskSpace>& partitions);
    static std::string GetLocalStorageDiskSpace(std::vector<DiskSpace>& partitions,
                                                const std::string& mountsFile);

    // Makes the product's shared data record (Cindral/ShareData.h) once; true when it exists.
    static bool initShareData();
    // A session's elapsed time as "h:mm:ss" (QxUtilElapsedTime.cpp).
    static std::string convertElapsedTimeToString(std::uint32_t seconds);

    // The next blank-separated word, read as QxParse::parseStringValue reads it (cut to
    // size - 1 characters, cursor past the word; unmoved when there is none). out is emptied
    // first, so a failed read never leaves an earlier word in it. False when there is no word.
    static bool parseStringValue(const char*& cursor, char* out, size_t size);
    // Skips blanks, expects a double quote and copies everything up to the next double quote
    // (or the end of the text) into out, cut to size - 1 characters and NUL-terminated; the
    // cursor moves past the closing quote. False when no opening quote follows (out is then
    // empty).
    static bool parseQuotedStringValue(const char*& cursor, char* out, size_t size);

    // A shortcut on the desktop: the desktop entry "<folder>/<name>.desktop" that starts
    // targetProgram with arguments (a Windows command line) in workingFolder. The name is made
    // safe for a file name ('/' and control characters become '_', a leading '.' is dropped).
    // The entry is written atomically and marked executable, so desktops offer to launch it.
    // The flag (a Windows "run as administrator" bit) is not available and must be false.
    // False when a text is empty, the folder does not exist, or the write fails (logged).
    static bool createShortcut(const std::string& folder, const std::string& targetProgram,
                               const std::string& name, const std::string& workingFolder,
                               const std::string& arguments, bool runAsAdministrator);

    // Starts a program: commandLine is the program and its arguments separated by blanks
    // (no shell, so nothing in it is interpreted), directory the working folder (null: the
    // current one). flags and show are kept for callers (no console, window state). When
    // process is given it receives the child's handle (win32/Process.h), else the child runs on
    // unwatched. False (logged) when the program cannot be started.
    static bool runProcess(const char* commandLine, const char* directory, unsigned flags, int show,
                           HANDLE* process);

    // ---- station utilities (QxUtilStation.cpp) ----
    // A whole decimal int (optional sign, digits only); false for anything else or overflow.
    static bool parseIntValue(const std::string& text, int& value);
    // Whether the window has the keyboard focus; a window that exists counts as focused here
    // (there is no desktop focus), a test may say otherwise.
    static bool HasFocus(HWND hwnd);
    static void SetFocusTestResult(std::function<bool(HWND)> test);  // empty: the default
    // Brings the window to the front and gives it the focus; true when it is the foreground
    // window afterwards (a minimized or missing window is not brought up). flags: unused, 0.
    static bool StealFocus(HWND hwnd, int flags);
    // The folder dialog, answered by a policy (no person): true with the chosen folder.
    // The default policy chooses nothing (false), as a cancelled dialog.
    using FolderChoice =
        std::function<bool(std::filesystem::path& chosen, HWND owner,
                           const std::filesystem::path& startFolder, const std::string& title)>;
    static bool browseForFolder(std::filesystem::path& chosen, HWND owner,
                                const std::filesystem::path& startFolder, const std::string& title);
    static FolderChoice SetFolderChoicePolicy(FolderChoice policy);  // returns the previous one
};
