// The updater against a stand-in download host on loopback, with a key pair and signatures
// made by minisign for each test.

#include "app/services/updater.hpp"

#include <httplib.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/services/tests/test_support.hpp"
#include "core/base/network_words.hpp"

namespace norvi::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

std::string base64(const std::string& bytes) {
  // The length from sodium counts the terminating NUL, which is cut off below: 3 bytes give 4
  // characters, so the buffer has 5.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// Runs through the shell with no input, so a tool that asks for something gets end of file instead
// of waiting. A failure marks the test as failed but returns only from here; the caller goes on.
// Quoting the arguments is the caller's part.
void run(const std::string& command) { ASSERT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0) << command; }

// A minisign key pair in `folder`, as the configuration holds the public key.
struct KeyPair {
  fs::path secret;
  // Base64 of the whole .pub file, its comment line included.
  std::string pubkey;
};

KeyPair make_keys(const fs::path& folder, const std::string& name) {
  KeyPair keys{folder / (name + ".key"), ""};
  const fs::path pub = folder / (name + ".pub");
  // -W makes a key without a password, so sign() can use it with no prompt.
  run("minisign -G -W -p '" + pub.string() + "' -s '" + keys.secret.string() + "'");
  keys.pubkey = base64(read_text(pub));
  return keys;
}

// The trusted comment a release's package is signed with.
const std::string kReleaseComment = "norvi 2026.2.0 norvi-app.zip";

// The signature of `data` as a manifest holds it, with the trusted comment (minisign's own when
// empty); `legacy` signs the data, not its hash.
std::string sign(const fs::path& folder, const KeyPair& keys, const std::string& data,
                 const std::string& comment = kReleaseComment, bool legacy = false) {
  const fs::path file = folder / "to-sign";
  write_text(file, data);
  // The shell gets the comment in single quotes, so it must not contain one. An empty comment
  // leaves out -t, and minisign then writes its own.
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s '" + keys.secret.string() + "' -m '" + file.string() +
      "' -x '" + file.string() + ".minisig'" + (comment.empty() ? "" : " -t '" + comment + "'"));
  return base64(read_text(file.string() + ".minisig"));
}

// The signature with its trusted comment line replaced, the rest as signed.
std::string with_trusted_comment(const std::string& signature, const std::string& comment) {
  // Base64 text is longer than what it encodes, so a buffer of the text's size is enough; it is
  // cut to the decoded length below.
  std::string file(signature.size(), '\0');
  std::size_t length = 0;
  EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(file.data()), file.size(), signature.data(),
                              signature.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  file.resize(length);
  // The leading newline matters: the file's first line starts with "untrusted comment: ", which
  // contains the same words.
  const std::string marker = "\ntrusted comment: ";
  const std::size_t start = file.find(marker);
  EXPECT_NE(start, std::string::npos);
  const std::size_t end = file.find('\n', start + marker.size());
  // Only the comment's text changes. The last line of the file, minisign's signature over the
  // signature and the comment, still belongs to the old text, which is what verification has to
  // notice.
  file.replace(start + marker.size(), end - start - marker.size(), comment);
  return base64(file);
}

// A ZIP archive of the entries (name, contents, Unix mode).
struct Entry {
  std::string name;
  std::string contents;
  unsigned mode;
};

std::string make_zip(const fs::path& folder, const std::vector<Entry>& entries) {
  const fs::path file = folder / "package.zip";
  fs::remove(file);
  int error = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const Entry& entry : entries) {
    // The last argument 0 leaves the memory with the caller: libzip reads the contents during
    // zip_close(), so the entries must live until then.
    zip_source_t* source = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    EXPECT_GE(index, 0);
    // Unix modes sit in the upper 16 bits of the external attributes: 0755 with S_IFREG is 0x81ED,
    // stored as 0x81ED0000. The installer's demand for an executable program depends on them.
    zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>(S_IFREG | entry.mode) << 16);
  }
  EXPECT_EQ(zip_close(archive), 0);
  return read_text(file);
}

