#include "history/blobs/blob_store.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

#include <fmt/format.h>

#include "history/blobs/blob_archive.hpp"
#include "history/files/history_files.hpp"
#include "history/files/history_index.hpp"
#include "history/tests/history_test_support.hpp"

namespace norvi::history {
namespace {

using namespace testing;


class BlobStoreTest : public testing::HistoryFolderTest {
 protected:
  // Stores a manifest text as a blob and answers its id.
  std::string put_manifest(const std::string& text) {
    auto id = write_blob(root(), text);
    EXPECT_TRUE(id.ok()) << outcome_text(id);
    return id.ok() ? *id : std::string();
  }

  // The number of manifests in the chain that starts at `id`.
  std::size_t chain_length(std::string id) {
    std::size_t length = 0;
    for (;;) {
      auto manifest = read_snapshot_manifest(root(), id);
      EXPECT_TRUE(manifest.ok()) << outcome_text(manifest);
      if (!manifest.ok()) return 0;
      ++length;
      if (!manifest->base) return length;
      id = *manifest->base;
    }
  }

  // The ids of a chain of `length` manifests, bottom first: one full manifest, then deltas
  // that each change "n".
  std::vector<std::string> manual_chain_ids(std::size_t length) {
    std::vector<std::string> ids{put_manifest("{\"version\":3,\"objects\":{\"n\":\"" + sha256_hex("x") + "\"}}")};
    for (std::size_t i = 1; i < length; ++i) {
      ids.push_back(put_manifest("{\"version\":3,\"base\":\"" + ids.back() + "\",\"objects\":{\"n\":\"" +
                                 sha256_hex(std::to_string(i)) + "\"}}"));
    }
    return ids;
  }
  std::string manual_chain(std::size_t length) { return manual_chain_ids(length).back(); }
};

// Builds an archive with the given entries (name -> data) with libzip's defaults.
std::string archive_with(const std::vector<std::pair<std::string, std::string>>& entries,
                         zip_int32_t method = ZIP_CM_DEFAULT) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(buffer);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries) {
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0);
  }
  zip_close(archive);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(zip_source_tell(buffer)), '\0');
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

