/*
 * Finds, downloads, verifies and installs a newer release of the program. `check_for_update` turns
 * the manifest into an `UpdateOffer`; `download_update` fetches that offer's package and returns
 * its bytes only after `verify_update_signature` and `check_signed_release` have both accepted it;
 * `install_update` unpacks those bytes beside the program folder and swaps the two.
 * `install_update` checks no signature itself, so it must be given bytes that came from
 * `download_update`. Nothing is kept between calls: the offer, the settings and the package bytes
 * are passed from step to step, and failures travel back as `Result` or `Status` values.
 */
#include "app/services/updater.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "app/config/app_config.hpp"
#include "core/base/network_words.hpp"
#include "core/json/value.hpp"
#include "platform/http/http_client.hpp"

namespace norvi::app {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;
// The manifest answers within the usual bounds; a package may take long but may not stall.
// What failed, as the author is told when the update service cannot be reached.
constexpr std::string_view kUpdateCheckFailed = "Could not check for updates";
constexpr std::string_view kUpdateDownloadFailed = "The update could not be downloaded";
// 5 s to connect, 10 s without progress and 15 s in all, for an answer of at most 1 MiB.
constexpr platform::HttpLimits kManifestTimeouts{.connect = std::chrono::milliseconds(5000),
                                                 .stall = std::chrono::milliseconds(10000),
                                                 .total = std::chrono::milliseconds(15000)};
constexpr platform::HttpLimits kPackageTimeouts{.connect = std::chrono::milliseconds(5000),
                                                .stall = std::chrono::milliseconds(30000),
                                                .total = std::chrono::milliseconds(30 * 60 * 1000)};

// A variable that is set but empty counts as unset, so it cannot blank out a configured value. The
// text is copied because the pointer from `getenv` may stop being valid when the environment
// changes.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

Result<std::string> base64_decode(std::string_view text, std::string_view what) {
  // Decoded bytes never outnumber the Base64 characters (4 characters give at most 3 bytes), so a
  // buffer of the text's size is enough; it is cut to the real length afterwards.
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  // Blanks and line ends inside the text are skipped. With a null end pointer, libsodium reports
  // failure when anything after the Base64 is left unread, so trailing junk is an error and not
  // silently dropped.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), " \t\r\n",
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return make_error(std::string(what) + " is not valid Base64");
  }
  out.resize(length);
  return out;
}

// Splits into non-empty lines, without their LF or CRLF: "a\r\n\nb" gives "a" and "b". The results
// are views into `text`, so the caller must keep the string behind it alive while using them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.push_back(line);
    // Needed for a last line without a line end: `npos + 1` wraps to 0, so `remove_prefix` would
    // remove nothing and the loop would not end.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The untrusted prefix is only tested for, while the trusted one is also cut off by its length.