// Lets a request or a stop() that follows meet a server whose loop has started.
void wait_until_running(httplib::Server& server) {
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The download host: fixed answers by path, on 127.0.0.1 and a free port.
class UpdateHost {
 public:
  UpdateHost() {
    // Every GET comes here. The lookup uses the path without its query, so
    // /desktop/norvi-app.zip?channel=stable finds the file stored under the plain path.
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      auto found = files_.find(request.path);
      if (found == files_.end()) {
        response.status = 404;
        return;
      }
      response.set_content(found->second, "application/octet-stream");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    wait_until_running(server_);
  }
  ~UpdateHost() {
    server_.stop();
    thread_.join();
  }

  // files_ has no lock and is read on the server's threads, so change it only between requests. A
  // second call for a path replaces the first.
  void serve(const std::string& path, std::string contents) { files_[path] = std::move(contents); }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::map<std::string, std::string> files_;
  int port_ = 0;
  std::thread thread_;
};

// Keyed by path relative to the folder. Empty folders and permissions do not show, so a test that
// cares about a mode checks it itself.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) contents[fs::relative(entry.path(), folder).string()] = read_text(entry.path());
  }
  return contents;
}

// Direct children only, sorted because directory order is unspecified. Run on the parent of the
// program folder, it shows working or backup folders left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a fresh key pair, an installed old program and a new package, but nothing is
// served until it calls publish() or fills the host itself. The full path is publish(), offered()
// to read the manifest, download_update() to fetch and verify, then install_update(). Download and
// installation are separate steps, so a test can stop after a refused download and check that the
// program folder is untouched.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = make_keys(temp_.path(), "release");
    program_ = temp_ / "install" / "norvi-app";
    write_text(program_ / "norvi", "old program");
    fs::permissions(program_ / "norvi", fs::perms(0755));
    // Absent from the new package, so its disappearance shows that the folder is replaced and not
    // merged.
    write_text(program_ / "old-only.txt", "dropped by the update");
    package_ = make_zip(temp_.path(), {{"norvi", "new program", 0755}, {"share/readme.txt", "new notes", 0644}});
    settings_.endpoints = {host_.url("/desktop/latest.json")};
    settings_.pubkey = keys_.pubkey;
  }

  // Version and signature go into the JSON unescaped; Base64 contains no character that would need
  // it.
  void publish(const std::string& version, const std::string& package, const std::string& signature) {
    host_.serve("/desktop/norvi-app.zip", package);
    host_.serve("/desktop/latest.json", R"({"version":")" + version +
                                            R"(","notes":"https://example.org/notes","platforms":{"linux-x86_64":{"url":")" +
                                            host_.url("/desktop/norvi-app.zip") + R"(","signature":")" + signature +
                                            R"("}}})");
  }

  UpdateOffer offered(const std::string& running = "2026.1.12") {
    Result<std::optional<UpdateOffer>> offer = check_for_update(settings_, running, "linux-x86_64");
    EXPECT_TRUE(offer) << offer.message();
    EXPECT_TRUE(offer && offer->has_value());
    // After a failed check the test continues with an empty offer instead of dereferencing a
    // missing one.
    return offer && offer->has_value() ? **offer : UpdateOffer{};
  }

  TempFolder temp_;
  UpdateHost host_;
  KeyPair keys_;
  fs::path program_;
  std::string package_;
  UpdaterSettings settings_;
};

TEST_F(UpdaterTest, ANewerSignedPackageReplacesTheProgramFolder) {
  publish("2026.2.0", package_, sign(temp_.path(), keys_, package_));
  const UpdateOffer offer = offered();
  EXPECT_EQ(offer.version, "2026.2.0");
  EXPECT_EQ(offer.notes, "https://example.org/notes");

  Result<std::string> package = download_update(offer, settings_, "2026.1.12");
  ASSERT_TRUE(package) << package.message();
  Status installed = install_update(*package, program_, "norvi");
  ASSERT_TRUE(installed) << installed.message();

  EXPECT_EQ(folder_contents(program_),
            (std::map<std::string, std::string>{{"norvi", "new program"}, {"share/readme.txt", "new notes"}}));
  EXPECT_NE(fs::status(program_ / "norvi").permissions() & fs::perms::owner_exec, fs::perms::none);
  // No working folder or backup may stay beside the program.
  EXPECT_EQ(names_in(program_.parent_path()), std::vector<std::string>{"norvi-app"});
}

