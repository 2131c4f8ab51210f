#pragma once
// Every public header of the engine layer.

#include "cef/CefApp.h"
#include "cef/CefBase.h"
#include "cef/CefBrowser.h"
#include "cef/CefClient.h"
#include "cef/CefCommandLine.h"
#include "cef/CefCookie.h"
#include "cef/CefRequest.h"
#include "cef/CefResourceHandler.h"
#include "cef/CefString.h"
#include "cef/CefTask.h"
#include "cef/CefV8.h"
#include "cef/CefValues.h"