// That is why `kTrusted` includes the space after the colon: the signed text starts behind it.
constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// The id only tells which key a signature claims to be from; the check itself is done with `key`.
struct PublicKey {
  std::array<unsigned char, 8> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// Base64 is undone twice: the setting is the Base64 of a whole key file, and the key line in that
// file is Base64 again. The comment line may be absent, but exactly one other line must remain.
Result<PublicKey> read_public_key(const std::string& pubkey) {
  Result<std::string> file = base64_decode(pubkey, "the updater's public key");
  if (!file) return file.error();
  std::vector<std::string_view> lines = lines_of(*file);
  if (!lines.empty() && lines.front().starts_with(kUntrusted)) lines.erase(lines.begin());
  if (lines.size() != 1) return make_error("the updater's public key is not a minisign public key");
  Result<std::string> bytes = base64_decode(lines.front(), "the updater's public key");
  if (!bytes) return bytes.error();
  // Layout of the 42 bytes: the tag "Ed" at 0, the key id at 2 to 9, the Ed25519 key at 10 to 41.
  // The size is checked first so that the two copies below stay inside the string.
  if (bytes->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || bytes->compare(0, 2, "Ed") != 0) {
    return make_error("the updater's public key is not a minisign public key");
  }
  PublicKey key;
  std::memcpy(key.id.data(), bytes->data() + 2, key.id.size());
  std::memcpy(key.key.data(), bytes->data() + 10, key.key.size());
  return key;
}

bool is_loopback_host(std::string_view rest) {
  for (std::string_view host : {"127.0.0.1", "localhost", "[::1]"}) {
    if (rest.starts_with(host) && (rest.size() == host.size() || rest[host.size()] == ':' || rest[host.size()] == '/')) {
      return true;
    }
  }
  return false;
}

// A missing member and one of another type both become an empty string, so callers need just one
// test for "not given".
std::string text_member(const json::Object& object, std::string_view key) {
  const json::Value* value = object.find(key);
  return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

// Whether `offered` is newer than the running version; a running version that is no version
// (a build of no release) takes any.
bool newer_than_running(const SemanticVersion& offered, const std::string& running_version) {
  // The comparison is strict: an offer equal to the running version is not newer.
  const std::optional<SemanticVersion> running = parse_semantic_version(running_version);
  return !running || *running < offered;
}

// The last part of the address's path, before any query or fragment.
std::string_view file_name_of(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  return url.substr(url.rfind('/') + 1);
}

constexpr std::string_view kReleaseProgram = "norvi";

// What the trusted comment "norvi <version> <file name>" of a package's signature names.
struct SignedRelease {
  // Both members are views into the comment that was read and must not outlive it.
  std::string_view version;
  std::string_view file_name;
};

// Splits at the first two spaces: "norvi 2026.2.0 p.zip" gives version "2026.2.0" and file
// "p.zip". A doubled space makes the version or the file name empty or puts a space into the file
// name, and each of these is refused, so a comment has one reading only.
std::optional<SignedRelease> read_release_comment(std::string_view comment) {
  const std::size_t program_end = comment.find(' ');
  if (program_end == std::string_view::npos || comment.substr(0, program_end) != kReleaseProgram) return std::nullopt;
  const std::string_view rest = comment.substr(program_end + 1);
  const std::size_t version_end = rest.find(' ');
  if (version_end == std::string_view::npos) return std::nullopt;
  const SignedRelease release{rest.substr(0, version_end), rest.substr(version_end + 1)};
  if (release.version.empty() || release.file_name.empty() || release.file_name.find(' ') != std::string_view::npos) {
    return std::nullopt;
  }
  return release;
}

// The offer holds only as far as the signed comment vouches for it: the same version, newer
// than the running one, and the same package file.
Status check_signed_release(std::string_view comment, const UpdateOffer& offer, const std::string& running_version) {
  const std::optional<SignedRelease> release = read_release_comment(comment);
  if (!release) {
    return make_error("the update's signature names no version of the program (its trusted comment is \"" +
                      std::string(comment) + "\")");
  }
  const std::string version(release->version);
  // Compared as text, not as parsed versions, so two spellings that would rank as equal still do
  // not match.
  if (version != offer.version) {
    return make_error("the update's signature is for version " + version + ", not the offered " + offer.version);
  }
  // `check_for_update` ranked the manifest's version, which is unsigned. Here the order is tested
  // on the version from the signed comment, which is what stops an older signed package from being
  // taken.
  const std::optional<SemanticVersion> signed_version = parse_semantic_version(version);
  if (!signed_version || !newer_than_running(*signed_version, running_version)) {
    return make_error("the update's signed version " + version + " is not newer than the running " + running_version);
  }
  // An address ending in '/' has an empty file name here and can never match, since the signed
  // name is not empty.
  const std::string_view file = file_name_of(offer.url);
  if (release->file_name != file) {
    return make_error("the update's signature is for the file " + std::string(release->file_name) + ", not " +
                      std::string(file));
  }
  return {};
}

// Discarding closes the archive without writing anything back, and frees the source that the
// archive took over.
struct ZipDeleter {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileDeleter {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A name of the package that stays inside the folder it is unpacked into.
bool safe_entry_name(std::string_view name) {
  // `unpack` relies on the refusal of empty names when it calls `name.back()`, and on that of a
  // leading '/' because joining an absolute path to a folder would replace the folder.
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  // Whole path parts are compared, so "lib/../x" is refused while a file named "a..b" is accepted.
  for (const fs::path& part : fs::path(std::string(name))) {
    if (part == ".." || part == ".") return false;
  }
  return true;
}

// 4 GiB for all entries of a package together. The cast comes before the shift because 4 << 30
// does not fit an `int`.
constexpr std::size_t kMaxUnpackedBytes = std::size_t{4} << 30;

// Writes the entries into the existing folder `into` and stops at the first failure, leaving what
// was already written; `install_update` removes it.
Status unpack(std::string_view package, const fs::path& into) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves ownership of the buffer with the caller: libzip reads straight from `package`,
  // which must stay valid until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(package.data(), package.size(), 0, &error);
  if (source == nullptr) return make_error("the update package could not be read");
  std::unique_ptr<zip_t, ZipDeleter> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    // An opened archive owns its source; when opening fails, the source still belongs to this
    // function and has to be freed here.
    zip_source_free(source);
    zip_error_fini(&error);
    return make_error("the update package is not a ZIP archive");
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  std::size_t total = 0;
  std::vector<char> buffer(std::size_t{1} << 16);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
      return make_error("the update package has an unreadable entry");
    }
    std::string name = stat.name;
    if (!safe_entry_name(name)) return make_error("the update package has an entry outside its folder: " + name);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive.get(), static_cast<zip_uint64_t>(i), 0, &system, &attributes);
    // Archives made on Unix keep the file mode in the upper 16 bits: 0x81ED0000 gives 0100755, a
    // regular file with mode 0755. For other systems these bits mean nothing, so the mode stays 0
    // and the default below applies.
    const mode_t mode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : mode_t{0};
    // The code below would write a link as a plain file holding the path it points to, so such a
    // package is refused instead.
    if (S_ISLNK(mode)) return make_error("the update package holds a link: " + name);
    std::error_code ec;
    if (name.back() == '/') {
      fs::create_directories(into / name, ec);
      if (ec) return make_error("could not unpack the update: " + ec.message());
      continue;
    }
    const fs::path target = into / name;
    // An archive may list a file before its folder, or not list the folder at all. Folders that
    // already exist are no error.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return make_error("could not unpack the update: " + ec.message());
    std::unique_ptr<zip_file_t, ZipFileDeleter> file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0));
    if (!file) return make_error("the update package's entry " + name + " could not be read");
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) return make_error("could not write " + target.string());
    for (;;) {
      const zip_int64_t read = zip_fread(file.get(), buffer.data(), buffer.size());
      // Besides broken compressed data, this catches a checksum mismatch, which libzip reports
      // once the entry has been read to its end.
      if (read < 0) return make_error("the update package's entry " + name + " is damaged");
      if (read == 0) break;
      // Counts the bytes that really come out, not the sizes the archive declares, and is tested
      // before the write, so no more than the limit reaches the disk.
      total += static_cast<std::size_t>(read);
      if (total > kMaxUnpackedBytes) return make_error("the update package unpacks to more than it may");
      out.write(buffer.data(), read);
    }
    // Buffered data may only be written on closing, so a full disk can show up here first; the
    // stream is therefore tested after `close`.
    out.close();
    if (!out) return make_error("could not write " + target.string());
    // Group and others never get write permission, and set-user-id bits are dropped: 0775 becomes
    // 0755, 0666 becomes 0644. An entry with no recorded permissions gets 0644 and so is not
    // executable.
    const fs::perms perms = (mode & 0777) != 0 ? static_cast<fs::perms>(mode & 0755) : fs::perms(0644);
    fs::permissions(target, perms, ec);
    if (ec) return make_error("could not unpack the update: " + ec.message());
  }
  return {};
}