TEST_F(UpdaterTest, ALegacySignatureIsAcceptedToo) {
  Result<std::string> comment =
      verify_update_signature(package_, sign(temp_.path(), keys_, package_, kReleaseComment, true), keys_.pubkey);
  // On success the result is the trusted comment itself, from which the signed program, version
  // and file name can be taken.
  ASSERT_TRUE(comment) << comment.message();
  EXPECT_EQ(*comment, kReleaseComment);
}

// The manifest is not signed: whoever serves it can name any version and any signed package.
// Only what the signed comment names is installed.
TEST_F(UpdaterTest, ThePackageIsInstalledOnlyAsTheVersionItsSignatureNames) {
  struct Case {
    std::string name;
    std::string signature;
    std::string message;
  };
  // A genuine signature over the same package bytes, made for an earlier release; only the comment
  // tells it from one for 2026.2.0.
  const std::string older = sign(temp_.path(), keys_, package_, "norvi 2026.1.5 norvi-app.zip");
  // The comment must have exactly three words: program, version and file name. Fewer, more or
  // another program name count as naming no version, while a wrong version or file has a message
  // of its own.
  const std::vector<Case> cases{
      {"older release replayed", older, "the update's signature is for version 2026.1.5, not the offered 2026.2.0"},
      {"comment altered to the offered version", with_trusted_comment(older, kReleaseComment),
       "the update's signature has a forged comment"},
      {"minisign's own comment", sign(temp_.path(), keys_, package_, ""), "the update's signature names no version"},
      {"another program", sign(temp_.path(), keys_, package_, "other 2026.2.0 norvi-app.zip"),
       "the update's signature names no version"},
      {"more than three words", sign(temp_.path(), keys_, package_, kReleaseComment + " extra"),
       "the update's signature names no version"},
      {"version only", sign(temp_.path(), keys_, package_, "norvi 2026.2.0"), "the update's signature names no version"},
      {"another package file", sign(temp_.path(), keys_, package_, "norvi 2026.2.0 norvi-app-windows.zip"),
       "the update's signature is for the file norvi-app-windows.zip, not norvi-app.zip"},
  };
  for (const Case& c : cases) {
    // The manifest is well formed and offers 2026.2.0 each time, so offered() succeeds and the
    // refusal has to come from download_update().
    publish("2026.2.0", package_, c.signature);
    Result<std::string> package = download_update(offered(), settings_, "2026.1.12");
    ASSERT_FALSE(package) << c.name;
    EXPECT_NE(package.message().find(c.message), std::string::npos) << c.name << ": " << package.message();
  }
}

// An offer made outside the manifest check (or a program updated since) is held to the running
// version all the same, and the file name is read from the address without its query.
TEST_F(UpdaterTest, ASignedVersionIsInstalledOnlyForward) {
  const std::string url = host_.url("/desktop/norvi-app.zip");
  host_.serve("/desktop/norvi-app.zip", package_);
  const UpdateOffer offer{"2026.2.0", "", url + "?channel=stable", sign(temp_.path(), keys_, package_)};
  // Equal counts as not newer: 2026.2.0 over 2026.2.0 is refused just like 2026.2.0 over 2027.0.0.
  for (const std::string running : {"2026.2.0", "2027.0.0"}) {
    Result<std::string> package = download_update(offer, settings_, running);
    ASSERT_FALSE(package) << running;
    EXPECT_NE(package.message().find("the update's signed version 2026.2.0 is not newer than the running " + running),
              std::string::npos)
        << package.message();
  }
  Result<std::string> forward = download_update(offer, settings_, "2026.1.12");
  ASSERT_TRUE(forward) << forward.message();
  EXPECT_EQ(*forward, package_);
}

TEST_F(UpdaterTest, NoNewerVersionIsNoOffer) {
  publish("2026.1.12", package_, sign(temp_.path(), keys_, package_));
  for (const std::string running : {"2026.1.12", "2027.0.0"}) {
    // Being up to date is a success that holds no offer, not an error, both for an equal running
    // version and for a later one.
    Result<std::optional<UpdateOffer>> offer = check_for_update(settings_, running, "linux-x86_64");
    ASSERT_TRUE(offer) << offer.message();
    EXPECT_FALSE(offer->has_value()) << running;
  }
}