std::uint16_t u16_at(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// --- blobs -------------------------------------------------------------------------------

TEST_F(BlobStoreTest, BlobRoundTripUnderItsDigest) {
  const std::string content = "{\"id\":\"card1\",\"title\":\"Ünïcode\"}";
  const auto id = write_blob(root(), content);
  ASSERT_TRUE(id.ok()) << outcome_text(id);
  EXPECT_EQ(*id, sha256_hex(content));
  EXPECT_TRUE(fs::is_regular_file(history_blobs_dir(root()) / (*id + ".zip")));
  EXPECT_EQ(*read_blob(root(), *id), content);

  // The empty content is the digest of zero bytes and a valid archive with an empty entry.
  const auto empty = write_blob(root(), "");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(*read_blob(root(), *empty), "");
}

TEST_F(BlobStoreTest, BlobArchiveHasTheOneFixedEntry) {
  const std::string content(5000, 'a');
  const std::string id = *write_blob(root(), content);
  const std::string bytes = get(blob_file_path(root(), id));

  int error_code = 0;
  zip_t* archive = zip_open(blob_file_path(root(), id).c_str(), ZIP_RDONLY, &error_code);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
  zip_stat_t stat;
  ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
  EXPECT_STREQ(stat.name, "o");
  EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
  EXPECT_EQ(stat.size, content.size());
  EXPECT_LT(stat.comp_size, 100U);
  EXPECT_EQ(stat.encryption_method, ZIP_EM_NONE);
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  ASSERT_EQ(zip_file_get_external_attributes(archive, 0, 0, &system, &attributes), 0);
  EXPECT_EQ(system, ZIP_OPSYS_UNIX);
  EXPECT_EQ(attributes >> 16, static_cast<zip_uint32_t>(S_IFREG | 0644));
  zip_discard(archive);

  // The local header: signature, method 8, DOS time 0 and date 0x0021 (1980-01-01).
  ASSERT_GT(bytes.size(), 30U);
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(u16_at(bytes, 8), 8);
  EXPECT_EQ(u16_at(bytes, 10), 0);
  EXPECT_EQ(u16_at(bytes, 12), 0x0021);
  // The same content always makes the same file.
  EXPECT_EQ(*encode_blob_archive(content), bytes);
}

// Archives written before full manifests were compressed in runs (four objects, a full manifest
// of 500 entries and the same with one entry changed, as that code wrote them) still read as
// the content their ids name, the manifests among them too.
TEST_F(BlobStoreTest, ArchivesWrittenBeforeRunsStillRead) {
  const char* source = std::getenv("NORVI_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "run through ctest";
  const fs::path fixtures = fs::path(source) / "history" / "tests" / "fixtures" / "blobs_before_runs";
  fs::create_directories(history_blobs_dir(root()));
  std::size_t archives = 0;
  std::size_t manifests = 0;
  for (const auto& entry : fs::directory_iterator(fixtures)) {
    fs::copy_file(entry.path(), history_blobs_dir(root()) / entry.path().filename());
    const std::string id = entry.path().stem().string();
    auto content = read_blob(root(), id);
    ASSERT_TRUE(content.ok()) << outcome_text(content);
    EXPECT_EQ(sha256_hex(*content), id);
    ++archives;
    if (content->starts_with("{\"version\"")) {
      auto objects = load_manifest_chain(root(), id);
      ASSERT_TRUE(objects.ok()) << outcome_text(objects);
      EXPECT_EQ(objects->size(), 500u);
      ++manifests;
    }
  }
  EXPECT_EQ(archives, 6u);
  EXPECT_EQ(manifests, 2u);
}

TEST_F(BlobStoreTest, StoredBlobIsNotRewritten) {
  const std::string id = *write_blob(root(), "same");
  const fs::path path = blob_file_path(root(), id);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_EQ(*write_blob(root(), "same"), id);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(BlobStoreTest, AManifestIsStoredOnlyOnceTheObjectsBeforeItAreThere) {
  // One object flushed file by file, and enough for the manifest to be packed while they are
  // flushed; the manifest written plain and through an encoder.
  RunBlobEncoder encoder;
  for (const std::size_t count : {std::size_t{1}, std::size_t{100}}) {
    for (const bool encoded : {false, true}) {
      SCOPED_TRACE(::testing::Message() << count << " objects, encoded " << encoded);
      const std::string tag = std::to_string(count) + (encoded ? "e" : "p");
      std::string manifest = "{\"version\":3,\"objects\":{";
      std::string object;
      for (std::size_t i = 0; i < count; ++i) {
        object = *write_object_blob(root(), "card " + tag + " " + std::to_string(i));
        manifest += (i == 0 ? "\"card/" : ",\"card/") + std::to_string(i) + "\":\"" + object + "\"";
      }
      manifest += "}}";
      const auto write_manifest = [&] {
        return encoded ? write_blob(root(), manifest, encoder, {}) : write_blob(root(), manifest);
      };
      // The last object's file vanishes before it was flushed: the manifest that may name it is
      // refused.
      fs::remove(blob_file_path(root(), object));
      auto refused = write_manifest();
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error().kind(), HistoryErrorKind::write);
      EXPECT_FALSE(fs::exists(blob_file_path(root(), sha256_hex(manifest))));

      // Written again, the object is flushed with the next manifest, which is then stored.
      ASSERT_EQ(*write_object_blob(root(), "card " + tag + " " + std::to_string(count - 1)), object);
      ASSERT_TRUE(write_manifest().ok());
      EXPECT_EQ(*read_blob(root(), sha256_hex(manifest)), manifest);
    }
  }
}

TEST_F(BlobStoreTest, TornBlobIsWrittenAgain) {
  const std::string id = sha256_hex("content");
  // Blobs flushed at once and objects flushed with the next manifest alike.
  using Writer = HistoryResult<std::string> (*)(const fs::path&, std::string_view);
  for (const Writer write : {static_cast<Writer>(&write_blob), static_cast<Writer>(&write_object_blob)}) {
    for (const std::string& torn : {std::string(), encode_blob_archive("content")->substr(0, 20)}) {
      put(blob_file_path(root(), id), torn);
      EXPECT_FALSE(read_blob(root(), id).ok());
      ASSERT_EQ(*write(root(), "content"), id);
      EXPECT_EQ(*read_blob(root(), id), "content");
    }
  }
  EXPECT_EQ(notices().size(), 4U);
}

TEST_F(BlobStoreTest, BlobReadFailures) {
  const std::string id = sha256_hex("whatever");
  const fs::path path = blob_file_path(root(), id);
  struct Case {
    std::string what;
    std::optional<std::string> file;
    std::string text;
  };
  // A stored entry whose data no longer matches its CRC.
  std::string bad_crc = archive_with({{"o", "abcdefgh"}}, ZIP_CM_STORE);
  ASSERT_NE(bad_crc.find("abcdefgh"), std::string::npos);
  bad_crc[bad_crc.find("abcdefgh")] = 'x';
  // Every failure names the blob's file, so that a damaged history says what is damaged.
  const std::string named = "cannot read project history: " + path_text(path) + ": ";
  const std::vector<Case> cases = {
      {"missing", std::nullopt, named + "No such file or directory"},
      {"not a zip", "plain text", named},
      {"no entry", std::string("PK\x05\x06", 4) + std::string(18, '\0'), named},
      {"bad crc", bad_crc, named},
      // A whole archive, of other content than the name says (damaged or replaced).
      {"other content", *encode_blob_archive("something else"), named + "content does not match the blob's name"},
      {"empty content", *encode_blob_archive(""), named + "content does not match the blob's name"},
  };
  for (const auto& c : cases) {
    fs::remove(path);
    if (c.file) put(path, *c.file);
    const auto read = read_blob(root(), id);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error().kind(), HistoryErrorKind::read) << c.what;
    EXPECT_THAT(read.error().display_text(), StartsWith(c.text)) << c.what;
  }
  for (const char* bad : {"../../../etc/passwd", "ABCDEF", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b85"}) {
    EXPECT_EQ(outcome_text(read_blob(root(), bad)),
              std::string("project history is malformed: invalid blob id \"") + bad + "\"");
  }
}

TEST_F(BlobStoreTest, FirstEntryIsReadWhateverItsName) {
  const std::string id = sha256_hex("first");
  put(blob_file_path(root(), id), archive_with({{"other", "first"}, {"o", "second"}}));
  EXPECT_EQ(*read_blob(root(), id), "first");
}

// What a received folder may hold at a blob's place: the read refuses it at once.
TEST_F(BlobStoreTest, ABlobThatIsNoRegularFileIsRefusedWithoutWaiting) {
  const std::string fifo = sha256_hex("fifo");
  const std::string device = sha256_hex("device");
  fs::create_directories(blob_file_path(root(), fifo).parent_path());
  ASSERT_EQ(::mkfifo(blob_file_path(root(), fifo).c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", blob_file_path(root(), device));
  for (const std::string& id : {fifo, device}) {
    const auto read = read_blob(root(), id);
    ASSERT_FALSE(read.ok());
    EXPECT_THAT(outcome_text(read), HasSubstr("is not a regular file"));
  }
}

TEST_F(BlobStoreTest, DecompressedSizeIsCapped) {
  const std::string archive = *encode_blob_archive(std::string(5000, 'z'));
  EXPECT_EQ(decode_blob_archive(archive, 5000)->size(), 5000U);
  const auto declared = decode_blob_archive(archive, 4999);
  ASSERT_FALSE(declared.ok());
  EXPECT_THAT(declared.message(), HasSubstr("exceeds the limit of 4999 bytes"));

  // An archive that understates its entry's size is stopped while it is read.
  std::string lying = archive;
  for (std::size_t at = 0; (at = lying.find("PK", at)) != std::string::npos; ++at) {
    if (lying.compare(at, 4, "PK\x03\x04", 4) == 0) std::memcpy(&lying[at + 22], "\x0a\x00\x00\x00", 4);
    if (lying.compare(at, 4, "PK\x01\x02", 4) == 0) std::memcpy(&lying[at + 24], "\x0a\x00\x00\x00", 4);
  }
  const auto streamed = decode_blob_archive(lying, 100);
  ASSERT_FALSE(streamed.ok());
  EXPECT_EQ(streamed.message(), "blob entry exceeds the limit of 100 bytes");
}

TEST_F(BlobStoreTest, WhatTheWriterStoresTheReaderReadsHoweverFarItCompresses) {
  // Text that compresses as prose does, and contents that compress far more: a long run of one
  // byte, 2 MB of one repeated word, a board's placements of one card repeated.
  std::string prose;
  for (std::uint32_t seed = 7; prose.size() < (std::size_t{3} << 20);) {
    seed = seed * 1103515245 + 12345;
    prose.push_back(static_cast<char>("etaoin shrdlu,.\n"[(seed >> 16) % 16]));
  }
  std::string word;
  while (word.size() < 2'000'000) word += "again ";
  std::string placements = "[";
  for (int i = 0; i < 300'000; ++i) placements += "{\"card\":\"card-aaaaaaaaaaaaaaaaaaaaa\"},";
  placements.back() = ']';
  const std::vector<std::pair<std::string, std::string>> contents = {
      {"prose", prose},
      {"a run", std::string(std::size_t{4} << 20, 'a')},
      {"one word", word},
      {"placements", placements},
      {"nothing", ""},
  };
  for (const auto& [what, content] : contents) {
    auto id = write_blob(root(), content);
    ASSERT_EQ(outcome_text(id), "ok") << what;
    const auto read = read_blob(root(), *id);
    ASSERT_EQ(outcome_text(read), "ok") << what;
    EXPECT_TRUE(*read == content) << what;
  }
  // The fixtures are the ones that matter: those three inflate far past 200 times their file.
  for (const auto& [what, content] : std::vector(contents.begin() + 1, contents.begin() + 4)) {
    EXPECT_GT(content.size(), 200 * fs::file_size(blob_file_path(root(), sha256_hex(content)))) << what;
  }
}

TEST_F(BlobStoreTest, AnEntryHoldingMoreThanItDeclaresIsRefused) {
  const std::string run(std::size_t{4} << 20, 'a');
  // The run behind entry headers that declare 1 MiB.
  std::string understated = *encode_blob_archive(run);
  for (std::size_t at = 0; (at = understated.find("PK", at)) != std::string::npos; ++at) {
    if (understated.compare(at, 4, "PK\x03\x04", 4) == 0) std::memcpy(&understated[at + 22], "\x00\x00\x10\x00", 4);
    if (understated.compare(at, 4, "PK\x01\x02", 4) == 0) std::memcpy(&understated[at + 24], "\x00\x00\x10\x00", 4);
  }
  bool misdeclared = false;
  const auto decoded = decode_blob_archive(understated, kMaxBlobContentBytes, &misdeclared);
  ASSERT_FALSE(decoded.ok());
  EXPECT_TRUE(misdeclared);

  const std::string id = sha256_hex(run);
  put(blob_file_path(root(), id), understated);
  const auto read = read_blob(root(), id);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind(), HistoryErrorKind::malformed);
  EXPECT_THAT(read.error().message(), StartsWith("blob " + id + ": "));
}

// --- manifests ---------------------------------------------------------------------------

TEST_F(BlobStoreTest, ManifestVersionsTwoAndThreeReadAlike) {
  const std::string blob = sha256_hex("x");
  const std::string objects = "\"objects\":{\"card/a\":\"" + blob + "\"}";
  const auto v2 = read_snapshot_manifest(root(), put_manifest("{\"version\":2," + objects + "}"));
  const auto v3 = read_snapshot_manifest(root(), put_manifest("{\"version\":3," + objects + "}\n"));
  ASSERT_TRUE(v2.ok() && v3.ok()) << outcome_text(v2) << outcome_text(v3);
  EXPECT_EQ(v2->objects, v3->objects);
  EXPECT_TRUE(v2->removed.empty());
  EXPECT_EQ(v2->base, std::nullopt);
}

TEST_F(BlobStoreTest, ManifestReadFailures) {
  const std::string blob = sha256_hex("x");
  struct Case {
    std::string text;
    std::string error;  // display text, "<id>" standing for the manifest's id
  };
  const std::vector<Case> cases = {
      {"{\"version\":4,\"objects\":{}}", "project history is malformed: unsupported history snapshot version 4"},
      {"{\"version\":3}", "project history is malformed: snapshot manifest <id>: "},
      {"{\"objects\":{}}", "project history is malformed: snapshot manifest <id>: "},
      {"{\"version\":3,\"objects\":{}} x", "project history is malformed: snapshot manifest <id>: "},
      {"{\"version\":3,\"objects\":{\"a\":\"../x\"}}",
       "project history is malformed: snapshot manifest <id>: invalid blob id \"../x\""},
      {"{\"version\":3,\"base\":\"/etc\",\"objects\":{}}",
       "project history is malformed: snapshot manifest <id>: invalid blob id \"/etc\""},
  };
  for (const auto& c : cases) {
    const std::string id = put_manifest(c.text);
    std::string expected = c.error;
    if (const auto at = expected.find("<id>"); at != std::string::npos) expected.replace(at, 4, id);
    EXPECT_THAT(outcome_text(read_snapshot_manifest(root(), id)), StartsWith(expected)) << c.text;
  }
  // A base given as null means none.
  const auto null_base = read_snapshot_manifest(root(), put_manifest("{\"version\":3,\"base\":null,\"objects\":{}}"));
  ASSERT_TRUE(null_base.ok()) << outcome_text(null_base);
  EXPECT_EQ(null_base->base, std::nullopt);
}

TEST_F(BlobStoreTest, SnapshotsAreWrittenFullThenAsDeltas) {
  const SnapshotObjects first = {{"card/a", "A"}, {"card/b", "B"}, {"shell", "S"}};
  const auto full_id = write_snapshot_objects(root(), first, std::nullopt);
  ASSERT_TRUE(full_id.ok()) << outcome_text(full_id);
  EXPECT_EQ(*read_blob(root(), *full_id), "{\"version\":3,\"objects\":{\"card/a\":\"" + sha256_hex("A") +
                                              "\",\"card/b\":\"" + sha256_hex("B") + "\",\"shell\":\"" +
                                              sha256_hex("S") + "\"}}");

  const SnapshotObjects second = {{"card/a", "A2"}, {"card/c", "C"}, {"shell", "S"}};
  const auto delta_id = write_snapshot_objects(root(), second, *full_id);
  ASSERT_TRUE(delta_id.ok()) << outcome_text(delta_id);
  EXPECT_EQ(*read_blob(root(), *delta_id), "{\"version\":3,\"base\":\"" + *full_id + "\",\"objects\":{\"card/a\":\"" +
                                               sha256_hex("A2") + "\",\"card/c\":\"" + sha256_hex("C") +
                                               "\"},\"removed\":[\"card/b\"]}");
  EXPECT_EQ(*materialize_snapshot_objects(root(), *delta_id), second);
  EXPECT_EQ(*materialize_snapshot_objects(root(), *full_id), first);

  // An unchanged state still gets a delta of its own, the same one every time.
  const auto same = write_snapshot_objects(root(), second, *delta_id);
  ASSERT_TRUE(same.ok());
  EXPECT_NE(*same, *delta_id);
  EXPECT_EQ(*read_blob(root(), *same), "{\"version\":3,\"base\":\"" + *delta_id + "\",\"objects\":{}}");
  EXPECT_EQ(*write_snapshot_objects(root(), second, *delta_id), *same);
}

TEST_F(BlobStoreTest, ChainsNeverGrowPastThirtyTwo) {
  std::optional<std::string> base;
  std::vector<std::size_t> lengths;
  for (int i = 0; i < 70; ++i) {
    const SnapshotObjects objects = {{"shell", "S"}, {"n", std::to_string(i)}};
    const auto id = write_snapshot_objects(root(), objects, base);
    ASSERT_TRUE(id.ok()) << outcome_text(id);
    lengths.push_back(chain_length(*id));
    ASSERT_EQ(*materialize_snapshot_objects(root(), *id), objects);
    base = *id;
  }
  for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(lengths[i], i % 32 + 1) << i;
}

TEST_F(BlobStoreTest, UnreadableBaseGivesAFullSnapshot) {
  const SnapshotObjects objects = {{"shell", "S"}};
  const auto id = write_snapshot_objects(root(), objects, sha256_hex("no such manifest"));
  ASSERT_TRUE(id.ok()) << outcome_text(id);
  EXPECT_EQ(read_snapshot_manifest(root(), *id)->base, std::nullopt);
}

TEST_F(BlobStoreTest, FoldingToleratesThirtyThreeManifests) {
  const auto folded = load_manifest_chain(root(), manual_chain(33));
  ASSERT_TRUE(folded.ok()) << outcome_text(folded);
  EXPECT_EQ(folded->at("n"), sha256_hex("32"));
  EXPECT_EQ(outcome_text(load_manifest_chain(root(), manual_chain(34))),
            "project history is malformed: history manifest chain exceeds limit");
}

TEST_F(BlobStoreTest, MergeRemovesThenSets) {
  ObjectMap objects = {{"a", "1"}, {"b", "2"}};
  SnapshotManifest manifest;
  manifest.objects = {{"b", "3"}, {"c", "4"}};
  manifest.removed = {"a", "b", "zz"};
  merge_manifest_objects(objects, manifest);
  EXPECT_EQ(objects, (ObjectMap{{"b", "3"}, {"c", "4"}}));

  // Removed by one delta, stored again by a later one.
  const std::string full = put_manifest("{\"version\":3,\"objects\":{\"x\":\"" + sha256_hex("1") + "\"}}");
  const std::string gone = put_manifest("{\"version\":3,\"base\":\"" + full + "\",\"objects\":{},\"removed\":[\"x\"]}");
  const std::string back = put_manifest("{\"version\":3,\"base\":\"" + gone + "\",\"objects\":{\"x\":\"" +
                                        sha256_hex("2") + "\"}}");
  EXPECT_TRUE(load_manifest_chain(root(), gone)->empty());
  EXPECT_EQ(*load_manifest_chain(root(), back), (ObjectMap{{"x", sha256_hex("2")}}));
}

// A manifest-like text of `entries` names with pseudo-random blob ids.
std::string manifest_like(std::size_t entries, std::uint32_t seed) {
  std::string text = "{\"version\":3,\"objects\":{";
  std::uint32_t state = seed;
  auto next = [&state] { return state = state * 1'103'515'245u + 12'345u; };
  for (std::size_t i = 0; i < entries; ++i) {
    text += fmt::format("{}\"card/{:08x}{:08x}\":\"", i == 0 ? "" : ",", i, next());
    for (int j = 0; j < 8; ++j) text += fmt::format("{:08x}", next());
    text += '"';
  }
  return text + "}}";
}

// Where the entries of a manifest-like text begin (the boundaries the history cuts runs at).
std::vector<std::size_t> entry_starts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t at = text.find("\"card/"); at != std::string::npos; at = text.find(",\"card/", at + 1)) {
    starts.push_back(text[at] == ',' ? at + 1 : at);
  }
  return starts;
}

// The content an archive holds, read by the ZIP reader.
std::string archived_content(const Result<std::string>& archive) {
  EXPECT_TRUE(archive.ok()) << archive.message();
  if (!archive.ok()) return {};
  const auto content = decode_blob_archive(*archive, kMaxBlobContentBytes);
  EXPECT_TRUE(content.ok()) << content.message();
  return content.ok() ? *content : std::string();
}

// The run encoder's archives hold the content, and digests are the plain function's, for every
// content; digests are taken up from the last mark before the first difference from the one
// before: edits at, before and after mark boundaries, content that shrinks, grows, stays the
// same or changes at the start, and content too small to keep marks for.
TEST(RunBlobEncoderTest, ArchivesHoldTheContentAndDigestsResumeAtTheMarkBeforeTheChange) {
  constexpr std::size_t kMark = RunBlobEncoder::kDigestMarkInterval;
  const std::string base = manifest_like(4000, 7);
  ASSERT_GT(base.size(), 5 * kMark);
  auto edited = [&](std::size_t at) {
    std::string text = base;
    text[at] = text[at] == 'a' ? 'b' : 'a';
    return text;
  };
  struct Case {
    std::string content;
    std::size_t resumed_at;  // where the digest takes up the content it was given
  };
  const std::vector<Case> cases = {
      {base, 0},
      {edited(3 * kMark + 100), 3 * kMark},
      {edited(3 * kMark), 3 * kMark},
      {edited(3 * kMark - 1), 2 * kMark},
      {edited(10), 0},
      {base.substr(0, 4 * kMark + 5), 0},
      {base, 4 * kMark},
      {base, (base.size() / kMark) * kMark},
      {base.substr(0, 3 * kMark), 3 * kMark},
      {manifest_like(4000, 8), 0},
      {"{\"version\":3,\"objects\":{}}", 0},
      {base.substr(0, 2 * kMark + 7), 0},
      {base, 2 * kMark},
  };
  RunBlobEncoder encoder;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_TRUE(archived_content(encoder.archive(c.content, entry_starts(c.content))) == c.content);
    EXPECT_EQ(encoder.sha256_hex(c.content), sha256_hex(c.content));
    EXPECT_EQ(encoder.last_digest_resumed_at(), c.resumed_at);
  }
}

// A run of edits to a large manifest, each encoded after the one before: every archive holds the
// content, runs end at entry boundaries, and only the runs holding changed bytes are compressed
// again, whether the edit lies in the first run, the middle, near the end, in two places,
// changes the size, or changes nothing. Small content goes to the plain function, as do the
// files it writes.
TEST(RunBlobEncoderTest, CompressesAgainOnlyTheRunsAnEditChanges) {
  std::string text = manifest_like(5000, 11);
  std::uint32_t state = 5;
  auto next = [&state] { return state = state * 1'103'515'245u + 12'345u; };
  // A new blob id for the entry that holds `at`.
  auto set_blob = [&](std::size_t at) {
    const std::size_t quote = text.rfind("\":\"", at);
    ASSERT_NE(quote, std::string::npos);
    for (std::size_t j = 0; j < 8; ++j) text.replace(quote + 3 + 8 * j, 8, fmt::format("{:08x}", next()));
  };
  const std::size_t size = text.size();
  const std::size_t all = std::numeric_limits<std::size_t>::max();
  // A changed entry's run is compressed again, and the next one too when the change moves where
  // a run ends.
  struct Edit {
    const char* what;
    std::function<void()> apply;
    std::size_t least;  // runs compressed at least and at most (`all`: every one)
    std::size_t most;
  };
  const std::string entry = ",\"card/zzzzzzzzzzzzzzzz\":\"" + std::string(64, 'e') + "\"";
  const std::vector<Edit> edits = {
      {"first", [] {}, all, all},
      {"middle", [&] { set_blob(size / 2); }, 1, 2},
      {"same place again", [&] { set_blob(size / 2); }, 1, 2},
      {"within the first run", [&] { set_blob(100); }, 1, 2},
      {"near the end", [&] { set_blob(size - 300); }, 1, 2},
      {"two far apart", [&] { set_blob(size / 5), set_blob(size * 3 / 5); }, 2, 4},
      {"nothing", [] {}, 0, 0},
      {"an entry more", [&] { text.insert(text.find(",\"card/", size / 3), entry); }, 1, 2},
      {"after the size changed", [&] { set_blob(text.size() / 4); }, 1, 2},
      {"an entry less", [&] { text.erase(text.find(entry), entry.size()); }, 1, 2},
      {"again", [&] { set_blob(text.size() / 2 + 7); }, 1, 2},
      {"cut short", [&] { text = text.substr(0, 40'000) + "}}"; }, 1, 2},
      {"small", [&] { text = manifest_like(3, 2); }, 0, 0},
      {"large again", [&] { text = manifest_like(5000, 11); }, all, all},
  };
  RunBlobEncoder encoder;
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    edit.apply();
    const std::vector<std::size_t> starts = entry_starts(text);
    const auto archive = encoder.archive(text, starts);
    EXPECT_TRUE(archived_content(archive) == text);
    if (text.size() < 2 * RunBlobEncoder::kRunBytes) {
      EXPECT_EQ(*archive, *encode_blob_archive(text));
      EXPECT_EQ(encoder.last_archive_runs(), 0u);
      continue;
    }
    EXPECT_GE(encoder.last_archive_runs(), text.size() / (RunBlobEncoder::kMaxRunBytes + 100));
    EXPECT_LE(encoder.last_archive_runs(), text.size() / RunBlobEncoder::kMinRunBytes + 1);
    const std::size_t runs = encoder.last_archive_runs();
    EXPECT_GE(encoder.last_archive_runs_compressed(), edit.least == all ? runs : edit.least);
    EXPECT_LE(encoder.last_archive_runs_compressed(), edit.most == all ? runs : edit.most);
    EXPECT_EQ(encoder.sha256_hex(text), sha256_hex(text));
  }
}

// Many edits at pseudo-random places of large texts of different kinds, each encoded after the
// one before, changing one or two stretches (a manifest's growing or shrinking, cut at its
// entries; prose keeping its size, cut every kRunBytes): every archive reads back as the
// content, and only the runs near the changes are compressed again.
TEST(RunBlobEncoderTest, ArchivesOfEditsAtManyPlacesHoldTheContent) {
  std::uint32_t state = 23;
  auto next = [&state] { return state = state * 1'103'515'245u + 12'345u; };
  std::string prose;
  const char* words[] = {"the", "harbour", "lantern", "quiet", "storm", "letter", "river", "and"};
  while (prose.size() < 1'000'000) prose += fmt::format("{} ", words[(next() >> 16) % 8]);
  struct Case {
    const char* what;
    std::string text;
    bool bounded;  // cut at the entries' starts, and changed in size
    std::size_t stretch;  // bytes changed in each place
    const char* alphabet;  // what they are changed to
  };
  const std::vector<Case> cases = {
      {"a manifest", manifest_like(5000, 3), true, 64, "0123456789abcdef"},
      {"prose", prose, false, 5, "aehilnorst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    RunBlobEncoder encoder;
    constexpr int kEdits = 24;
    for (int edit = 0; edit < kEdits; ++edit) {
      SCOPED_TRACE(edit);
      const int places = edit % 5 == 4 ? 2 : 1;
      for (int p = 0; p < places; ++p) {
        const std::size_t at = next() % (text.size() - c.stretch);
        std::string fresh;
        for (std::size_t j = 0; j < c.stretch; ++j) fresh += c.alphabet[(next() >> 16) % std::strlen(c.alphabet)];
        // Some edits grow or shrink the text.
        const std::size_t replaced = !c.bounded || edit % 3 == 2 ? c.stretch : edit % 3 == 0 ? c.stretch / 2 : c.stretch * 2;
        text.replace(at, replaced, fresh);
      }
      const auto starts = c.bounded ? entry_starts(text) : std::vector<std::size_t>();
      ASSERT_TRUE(archived_content(encoder.archive(text, starts)) == text);
      EXPECT_LE(encoder.last_archive_runs_compressed(), edit == 0 ? encoder.last_archive_runs() : 2u * places);
      EXPECT_EQ(encoder.sha256_hex(text), sha256_hex(text));
    }
  }
}

// A full manifest's text made from the one before is the manifest writer's text, whatever
// entries are added, changed or removed (first, last, all, none), and for names the writer
// escapes.
TEST(FullManifestTextTest, ComposesTheWritersTextFromTheTextBefore) {
  const std::string a(64, 'a');
  const std::string b(64, 'b');
  const std::vector<ObjectMap> steps = {
      {},
      {{"card/1", a}},
      {{"card/1", a}, {"card/2", a}, {"shell", b}},
      {{"card/1", b}, {"card/2", a}, {"shell", b}},
      {{"card/1", b}, {"card/2", a}, {"shell", a}},
      {{"aux/attachments/q\"uote\\back\u0001.txt", a}, {"card/1", b}, {"card/2", a}, {"shell", a}},
      {{"aux/attachments/q\"uote\\back\u0001.txt", a}, {"aux/attachments/\u00e9t\u00e9 \n.png", b}, {"card/2", a}},
      {{"aux/attachments/\u00e9t\u00e9 \n.png", b}, {"card/2", a}, {"card/3", b}},
      {{"board/x", a}, {"card/0", b}},
      {{"board/x", a}, {"card/0", b}},
      {},
      {{"card/0", a}},
  };
  FullManifestText last;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    SnapshotManifest full;
    full.objects = steps[i].to_std_map();
    std::vector<std::size_t> starts;
    std::string text = compose_full_manifest_text(steps[i], &last, starts);
    EXPECT_EQ(text, records::write_snapshot_manifest_compact(full));
    ASSERT_EQ(starts.size(), steps[i].size());
    last = FullManifestText{std::make_shared<const FoldedManifest>(steps[i], 1), std::move(text), std::move(starts)};
  }
}

// A delta names what is new or changed and what is gone, each ascending, and folds back onto
// its base to the new map; names interleave in every way between the two maps.
TEST(SnapshotManifestDeltaTest, TurnsTheBaseIntoTheNewMap) {
  struct Case {
    ObjectMap base;
    ObjectMap objects;
    ObjectMap changed;
    std::vector<std::string> removed;
  };
  const std::vector<Case> cases = {
      {{}, {}, {}, {}},
      {{}, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}, {}},
      {{{"a", "1"}, {"b", "2"}}, {}, {}, {"a", "b"}},
      {{{"a", "1"}, {"c", "3"}}, {{"a", "1"}, {"c", "3"}}, {}, {}},
      {{{"b", "2"}, {"d", "4"}}, {{"a", "1"}, {"b", "9"}, {"c", "3"}, {"e", "5"}},
       {{"a", "1"}, {"b", "9"}, {"c", "3"}, {"e", "5"}}, {"d"}},
      {{{"a", "1"}, {"b", "2"}, {"c", "3"}, {"z", "26"}}, {{"b", "2"}, {"y", "25"}}, {{"y", "25"}}, {"a", "c", "z"}},
      {{{"card/x", "1"}, {"card/x2", "2"}}, {{"card/x", "1"}, {"card/x1", "5"}}, {{"card/x1", "5"}}, {"card/x2"}},
  };
  for (const Case& c : cases) {
    const SnapshotManifest delta = snapshot_manifest_delta("base-id", c.base, c.objects);
    EXPECT_EQ(delta.base, "base-id");
    EXPECT_EQ(delta.objects, c.changed.to_std_map());
    EXPECT_EQ(delta.removed, c.removed);
    ObjectMap folded = c.base;
    merge_manifest_objects(folded, delta);
    EXPECT_EQ(folded, c.objects);
  }
}

TEST_F(BlobStoreTest, FoldedManifestsAreKeptUpToTheirCapacity) {
  const std::string first = *write_snapshot_objects(root(), {{"shell", "S"}}, std::nullopt);
  const std::string second = *write_snapshot_objects(root(), {{"shell", "T"}}, std::nullopt);
  FoldedManifests folds(1);
  const auto kept = folds.load(root(), first);
  ASSERT_TRUE(kept.ok()) << outcome_text(kept);
  fs::remove(blob_file_path(root(), first));
  const auto again = folds.load(root(), first);
  ASSERT_TRUE(again.ok()) << outcome_text(again);
  EXPECT_EQ(*again, *kept);

  // The second takes the only place; the first is read again (and is gone), while the one
  // handed out before stays whole.
  ASSERT_TRUE(folds.load(root(), second).ok());
  EXPECT_FALSE(folds.load(root(), first).ok());
  EXPECT_EQ((*kept)->objects(), (ObjectMap{{"shell", sha256_hex("S")}}));
  EXPECT_FALSE(folds.load(root(), sha256_hex("gone")).ok());
}

TEST_F(BlobStoreTest, AFoldFromAKeptBaseCountsTheWholeChain) {
  const std::vector<std::string> ids = manual_chain_ids(34);
  FoldedManifests folds(8);
  ASSERT_EQ((*folds.load(root(), ids[20]))->length(), 21U);
  // Only the manifests above the kept one are read.
  for (std::size_t i = 0; i < 20; ++i) fs::remove(blob_file_path(root(), ids[i]));
  const auto top = folds.load(root(), ids[32]);
  ASSERT_TRUE(top.ok()) << outcome_text(top);
  EXPECT_EQ((*top)->length(), 33U);
  EXPECT_EQ((*top)->objects(), (ObjectMap{{"n", sha256_hex("32")}}));
  EXPECT_EQ(outcome_text(folds.load(root(), ids[33])),
            "project history is malformed: history manifest chain exceeds limit");
}

TEST_F(BlobStoreTest, LookupsDownAChainAgreeWithTheFoldedMap) {
  const std::string one = sha256_hex("1");
  const std::string two = sha256_hex("2");
  // A full manifest whose "removed" means nothing, a delta removing "a" and one storing it again.
  const std::string full = put_manifest("{\"version\":3,\"objects\":{\"a\":\"" + one + "\",\"b\":\"" + one +
                                        "\"},\"removed\":[\"c\"]}");
  const std::string gone = put_manifest("{\"version\":3,\"base\":\"" + full + "\",\"objects\":{\"c\":\"" + two +
                                        "\"},\"removed\":[\"a\",\"b\"]}");
  const std::string back = put_manifest("{\"version\":3,\"base\":\"" + gone + "\",\"objects\":{\"a\":\"" + two +
                                        "\"},\"removed\":[\"c\"]}");
  for (const bool middle_folded_first : {false, true}) {
    FoldedManifests folds(8);
    if (middle_folded_first) (void)(*folds.load(root(), gone))->objects();
    for (const std::string& id : {full, gone, back}) {
      const auto folded = folds.load(root(), id);
      ASSERT_TRUE(folded.ok()) << outcome_text(folded);
      const ObjectMap expected = *load_manifest_chain(root(), id);
      for (const std::string name : {"a", "b", "c", "z"}) {
        const auto in_map = expected.find(name);
        const std::string* found = (*folded)->find(name);
        EXPECT_EQ(found != nullptr, in_map != expected.end()) << id << " " << name;
        if (found != nullptr && in_map != expected.end()) {
          EXPECT_EQ(*found, in_map->second);
        }
      }
      EXPECT_EQ((*folded)->objects(), expected);
    }
  }
}

TEST_F(BlobStoreTest, CollectingBlobsWalksTheChain) {
  const std::string full = *write_snapshot_objects(root(), {{"a", "A"}, {"b", "B"}}, std::nullopt);
  const std::string delta = *write_snapshot_objects(root(), {{"a", "A2"}}, full);
  std::set<std::string> blobs;
  ASSERT_TRUE(collect_manifest_blobs(root(), delta, blobs).ok());
  EXPECT_EQ(blobs, (std::set<std::string>{delta, full, sha256_hex("A"), sha256_hex("A2"), sha256_hex("B")}));

  // A manifest already in the set is not read again.
  fs::remove_all(history_blobs_dir(root()));
  std::set<std::string> seen = {delta};
  ASSERT_TRUE(collect_manifest_blobs(root(), delta, seen).ok());
  EXPECT_EQ(seen.size(), 1U);
  std::set<std::string> none;
  EXPECT_EQ(collect_manifest_blobs(root(), delta, none).error().kind(), HistoryErrorKind::read);
}

// --- history points ----------------------------------------------------------------------

TEST_F(BlobStoreTest, HistoryPointsResolveToTagsAndOperations) {
  const std::string& origin = kOrigin;
  ASSERT_TRUE(store_snapshot_tag(*snapshot_tag_file_path(root(), "t1"), {"t1", "Draft", "1", origin, "tagged", std::nullopt}).ok());
  records::HistoryOperation operation{"op1", origin, std::nullopt, "Move card", "before", "after", "1"};
  ASSERT_TRUE(store_history_operation(*operation_file_path(root(), origin, "op1"), operation).ok());

  EXPECT_EQ(*resolve_history_point(root(), "tag:t1"), "tagged");
  EXPECT_EQ(*resolve_history_point(root(), "op1"), "after");
  EXPECT_EQ(outcome_text(resolve_history_point(root(), "tag:")), "project history is malformed: snapshot  is missing");
  EXPECT_EQ(outcome_text(resolve_history_point(root(), "tag:zz")), "project history is malformed: snapshot zz is missing");
  EXPECT_EQ(outcome_text(resolve_history_point(root(), "TAG:t1")),
            "project history is malformed: operation TAG:t1 is missing");
}

}  // namespace
}  // namespace norvi::history
