/*
 * Sends issue reports to a fake cloud on this machine and compares the JSON body it received with
 * the exact text expected. The fixture ties a temporary folder, the fake cloud and one diagnostics
 * object together, so a test can fill the log, submit a report and then look at the request.
 * Further tests make the cloud answer with an error status, or use an address that refuses
 * connections, and check the message meant for the user.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/services/diagnostics.hpp"
#include "app/services/tests/test_support.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::diagnostics_config;
using testing::folders_at;

using records::IssueReportInput;
using testing::FakeCloud;
using testing::TempFolder;
using testing::write_text;

class IssueReportTest : public ::testing::Test {
 protected:
  std::shared_ptr<AppDiagnostics> make(std::string url) {
    return create_diagnostics(diagnostics_config(folder_ / "Norvi", std::move(url)));
  }
  // The body the cloud received, with this installation's id.
  std::string sent_body() {
    // Exactly one request is expected, so a test calls this after a single submission. EXPECT_EQ
    // does not stop the test, hence the check for an empty list before back() is used.
    auto requests = cloud_.requests();
    EXPECT_EQ(requests.size(), 1u);
    if (requests.empty()) return {};
    EXPECT_EQ(requests.back().path, "/issues");
    EXPECT_EQ(requests.back().content_type, "application/json");
    return requests.back().body;
  }
  // The bodies are compared as text, so the order of the members counts as well as their values.
  std::string expected_body(std::string_view rest) {
    return "{\"device_id\":\"" + diagnostics_->device_id() + "\",\"app_version\":\"2026.1.12\",\"os\":\"linux\"," +
           std::string(rest) + "}";
  }

  TempFolder folder_;
  FakeCloud cloud_;
  // Declared last because members are initialised in order and make() needs the folder and the
  // cloud. The added slash shows that the base address is cleaned: the request still arrives at
  // /issues, not //issues.
  std::shared_ptr<AppDiagnostics> diagnostics_ = make(cloud_.url() + "/");
};

TEST_F(IssueReportTest, SendsTheTrimmedReportWithoutTheLog) {
  ASSERT_TRUE(diagnostics_->append_log_line("save class=permission"));
  // A contact of blanks only becomes null after trimming. The log has a line by now, yet log_text
  // stays null because it was not asked for.
  ASSERT_TRUE(diagnostics_->submit_issue_report({"Crash on save\n", "  it broke ", std::string("   "), false}));
  EXPECT_EQ(sent_body(), expected_body(R"("title":"Crash on save","description":"it broke","contact_email":null,"log_text":null)"));
}

TEST_F(IssueReportTest, AttachesTheWholeLogWhenAsked) {
  ASSERT_TRUE(diagnostics_->append_log_line("one"));
  ASSERT_TRUE(diagnostics_->append_log_line("two"));
  ASSERT_TRUE(diagnostics_->submit_issue_report({"t", "d", std::string(" me@example.org "), true}));
  EXPECT_EQ(sent_body(),
            expected_body(R"("title":"t","description":"d","contact_email":"me@example.org","log_text":"one\ntwo\n")"));
}

TEST_F(IssueReportTest, AMissingOrBrokenLogIsSentAsEmptyText) {
  // Nothing has been logged, so there is no file to attach. Empty text keeps this apart from null,
  // which stands for a log not asked for.
  ASSERT_TRUE(diagnostics_->submit_issue_report({"", "", std::nullopt, true}));
  EXPECT_EQ(sent_body(), expected_body(R"("title":"","description":"","contact_email":null,"log_text":"")"));
}

TEST_F(IssueReportTest, FailuresNameTheStatusOrTheClientError) {
  cloud_.answer_with(404);
  Status refused = diagnostics_->submit_issue_report({"t", "d", std::nullopt, false});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.message(),
            "Could not send the report: the service does not know the address asked for. Check the address, then try "
            "again.");
  cloud_.answer_with(500);
  EXPECT_EQ(diagnostics_->submit_issue_report({"t", "d", std::nullopt, false}).message(),
            "Could not send the report: the service is having trouble. Try again later.");

  // A second service with an address that refuses connections gets no status at all, so the
  // message names the host, without its port.
  Status unreachable = make(FakeCloud::refused_url())->submit_issue_report({"t", "d", std::nullopt, false});
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.message(),
            "Could not send the report: Norvi could not reach 127.0.0.1. Check that the computer is connected to the "
            "internet, then try again.");
}

}  // namespace
}  // namespace norvi::app
