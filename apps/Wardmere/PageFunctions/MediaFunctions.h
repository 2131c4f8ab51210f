#pragma once
// Media page functions with a class of their own.

#include "apps/Wardmere/PageFunctions/GeneratedPageFunctions.h"
#include "apps/Wardmere/PageFunctions/PageFunctionBases.h"

// The media engine answers these two: their browser bodies are registered with the services
// (MediaFunctions.cpp), as the table's functions' are.
class QXH_canSaveMedia : public PageFunction {};
class QXH_getCanTelestrate : public QXH_getBoolFromBrowserProcess {
public:
    bool GetBoolInBrowserProcess() override;
};
class QXH_shouldEncryptMediaByDefault : public PageFunction {};

class QXH_getMediaControlsVisibility : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};

// The stroke-image variants run QXH_strokeShowImages's bodies under their own names; that
// browser body picks the action by the name.
class StrokeShowImagesVariant : public QXH_strokeShowImages {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override {
        QXH_strokeShowImages::ExecuteInRendererProcess(frame);
        return nullptr;
    }
    CefRefPtr<CefV8Value> ExecuteInBrowserProcess() override {
        return RunRegisteredBrowserBody("QXH_strokeShowImages");
    }
};
class QXH_strokeShowImagesFirst : public StrokeShowImagesVariant {};
class QXH_strokeShowImagesNext : public StrokeShowImagesVariant {};
class QXH_strokeShowImagesPrev : public StrokeShowImagesVariant {};
