#pragma once
// Starts the headless engine for one test and shuts it down after.

#include <gtest/gtest.h>

#include "HandlerThreads.h"
#include "cef/Cef.h"
#include "cef/EngineTestSurface.h"

class EngineFixture : public ::testing::Test {
protected:
    void StartEngine(CefRefPtr<CefApp> app = nullptr,
                     std::function<CefRefPtr<CefApp>()> rendererApp = {},
                     const CefSettings& settings = CefSettings()) {
        CefSetRendererAppFactory(std::move(rendererApp));
        static char program[] = "engine_test";
        static char* argv[] = {program, nullptr};
        CefMainArgs args(1, argv);
        ASSERT_EQ(CefExecuteProcess(args, app, nullptr), -1);
        ASSERT_TRUE(CefInitialize(args, settings, app, nullptr));
        m_started = true;
    }
    void TearDown() override {
        HandlerThreads::JoinAll();
        if (m_started) CefShutdown();
        CefSetRendererAppFactory({});
    }

private:
    bool m_started = false;
};