TEST_F(UpdaterTest, BadManifestsAreClearFailures) {
  struct Case {
    std::string manifest;
    std::string message;
  };
  // Each case gets further into the manifest: no JSON, an unusable version, no entry for this
  // platform, and an address that is neither https nor loopback.
  const std::vector<Case> cases{
      {"not json", "not a JSON object"},
      {R"({"version":"soon"})", "no valid version"},
      {R"({"version":"2026.2.0","platforms":{"windows-x86_64":{}}})", "no package for linux-x86_64"},
      {R"({"version":"2026.2.0","platforms":{"linux-x86_64":{"url":"http://example.org/p.zip","signature":"x"}}})",
       "is not an https address"},
  };
  for (const Case& c : cases) {
    host_.serve("/desktop/latest.json", c.manifest);
    Result<std::optional<UpdateOffer>> offer = check_for_update(settings_, "2026.1.12", "linux-x86_64");
    ASSERT_FALSE(offer) << c.manifest;
    EXPECT_NE(offer.message().find(c.message), std::string::npos) << offer.message();
  }
  // The host has nothing under this path and answers 404, which the user sees as a sentence
  // without the number.
  settings_.endpoints = {host_.url("/missing.json")};
  Result<std::optional<UpdateOffer>> missing = check_for_update(settings_, "2026.1.12", "linux-x86_64");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(),
            "Could not check for updates: the service does not know the address asked for. Check the address, then "
            "try again.");
}

