#pragma once
// Opens the station's user documentation: the online reference manual on the help host of the
// network environment when the fleet service or the internet answers, else the quick
// reference guide installed with the program. Read-only after construction, so the UI thread
// (F1) and REST tasks may call it at once; the opening itself runs on a worker thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

struct VixaReferenceHelpManagerImpl;

class VixaReferenceHelpManager {
public:
    // Whether online help can be reached; by default the fleet service, failing that the
    // internet within 1000 ms. Tests pass their own.
    using Reachability = std::function<bool()>;
    explicit VixaReferenceHelpManager(Reachability reachability = nullptr);
    virtual ~VixaReferenceHelpManager();

    virtual bool ShowReferenceManual();
    virtual bool ShowQuickReferenceManual();

    std::string GetReferenceManualUrl() const;
    std::filesystem::path GetQuickReferenceManualUrl() const;

private:
    std::shared_ptr<VixaReferenceHelpManagerImpl> m_impl;
};
