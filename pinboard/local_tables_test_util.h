// A fixture of the local-table tests against the reference server: a server of the test's own as the
// default server of the list, with local processing on.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/app_services_test_util.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"

namespace pinboard::testing {

class LocalProcessingServerTest : public ::testing::Test {
protected:
    explicit LocalProcessingServerTest(std::vector<std::string> serverArgs) : serverArgs_(std::move(serverArgs)) {}

    void SetUp() override {
        if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
        server_ = std::make_unique<net::testing::RefServer>(serverArgs_);
        ASSERT_NE(server_->port(), 0);
        def_ = net::ServerList::Instance().FindOrAdd("127.0.0.1:" + std::to_string(server_->port()));
        net::ServerList::Instance().SetDefault(*def_);
        app_.runOptions = base::kRunOptionLocalProcessing;
    }
    void TearDown() override {
        app_.runOptions = base::kRunOptionSendUsage;
        net::ServerList::Instance().ClearForTest();
        server_.reset();
    }

    std::unique_ptr<net::testing::RefServer> server_;
    net::ServersDef* def_ = nullptr;
    base::testing::TestAppServices app_;

private:
    std::vector<std::string> serverArgs_;
};

}  // namespace pinboard::testing
