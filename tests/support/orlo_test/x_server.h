#pragma once
// A private Xvfb for the test suites of one test program: the first suite that needs it
// starts it, each suite ends it, and DISPLAY points at it (this process and the programs it
// starts only). Without Xvfb on the PATH the tests are skipped.
//
// A test program that includes this carries the x11 label, so that `ctest -LE x11` runs
// exactly the tests that need no X server (orlo_add_test defines ORLO_TEST_X11 for it).

#ifndef ORLO_TEST_X11
#error "this test starts an X server: give it the x11 label in its orlo_add_test(... LABELS ...)"
#endif

#include "orlo/platform/xvfb_server.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace orlo::test {

class XServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (server_ || !XvfbServer::Available()) return;
        std::string error;
        server_ = XvfbServer::Start(XvfbServer::Options{}, &error);
        if (!server_) {
            startError_ = error;
            return;
        }
        setenv("DISPLAY", server_->display().c_str(), 1);
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!XvfbServer::Available())
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): X11 test skipped";
        ASSERT_TRUE(server_) << "the private Xvfb did not start: " << startError_;
    }

    static const std::string& display() { return server_->display(); }

private:
    static inline std::unique_ptr<XvfbServer> server_;
    static inline std::string startError_;
};

}  // namespace orlo::test
