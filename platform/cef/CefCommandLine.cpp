/*
 * Parses a process command line into wrapper tokens, a program, switches and plain arguments, and
 * writes it back out as a vector or as one quoted string. InitFromString and InitFromArgv both
 * turn their input into tokens for ParseArgs, which replaces the whole parsed state. Switch names
 * are lowercased when stored and when looked up, so the case of a name doesn't matter. One mutex
 * guards the four fields; it isn't recursive, so a method that calls another locking method must
 * not hold it.
 */
#include "cef/CefCommandLine.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cef/EngineUrl.h"

namespace {
// A lone "-" fails the size test and so counts as a plain argument.
bool IsSwitch(const std::string& arg) {
    return arg.size() > 1 && arg[0] == '-' && arg != "--";
}

using cef_engine::LowerAscii;

std::string Quote(const std::string& arg) {
    // Empty text is quoted as well; without the pair of quotes an empty argument would vanish when
    // the string is split again.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
    std::string out = "\"";
    for (char c : arg) {
        if (c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The flag any records that a token has begun, even one with no characters. It lets a quoted empty
// string count as an argument while a run of blanks adds nothing: a "b c" "" gives three tokens,
// a, b c and an empty one.
std::vector<std::string> SplitShell(const std::string& text) {
    std::vector<std::string> out;
    std::string current;
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // This test must come before the plain quote test, or an escaped quote would toggle
        // inQuotes. A backslash before any other character is copied as it is.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            current += '"';
            ++i;
            any = true;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}
}  // namespace

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
    return new CefCommandLine();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
    // The static is initialized once, even with concurrent first calls. Every caller gets the same
    // object, so a change made through it is seen by all; use Copy for a private one.
    static CefRefPtr<CefCommandLine> global = [] {
        CefRefPtr<CefCommandLine> line = CreateCommandLine();
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. If the file
        // can't be opened, the text is empty and so is the resulting command line.
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string current;
        for (char c : all) {
            // The kernel ends each argument with a NUL, so two in a row mean an empty argument,
            // which is kept.
            if (c == '\0') {
                args.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        if (!current.empty()) args.push_back(current);
        std::vector<const char*> argv;
        // These pointers refer into args, which must stay unchanged until InitFromArgv has copied
        // the strings.
        for (auto& a : args) argv.push_back(a.c_str());
        line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
        return line;
    }();
    return global;
}

CefRefPtr<CefCommandLine> CefCommandLine::Copy() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The new object isn't shared yet, so only the source's lock is needed.
    CefRefPtr<CefCommandLine> copy = CreateCommandLine();
    copy->m_program = m_program;
    copy->m_switches = m_switches;
    copy->m_arguments = m_arguments;
    copy->m_wrappers = m_wrappers;
    return copy;
}

// The caller must hold m_mutex. Old contents go first, wrappers included, so an empty list doubles
// as a reset.
void CefCommandLine::ParseArgs(const std::vector<std::string>& args) {
    m_program.clear();
    m_switches.clear();
    m_arguments.clear();
    m_wrappers.clear();
    if (args.empty()) return;
    m_program = args[0];
    bool switchesDone = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is dropped; after it everything, even a further "--", is an
        // argument.
        if (!switchesDone && arg == "--") {
            switchesDone = true;
        } else if (!switchesDone && IsSwitch(arg)) {
            std::string body = arg.substr(arg[1] == '-' ? 2 : 1);
            const auto eq = body.find('=');
            // With no "=", eq is npos and substr takes the whole body. "--Mode=A=b" splits at the
            // first "=" into the name "mode" and the value "A=b", whose case is kept.
            std::string name = LowerAscii(body.substr(0, eq));
            std::string value = eq == std::string::npos ? "" : body.substr(eq + 1);
            m_switches.emplace_back(name, value);
        } else {
            m_arguments.push_back(arg);
        }
    }
}

void CefCommandLine::InitFromArgv(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // A null entry becomes an empty string, since a std::string can't be built from null.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    std::lock_guard<std::mutex> lock(m_mutex);
    ParseArgs(args);
}

void CefCommandLine::InitFromString(const CefString& commandLine) {
    auto args = SplitShell(commandLine.ToString());
    std::lock_guard<std::mutex> lock(m_mutex);
    ParseArgs(args);
}

void CefCommandLine::Reset() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ParseArgs({});
}

void CefCommandLine::GetArgv(std::vector<CefString>& argv) {
    std::lock_guard<std::mutex> lock(m_mutex);
    argv.clear();
    // Wrappers come before the program so that they are what gets launched. Switches follow in
    // stored order, all written with "--", and one with an empty value is written without "=".
    for (auto& w : m_wrappers) argv.emplace_back(w);
    argv.emplace_back(m_program);
    for (auto& [name, value] : m_switches)
        argv.emplace_back("--" + name + (value.empty() ? "" : "=" + value));
    for (auto& a : m_arguments) argv.emplace_back(a);
}

CefString CefCommandLine::GetCommandLineString() {
    std::vector<CefString> argv;
    // GetArgv takes the lock itself, so it must not be held here.
    GetArgv(argv);
    std::string out;
    for (auto& a : argv) {
        if (!out.empty()) out += ' ';
        out += Quote(a.ToString());
    }
    return out;
}

CefString CefCommandLine::GetProgram() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_program;
}
void CefCommandLine::SetProgram(const CefString& program) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_program = program.ToString();
}
bool CefCommandLine::HasSwitches() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_switches.empty();
}
bool CefCommandLine::HasSwitch(const CefString& name) {
    const std::string key = LowerAscii(name.ToString());
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_switches.begin(), m_switches.end(),
                       [&](auto& s) { return s.first == key; });
}
CefString CefCommandLine::GetSwitchValue(const CefString& name) {
    const std::string key = LowerAscii(name.ToString());
    std::lock_guard<std::mutex> lock(m_mutex);
    // Searching backwards makes the last of several equal switches win, so an appended switch
    // overrides a parsed one.
    for (auto it = m_switches.rbegin(); it != m_switches.rend(); ++it)
        if (it->first == key) return it->second;
    return CefString();
}
void CefCommandLine::GetSwitches(SwitchMap& switches) {
    std::lock_guard<std::mutex> lock(m_mutex);
    switches.clear();
    // Later entries overwrite earlier ones, which agrees with GetSwitchValue.
    for (auto& [name, value] : m_switches) switches[name] = value;
}
void CefCommandLine::AppendSwitch(const CefString& name) {
    AppendSwitchWithValue(name, CefString());
}
void CefCommandLine::AppendSwitchWithValue(const CefString& name, const CefString& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_switches.emplace_back(LowerAscii(name.ToString()), value.ToString());
}
bool CefCommandLine::HasArguments() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_arguments.empty();
}
void CefCommandLine::GetArguments(ArgumentList& arguments) {
    std::lock_guard<std::mutex> lock(m_mutex);
    arguments.assign(m_arguments.begin(), m_arguments.end());
}
void CefCommandLine::AppendArgument(const CefString& argument) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_arguments.push_back(argument.ToString());
}
void CefCommandLine::PrependWrapper(const CefString& wrapper) {
    auto parts = SplitShell(wrapper.ToString());
    std::lock_guard<std::mutex> lock(m_mutex);
    // The tokens keep their own order but go ahead of earlier wrappers: adding "a b" and then "c"
    // gives c, a, b.
    m_wrappers.insert(m_wrappers.begin(), parts.begin(), parts.end());
}