// Swaps the two folders' names in one step where the file system can; else renames the old one
// aside and the new one into its place, putting the old one back when the second rename fails.
Status swap_folders(const fs::path& folder, const fs::path& staged) {
  // After the exchange `staged` names the old contents, which the caller then deletes.
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) return {};
  const int exchange_error = errno;
  // These two errors say that the file system or the kernel does not know the exchange; only then
  // is the two-step way tried. Others, such as missing permission, are reported at once.
  if (exchange_error != EINVAL && exchange_error != ENOSYS) {
    return make_error("could not replace " + folder.string() + ": " + std::strerror(exchange_error));
  }
  // Stays in the same parent folder, so the renames do not cross file systems. `install_update`
  // also cleans up this ".old" name, so both places must agree on it.
  const fs::path aside = staged.string() + ".old";
  if (std::rename(folder.c_str(), aside.c_str()) != 0) {
    return make_error("could not replace " + folder.string() + ": " + std::strerror(errno));
  }
  if (std::rename(staged.c_str(), folder.c_str()) != 0) {
    // Kept before the next `rename`, which may overwrite `errno`.
    const int failure = errno;
    std::rename(aside.c_str(), folder.c_str());
    return make_error("could not replace " + folder.string() + ": " + std::strerror(failure));
  }
  // Leaves the same state as the exchange, with the old contents under `staged`. If this rename
  // fails the update is still in place, and the caller removes the ".old" folder.
  std::rename(aside.c_str(), staged.c_str());
  return {};
}

