/*
 * Holds two one-way flags: each hook can only raise its own, so repeated or false notices change
 * nothing.
 */
#include "apps/Wardmere/WebHost/RendererHooks.h"

volatile bool g_isMainBrowserRenderer = false;
volatile bool g_crashNoticeRequested = false;

void MarkMainBrowserRenderer(CefRefPtr<CefDictionaryValue> extraInfo) {
    if (extraInfo && extraInfo->HasKey("isMainBrowser")) g_isMainBrowserRenderer = true;
}

void SetCrashNoticeRequested(bool requested) {
    if (requested) g_crashNoticeRequested = true;
}
