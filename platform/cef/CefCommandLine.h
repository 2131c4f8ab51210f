#pragma once
// A process command line: program, switches ("--name" or "--name=value") and arguments.
// "--" ends the switches; a "-" prefix is accepted like "--".

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "cef/CefBase.h"
#include "cef/CefString.h"

class CefCommandLine : public virtual CefBaseRefCounted {
public:
    using ArgumentList = std::vector<CefString>;
    using SwitchMap = std::map<CefString, CefString>;

    static CefRefPtr<CefCommandLine> CreateCommandLine();
    // The command line of this process (read from /proc/self/cmdline once).
    static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

    bool IsValid() { return true; }
    bool IsReadOnly() { return false; }
    CefRefPtr<CefCommandLine> Copy();
    void InitFromArgv(int argc, const char* const* argv);
    // Splits like the Windows shell: blanks separate, double quotes group, \" is a quote.
    void InitFromString(const CefString& commandLine);
    void Reset();
    void GetArgv(std::vector<CefString>& argv);
    CefString GetCommandLineString();
    CefString GetProgram();
    void SetProgram(const CefString& program);
    bool HasSwitches();
    bool HasSwitch(const CefString& name);
    CefString GetSwitchValue(const CefString& name);
    void GetSwitches(SwitchMap& switches);
    void AppendSwitch(const CefString& name);
    void AppendSwitchWithValue(const CefString& name, const CefString& value);
    bool HasArguments();
    void GetArguments(ArgumentList& arguments);
    void AppendArgument(const CefString& argument);
    void PrependWrapper(const CefString& wrapper);

private:
    void ParseArgs(const std::vector<std::string>& args);
    std::mutex m_mutex;
    std::string m_program;
    std::vector<std::pair<std::string, std::string>> m_switches;  // in order of appearance
    std::vector<std::string> m_arguments;
    std::vector<std::string> m_wrappers;
    IMPLEMENT_REFCOUNTING(CefCommandLine);
};