// The body of a 200 answer from the update service, at most `max_bytes` long; redirects are
// followed to https addresses only. A failure is said in the author's words of `what_failed`
// (core/base/network_words.hpp), its technical text in the log.
Result<std::string> fetch_from_update_service(const std::string& url, const platform::HttpLimits& limits,
                                              std::size_t max_bytes, std::string_view what_failed) {
  platform::HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.carries_secret = false;
  request.redirects = platform::HttpRedirects::followed_to_https;
  request.compressed_answers = false;
  request.max_kept_body_bytes = max_bytes;
  platform::HttpResult answer = platform::HttpClient(limits).send(request);
  if (auto* error = std::get_if<platform::HttpError>(&answer)) {
    // `error` points into `answer`, so the clearer detail is in place when the message is built
    // from it below.
    if (error->kind == platform::HttpErrorKind::too_long) error->detail = "the answer of " + url + " is longer than expected";
    return make_error(platform::failure_message(what_failed, *error, url));
  }
  platform::HttpResponse& response = std::get<platform::HttpResponse>(answer);
  if (response.status != 200) return make_error(base::network_status_message(what_failed, response.status));
  // `response` is a reference into `answer`, so without the move the body, which can be hundreds
  // of megabytes for a package, would be copied.
  return std::move(response.body);
}

}  // namespace

// The two overrides are independent: with just the endpoint set, signatures are still checked with
// the configured key. An endpoint from the environment replaces the whole list, not only its first
// entry.
UpdaterSettings updater_settings_from_environment(UpdaterSettings configured) {
  if (std::optional<std::string> endpoint = environment("NORVI_TEST_UPDATE_ENDPOINT")) configured.endpoints = {*endpoint};
  if (std::optional<std::string> key = environment("NORVI_TEST_UPDATER_PUBKEY")) configured.pubkey = *key;
  return configured;
}

Status check_update_address(const std::string& url) {
  constexpr std::string_view kHttps = "https://";
  constexpr std::string_view kHttp = "http://";
  if (url.starts_with(kHttps) && url.size() > kHttps.size()) return {};
  if (url.starts_with(kHttp) && is_loopback_host(std::string_view(url).substr(kHttp.size()))) return {};
  return make_error("the update address " + url + " is not an https address");
}

