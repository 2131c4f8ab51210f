/*
 * Reads words and quoted strings from NUL-terminated text through the caller's cursor, and writes
 * desktop launcher files. The parsers move the cursor as they consume text, so successive calls
 * walk along one line, and they hand results back in a caller's fixed-size buffer. The shortcut
 * code converts every text to its desktop-entry form before it touches the file, so a text that
 * cannot be converted leaves the disk unchanged.
 */
#include "Cindral/QxUtil.h"

#include "Anvelle/QxParse.h"

namespace {
// The same blanks as QxParse's words.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Stops at the terminating NUL, so the cursor never leaves the text. It must not be null here.
void SkipBlanks(const char*& cursor) {
    while (*cursor && IsBlank(*cursor)) ++cursor;
}

// Copies [begin, end) into out, cut to fit, always NUL-terminated.
void CopyCut(const char* begin, const char* end, char* out, size_t size) {
    if (!out || size == 0) return;
    size_t n = 0;
    // One byte is kept for the NUL: with size 4, "abcdef" is stored as "abc".
    while (begin + n < end && n + 1 < size) {
        out[n] = begin[n];
        ++n;
    }
    out[n] = '\0';
}
}  // namespace

bool QxUtil::parseStringValue(const char*& cursor, char* out, size_t size) {
    // The settings readers use the word even when the read fails, so it is emptied first.
    if (out && size != 0) out[0] = '\0';
    return QxParse::parseStringValue(cursor, out, size);
}

bool QxUtil::parseQuotedStringValue(const char*& cursor, char* out, size_t size) {
    // An empty range copies nothing but still terminates out, so both failure returns below leave
    // it empty.
    CopyCut(cursor, cursor, out, size);
    if (!cursor) return false;
    SkipBlanks(cursor);
    // On this failure the cursor has already moved past the blanks.
    if (*cursor != '"') return false;
    ++cursor;
    const char* begin = cursor;
    while (*cursor && *cursor != '"') ++cursor;
    // The cut limits only the copy. The cursor already stands at the closing quote, so an overlong
    // string is still consumed whole.
    CopyCut(begin, cursor, out, size);
    // Without a closing quote the cursor stays on the final NUL.
    if (*cursor == '"') ++cursor;
    return true;
}

// ---- desktop shortcuts ----

#include <sys/stat.h>

#include <filesystem>

#include "Anvelle/Logger.h"
#include "win32/LockedFile.h"
#include "win32/RegistryUrlHandlers.h"

namespace {
std::string SafeFileName(const std::string& name) {
    std::string out;
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and fall below 0x20.
    for (unsigned char c : name)
        out += (c == '/' || c < 0x20 || c == 0x7f) ? '_' : static_cast<char>(c);
    while (!out.empty() && out.front() == '.') out.erase(0, 1);
    // "../a" ends up as "_a". A name made only of dots becomes empty, which createShortcut
    // refuses.
    return out;
}

}  // namespace

bool QxUtil::createShortcut(const std::string& folder, const std::string& targetProgram,
                            const std::string& name, const std::string& workingFolder,
                            const std::string& arguments, bool runAsAdministrator) {
    const std::string fileName = SafeFileName(name);
    std::error_code ec;
    if (folder.empty() || targetProgram.empty() || fileName.empty() || runAsAdministrator ||
        !std::filesystem::is_directory(folder, ec)) {
        QX_LOG("ERROR: cannot create the shortcut \"%s\" in \"%s\".", name.c_str(), folder.c_str());
        return false;
    }
    // Exec holds the program and the Windows command line's arguments, each quoted for the
    // desktop (DesktopArgumentsFromCommand splits by Windows rules).
    const auto program = win32::DesktopStringValue(win32::DesktopExecWord(targetProgram));
    const auto rest = win32::DesktopArgumentsFromCommand(arguments);
    const auto entryName = win32::DesktopStringValue(name);
    const auto path = win32::DesktopStringValue(workingFolder);
    if (!program || !rest || !entryName || !path) {
        QX_LOG(
            "ERROR: cannot create the shortcut \"%s\": a control character in its name, folder or command.",
            name.c_str());
        return false;
    }
    std::string exec = *program;
    if (!rest->empty()) exec += " " + *rest;
    const std::string entry = "[Desktop Entry]\nType=Application\nName=" + *entryName +
                              "\nExec=" + exec + "\nPath=" + *path + "\nTerminal=false\n";
    const std::filesystem::path file = std::filesystem::path(folder) / (fileName + ".desktop");
    if (!win32::EditFileLocked(
            file,
            [&](std::string& text) {
                // Earlier content is discarded, so creating the same shortcut again replaces it.
                text = entry;
                return true;
            },
            0755)) {
        QX_LOG("ERROR: cannot write the shortcut %s.", file.c_str());
        return false;
    }
    ::chmod(file.c_str(), 0755);  // an existing entry keeps its mode otherwise
    return true;
}
