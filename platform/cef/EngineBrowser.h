#pragma once
// What both engines' browsers answer alike: the frame queries, from the browser's frame list,
// and the close requests, which run the engine's close sequence on the UI thread.
//
// Derived (the engine's browser class) has Engine()->Post, DoCloseOnUi(bool force) and its
// frames as Frames() (main frame first) and MainFrame().

#include <string>
#include <vector>

#include "Anvelle/Logger.h"
#include "cef/CefBrowser.h"
#include "cef/CefTask.h"

namespace cef_engine {

template <class Derived>
class EngineBrowser : public CefBrowser, public CefBrowserHost {
public:
    // CefBrowser
    CefRefPtr<CefFrame> GetMainFrame() override { return Self()->MainFrame(); }
    CefRefPtr<CefFrame> GetFocusedFrame() override { return Self()->MainFrame(); }
    CefRefPtr<CefFrame> GetFrameByIdentifier(const CefString& identifier) override {
        for (auto& frame : Self()->Frames())
            if (frame->GetIdentifier() == identifier) return frame;
        return nullptr;
    }
    CefRefPtr<CefFrame> GetFrameByName(const CefString& name) override {
        for (auto& frame : Self()->Frames())
            if (frame->GetName() == name) return frame;
        return nullptr;
    }
    size_t GetFrameCount() override { return Self()->Frames().size(); }
    void GetFrameIdentifiers(std::vector<CefString>& identifiers) override {
        identifiers.clear();
        for (auto& frame : Self()->Frames()) identifiers.push_back(frame->GetIdentifier());
    }
    void GetFrameNames(std::vector<CefString>& names) override {
        names.clear();
        for (auto& frame : Self()->Frames()) names.push_back(frame->GetName());
    }

    // CefBrowserHost
    CefRefPtr<CefBrowser> GetBrowser() override { return this; }
    void CloseBrowser(bool forceClose) override {
        CefRefPtr<Derived> self = Self();
        if (!Self()->Engine()->Post(TID_UI, [self, forceClose] { self->DoCloseOnUi(forceClose); }))
            QX_LOG("WARNING: CloseBrowser after the engine stopped (browser %d).",
                   Self()->GetIdentifier());
    }
    // The close goes through the client's DoClose first: never closed at once.
    bool TryCloseBrowser() override {
        CloseBrowser(false);
        return false;
    }
    bool IsReadyToBeClosed() override { return true; }

private:
    Derived* Self() { return static_cast<Derived*>(this); }
};

}  // namespace cef_engine