// Has three outcomes: an error, an empty optional when there is nothing newer, or a complete offer
// with address and signature both filled in. Only the first endpoint is asked; the others are not
// tried when it fails.
Result<std::optional<UpdateOffer>> check_for_update(const UpdaterSettings& settings, const std::string& running_version,
                                                    const std::string& target) {
  if (settings.endpoints.empty()) return make_error("no update service is configured");
  const std::string& endpoint = settings.endpoints.front();
  if (Status address = check_update_address(endpoint); !address) return address.error();
  Result<std::string> fetched = fetch_from_update_service(endpoint, kManifestTimeouts, kMaxManifestBytes,
                                                          kUpdateCheckFailed);
  if (!fetched) return fetched.error();
  Result<json::Value> manifest = json::parse_json_value(*fetched);
  if (!manifest || !manifest->is_object()) return make_error("the update service's manifest is not a JSON object");
  const json::Object& root = manifest->as_object();
  UpdateOffer offer;
  offer.version = text_member(root, "version");
  offer.notes = text_member(root, "notes");
  const std::optional<SemanticVersion> offered = parse_semantic_version(offer.version);
  if (!offered) return make_error("the update service's manifest names no valid version");
  // Decided before the platforms are looked at, so a manifest for the running version is no error
  // even if it lists no package for `target`.
  if (!newer_than_running(*offered, running_version)) return std::optional<UpdateOffer>();
  const json::Value* platforms = root.find("platforms");
  const json::Value* entry = platforms != nullptr && platforms->is_object() ? platforms->as_object().find(target) : nullptr;
  if (entry == nullptr || !entry->is_object()) {
    return make_error("the update " + offer.version + " has no package for " + target);
  }
  offer.url = text_member(entry->as_object(), "url");
  offer.signature = text_member(entry->as_object(), "signature");
  if (offer.url.empty() || offer.signature.empty()) {
    return make_error("the update " + offer.version + " names no package or signature for " + target);
  }
  // The package address comes from the manifest and need not be on the endpoint's host, so it has
  // to pass the same rule by itself.
  if (Status address = check_update_address(offer.url); !address) return address.error();
  return std::optional<UpdateOffer>(std::move(offer));
}

// Runs from cheap to costly: the form of key and signature, then the key id, then the signature
// over the data, and last the signature over the trusted comment. The comment is returned only
// after both signatures hold, so a caller may base decisions on it.
Result<std::string> verify_update_signature(std::string_view data, const std::string& signature,
                                            const std::string& pubkey) {
  // Returns 1 when libsodium is already initialised, so only negative values are failures and
  // repeated calls are fine.
  if (sodium_init() < 0) return make_error("the signature check could not start");
  Result<PublicKey> key = read_public_key(pubkey);
  if (!key) return key.error();
  Result<std::string> file = base64_decode(signature, "the update's signature");
  if (!file) return file.error();
  // The lines, and `trusted` taken from them below, are views into `file`; the return at the end
  // makes a copy for that reason.
  const std::vector<std::string_view> lines = lines_of(*file);
  const Error malformed = make_error("the update's signature is not a minisign signature");
  // The four lines are the untrusted comment, the signature, the trusted comment and the signature
  // over that comment.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return malformed;
  Result<std::string> signed_part = base64_decode(lines[1], "the update's signature");
  Result<std::string> global = base64_decode(lines[3], "the update's signature");
  if (!signed_part || !global) return malformed;
  // 74 bytes for the first (tag 2, key id 8, signature 64) and 64 for the second. The fixed
  // offsets used below depend on these sizes.
  if (signed_part->size() != 2 + 8 + crypto_sign_BYTES || global->size() != crypto_sign_BYTES) return malformed;
  const std::string algorithm = signed_part->substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return malformed;
  // Gives a clearer message than a failed signature when the key is simply a different one. A
  // matching id proves nothing yet.
  if (std::memcmp(signed_part->data() + 2, key->id.data(), key->id.size()) != 0) {
    return make_error("the update package was signed with another key than the updater's");
  }
  const auto* sig = reinterpret_cast<const unsigned char*>(signed_part->data() + 10);
  // "ED" signs the BLAKE2b-512 hash of the file, "Ed" the file itself.
  std::string message(data);
  // The hash is 64 bytes long and made without a key, hence the null pointer and the length 0.
  if (algorithm == "ED") {
    message.assign(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(message.data()), message.size(),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
  }
  if (crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                  key->key.data()) != 0) {
    return make_error("the update package does not match its signature");
  }
  // The trusted comment is signed together with the signature.
  const std::string_view trusted = lines[2].substr(kTrusted.size());
  // The signed bytes are the 64 raw signature bytes followed by the comment without its prefix: a
  // comment of 46 characters makes 110 bytes. Since the package's signature is part of them, a
  // genuine comment from another release cannot be paired with this package.
  std::string comment(reinterpret_cast<const char*>(sig), crypto_sign_BYTES);
  comment += trusted;
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(comment.data()), comment.size(),
                                  key->key.data()) != 0) {
    return make_error("the update's signature has a forged comment");
  }
  return std::string(trusted);
}