TEST_F(UpdaterTest, AnUnreachableServiceIsSaidInTheAuthorsWordsAndTheDetailIsLogged) {
  struct Case {
    std::string endpoint;
    std::string message;
    std::string logged;
  };
  // The top-level domain invalid is reserved and does not resolve, so the first case fails at the
  // name lookup; the second has a numeric address and fails at the connection.
  const std::vector<Case> cases{
      {"https://updates.invalid/latest.json",
       "Could not check for updates: Norvi could not find updates.invalid. Check that the computer is connected to "
       "the internet, then try again.",
       "resolve"},
      {FakeCloud::refused_url() + "/latest.json",
       "Could not check for updates: Norvi could not reach 127.0.0.1. Check that the computer is connected to the "
       "internet, then try again.",
       "127.0.0.1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> logged;
    base::set_network_failure_log([&](std::string_view line) { logged.emplace_back(line); });
    settings_.endpoints = {c.endpoint};
    Result<std::optional<UpdateOffer>> offer = check_for_update(settings_, "2026.1.12", "linux-x86_64");
    // The callback refers to logged, so it is removed before logged goes out of scope and before
    // an assertion can leave the loop early.
    base::set_network_failure_log(nullptr);
    ASSERT_FALSE(offer) << c.endpoint;
    EXPECT_EQ(offer.message(), c.message);
    ASSERT_EQ(logged.size(), 1u) << c.endpoint;
    EXPECT_THAT(logged[0], ::testing::StartsWith("network failure: Could not check for updates: "));
    EXPECT_THAT(logged[0], ::testing::HasSubstr(c.logged));
  }
}

TEST_F(UpdaterTest, ADamagedOrForeignPackageIsRefusedAndNothingChanges) {
  const KeyPair other = make_keys(temp_.path(), "other");
  std::string flipped = package_;
  // Changes one bit and keeps the length, so the size of the download does not give the damage
  // away.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
  const std::string truncated = package_.substr(0, package_.size() / 2);
  struct Case {
    std::string name;
    std::string served;
    std::string signature;
    std::string message;
  };
  const std::string good_signature = sign(temp_.path(), keys_, package_);
  const std::vector<Case> cases{
      {"flipped byte", flipped, good_signature, "does not match its signature"},
      {"wrong key", package_, sign(temp_.path(), other, package_), "signed with another key"},
      {"truncated", truncated, good_signature, "does not match its signature"},
      {"not a signature", package_, base64("untrusted comment: x\nnope\n"), "not a minisign signature"},
  };
  const auto before = folder_contents(program_);
  for (const Case& c : cases) {
    publish("2026.2.0", c.served, c.signature);
    Result<std::string> package = download_update(offered(), settings_, "2026.1.12");
    ASSERT_FALSE(package) << c.name;
    EXPECT_NE(package.message().find(c.message), std::string::npos) << c.name << ": " << package.message();
    EXPECT_EQ(folder_contents(program_), before) << c.name;
  }
}

TEST_F(UpdaterTest, ADownloadCutShortIsRefused) {
  // The server announces the whole package and sends half of it.
  httplib::Server server;
  server.Get("/p.zip", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(package_.size(), "application/zip",
                                  [&](size_t, size_t, httplib::DataSink& sink) {
                                    // Returning false after this ends the transfer at half the
                                    // announced length. The signature is genuine, and the short
                                    // body has to be reported as a failed download, not as a
                                    // signature that does not match.
                                    sink.write(package_.data(), package_.size() / 2);
                                    return false;
                                  });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  wait_until_running(server);
  UpdateOffer offer{"2026.2.0", "", "http://127.0.0.1:" + std::to_string(port) + "/p.zip",
                    sign(temp_.path(), keys_, package_)};
  Result<std::string> package = download_update(offer, settings_, "2026.1.12");
  // Stopped and joined before the assertions: one that returned early would destroy a joinable
  // thread, which ends the process.
  server.stop();
  thread.join();
  ASSERT_FALSE(package);
  EXPECT_NE(package.message().find("could not be downloaded"), std::string::npos) << package.message();
}

TEST_F(UpdaterTest, AnUnfitPackageLeavesTheFolderAsItWas) {
  struct Case {
    std::string name;
    std::vector<Entry> entries;
    std::string message;
  };
  // Unpacked carelessly, ../outside.txt would land beside the program folder. The third archive
  // has the right name but mode 0644, and a program without the executable bit counts as missing.
  const std::vector<Case> cases{
      {"escaping entry", {{"norvi", "x", 0755}, {"../outside.txt", "x", 0644}}, "outside its folder"},
      {"no program", {{"other", "x", 0755}}, "does not hold the program norvi"},
      {"program not executable", {{"norvi", "x", 0644}}, "does not hold the program norvi"},
  };
  const auto before = folder_contents(program_);
  for (const Case& c : cases) {
    // No signature is involved here: install_update() gets bare bytes and judges the archive's
    // content, verification being the part of download_update().
    Status installed = install_update(make_zip(temp_.path(), c.entries), program_, "norvi");
    ASSERT_FALSE(installed) << c.name;
    EXPECT_NE(installed.message().find(c.message), std::string::npos) << c.name << ": " << installed.message();
    EXPECT_EQ(folder_contents(program_), before) << c.name;
    EXPECT_EQ(names_in(program_.parent_path()), std::vector<std::string>{"norvi-app"}) << c.name;
    EXPECT_FALSE(fs::exists(temp_ / "install" / "outside.txt")) << c.name;
  }
  Status garbage = install_update("not a zip", program_, "norvi");
  EXPECT_FALSE(garbage);
  EXPECT_EQ(folder_contents(program_), before);
}

TEST(UpdateAddresses, HttpsOrLoopbackOnly) {
  // Plain http is allowed for this computer alone, which is what lets these tests serve updates.
  // The host must match as a whole: 127.0.0.1.example.org begins like the loopback address but is
  // another host's name.
  const std::vector<std::pair<std::string, bool>> cases{
      {"https://downloads.example.org/latest.json", true}, {"http://127.0.0.1:8080/latest.json", true},
      {"http://localhost/latest.json", true},             {"http://[::1]:9/x", true},
      {"http://example.org/latest.json", false},          {"http://127.0.0.1.example.org/x", false},
      {"file:///etc/passwd", false},                       {"ftp://example.org/x", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(static_cast<bool>(check_update_address(url)), allowed) << url;
}

TEST(ProgramFolder, SystemFoldersAreLeftToThePackageManager) {
  EXPECT_FALSE(program_folder_of("/usr/bin/norvi"));
  EXPECT_FALSE(program_folder_of("/usr/lib/norvi/norvi"));
  // Installing replaces a whole folder, so a personal bin folder, where other programs may sit, is
  // refused like the system's.
  EXPECT_FALSE(program_folder_of("/home/someone/bin/norvi"));
  Result<fs::path> own = program_folder_of("/opt/norvi-app/norvi");
  ASSERT_TRUE(own) << own.message();
  EXPECT_EQ(*own, fs::path("/opt/norvi-app"));
}

}  // namespace
}  // namespace norvi::app
