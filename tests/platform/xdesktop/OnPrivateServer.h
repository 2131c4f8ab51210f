#pragma once
// A test on a private X server of its own. DISPLAY names it for the test's length, as the code
// under test opens its own connections, and the test's client is connected to it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/VirtualDisplay.h"

template <class Client>
class OnPrivateServer : public ::testing::Test {
protected:
    OnPrivateServer(int width, int height) : server(width, height), client(server.Name()) {}

    void SetUp() override {
        if (!server.Available()) GTEST_SKIP() << server.Problem();
        if (const char* old = std::getenv("DISPLAY")) m_savedDisplay = old;
        setenv("DISPLAY", server.Name().c_str(), 1);
        m_displayNamed = true;
        ASSERT_TRUE(client.Open());
    }
    void TearDown() override {
        if (!m_displayNamed) return;
        if (m_savedDisplay)
            setenv("DISPLAY", m_savedDisplay->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    // Whether a derived SetUp goes on after this one.
    static bool Ready() { return !IsSkipped() && !HasFatalFailure(); }

    VirtualDisplay server;
    Client client;

private:
    std::optional<std::string> m_savedDisplay;
    bool m_displayNamed = false;
};
