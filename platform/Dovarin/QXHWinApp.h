#pragma once
// The product's application base: a CWinApp named after the program. InitInstance and
// ExitInstance are the CWinApp ones (derived applications call them as their base).

#include <string>

#include "mfc/WinApp.h"

class QXHWinApp : public CWinApp {
public:
    explicit QXHWinApp(const std::string& appName);
    ~QXHWinApp() override = default;

    BOOL InitInstance() override;
    int ExitInstance() override;
};
