// A test suite over one Dovecot, started once for the suite with the mail
// users `Users` gives; where it cannot start, every test is skipped with the
// reason. Each test may run for `LimitSeconds`.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "dovecot_peer.h"
#include "watchdog.h"

namespace vantory::email_inbox::testing {

template <std::vector<MailUser> (*Users)(), int LimitSeconds>
class DovecotSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer_ = DovecotPeer::start(Users(), why_not_).release();
    // The peer's certificates are signed by its own test authority.
    if (peer_) ::setenv("SSL_CERT_FILE", (peer_->tls_dir() / "ca.pem").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  void SetUp() override {
    if (!peer_) GTEST_SKIP() << why_not_;
    ::vantory::testing::set_test_time_limit(std::chrono::seconds(LimitSeconds));
  }

  static inline DovecotPeer* peer_ = nullptr;
  static inline std::string why_not_;
};

}  // namespace vantory::email_inbox::testing
