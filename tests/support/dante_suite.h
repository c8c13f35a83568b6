#pragma once
// A test suite whose tests share one danted without authentication, started before the first
// test and stopped after the last.
#include <gtest/gtest.h>

#include <string>

#include "support/dante_fixture.h"
#include "support/qt_app.h"

class DanteSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestApp();
        dante_ = new DanteServer;
        if (!dante_->start(DanteServer::Method::None, error_)) ADD_FAILURE() << error_;
    }
    static void TearDownTestSuite() {
        EXPECT_TRUE(dante_->stop()) << "danted left running";
        delete dante_;
        dante_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(dante_->running()) << error_; }

    static inline DanteServer* dante_ = nullptr;
    static inline std::string error_;
};
