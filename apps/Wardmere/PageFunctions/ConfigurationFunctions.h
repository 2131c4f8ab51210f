#pragma once
// Configuration page functions with a class of their own.

#include "apps/Wardmere/PageFunctions/PageFunction.h"

// (INI file number, section, key, default): the key's text. -1 is the station's own generic
// INI; 0 to 10 name the product's INI files; other numbers give no value.
class QXH_readIniValue : public PageFunction {
public:
    CefRefPtr<CefV8Value> ExecuteInRendererProcess(CefRefPtr<CefFrame> frame) override;
};