// The order matters: the comment is compared with the offer only once the signature has vouched
// for it. The address is checked again because the offer is handed in by the caller.
Result<std::string> download_update(const UpdateOffer& offer, const UpdaterSettings& settings,
                                    const std::string& running_version) {
  if (Status address = check_update_address(offer.url); !address) return address.error();
  Result<std::string> package = fetch_from_update_service(offer.url, kPackageTimeouts, kMaxUpdatePackageBytes,
                                                          kUpdateDownloadFailed);
  if (!package) return package.error();
  Result<std::string> comment = verify_update_signature(*package, offer.signature, settings.pubkey);
  if (!comment) return comment.error();
  if (Status vouched = check_signed_release(*comment, offer, running_version); !vouched) return vouched.error();
  return std::move(package).value();
}

Result<fs::path> program_folder_of(const fs::path& program) {
  std::error_code ec;
  // Resolves symbolic links, so a program started through a link in a "bin" folder is judged by
  // the folder where its file really lies.
  fs::path file = fs::weakly_canonical(program, ec);
  if (ec || !file.has_parent_path()) return make_error("the program's folder is unknown");
  fs::path folder = file.parent_path();
  const std::string text = folder.string();
  // "/opt/norvi/norvi" gives "/opt/norvi", while "/usr/lib/norvi/norvi" is refused. The slash in
  // "/usr/" keeps a folder such as "/usrdata" from matching. The root folder is refused because it
  // could not be swapped.
  if (folder == folder.root_path() || folder.filename() == "bin" || text == "/usr" || text.starts_with("/usr/")) {
    return make_error("the program in " + text + " is updated by the system's package manager");
  }
  return folder;
}

Status install_update(std::string_view package, const fs::path& folder, const std::string& program_name) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return make_error("the program folder " + folder.string() + " is missing");
  // The new folder is made beside the old one because `rename` works only within one file system.
  // For "/opt/norvi" the pattern is "/opt/.norvi.update-XXXXXX".
  std::string pattern = (folder.parent_path() / ("." + folder.filename().string() + ".update-XXXXXX")).string();
  // `mkdtemp` replaces the X characters in `pattern` itself, so the string holds the real name
  // only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return make_error("could not make room for the update beside " + folder.string() + ": " + std::strerror(errno));
  }
  const fs::path staged = pattern;
  // Serves both outcomes: after a failed unpacking `staged` holds the partial new contents, after
  // a swap the old ones. Errors are ignored because leftovers do not change the result of the
  // update.
  auto discard = [&] {
    std::error_code ignored;
    fs::remove_all(staged, ignored);
    fs::remove_all(staged.string() + ".old", ignored);
  };
  Status unpacked = unpack(package, staged);
  if (unpacked) {
    const fs::path program = staged / program_name;
    const fs::perms perms = fs::status(program, ec).permissions();
    // The execute bit comes from the mode stored in the archive. A package zipped without Unix
    // modes unpacks its files as 0644 and is refused here, before the installed folder is touched.
    if (ec || !fs::is_regular_file(program) || (perms & fs::perms::owner_exec) == fs::perms::none) {
      unpacked = make_error("the update package does not hold the program " + program_name);
    }
  }
  if (unpacked) {
    // `mkdtemp` creates the folder with mode 0700. Without copying the old folder's mode, other
    // users could no longer start the program after the swap.
    fs::permissions(staged, fs::status(folder, ec).permissions(), ec);
    if (ec) unpacked = make_error("could not prepare the update: " + ec.message());
  }
  // The first step that changes the installed folder; everything before it works on `staged`
  // alone.
  if (unpacked) unpacked = swap_folders(folder, staged);
  discard();
  return unpacked;
}

}  // namespace norvi::app
