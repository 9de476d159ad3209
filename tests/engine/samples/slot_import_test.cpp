/*
 * Checks the import of a WAV file from disk into the next free slot, which updates the sample pool
 * and the project together. The new sample goes to the end of the pool, and the project slot with
 * the same index is reset and named after the file. Failed imports must return -1 with a reason
 * and leave both structures as they were, which the tests check by comparing the whole project
 * byte by byte.
 */
#include "engine/samples/slot_import.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/model/sample.h"
#include "engine/samples/wav_codec.h"

namespace tavi::tm {
namespace {

namespace fs = std::filesystem;

// Each test writes its files into a folder of its own under the build's output.
class SlotImport : public ::testing::Test {
 protected:
  // Clears the folder first, so files from an earlier run cannot turn a "missing file" case into a
  // success. The folder takes the test's name, which keeps tests from sharing files.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(TAVI_TEST_OUTPUT_DIR) / "slot_import" / info->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }

  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const fs::path path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to an import.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // The audio is a constant 0.25 in one channel at 48000 Hz; the tests depend only on its frame
  // count and rate.
  std::string writeWavFile(const std::string& name, std::int32_t frames = 64) const {
    const std::vector<float> audio(static_cast<std::size_t>(frames), 0.25f);
    return write(name, writeWav(audio.data(), nullptr, frames, 48000.0));
  }

  fs::path dir_;
};

// Adds empty records up to `count` and never removes any, so the next import lands at index
// `count` if the pool was smaller.
void fillPool(SamplePool& pool, std::size_t count) {
  while (pool.samples.size() < count) pool.samples.push_back(std::make_unique<Sample>());
}

TEST_F(SlotImport, NamesTheSlotAfterTheFileAndResetsIt) {
  SamplePool pool;
  fillPool(pool, 3);
  Project project;
  // Two slots against three pool entries: the import has to take its index from the pool, giving
  // 3, and then raise the count to 4 so that slot 3 is included.
  project.slotCount = 2;
  SampleSlot& old = project.slots[3];  // left over from an earlier use of slot 3
  std::strcpy(old.factoryKey, "ac_kick_p");
  std::strcpy(old.id, "s3");
  old.tagCount = 1;
  old.sliceCount = 4;
  old.src = 2;

  // Success must not write to the error text, which a preset value makes visible.
  std::string error = "untouched";
  const std::int32_t slot = importWavToSlot(pool, project, writeWavFile("Snare 01.WAV", 100), &error);

  ASSERT_EQ(slot, 3);
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(project.slotCount, 4);
  ASSERT_EQ(pool.samples.size(), 4u);
  EXPECT_EQ(pool.samples[3]->frames, 100);
  EXPECT_EQ(pool.samples[3]->sampleRate, 48000.0);
  EXPECT_FALSE(pool.samples[3]->fileBytes.empty());
  const SampleSlot& s = project.slots[3];
  EXPECT_STREQ(s.name, "Snare 01.WAV");
  EXPECT_STREQ(s.id, "");
  EXPECT_STREQ(s.factoryKey, "");
  EXPECT_EQ(s.tagCount, 0);
  EXPECT_EQ(s.sliceCount, 0);
  EXPECT_EQ(s.src, 0);
}

TEST_F(SlotImport, NameIsTheLastPathPartCutToWholeCharacters) {
  const std::string long100(100, 'x');
  const std::string e9 = "\xC3\xA9";  // é, two bytes in UTF-8
  // 31 two-byte characters and one more: byte 63 would cut the last one in half.
  std::string accented = "a";
  for (int i = 0; i < 32; ++i) accented += e9;
  struct Case {
    std::string fileName;
    std::string expected;
  };
  const Case cases[] = {
      {"kick.wav", "kick.wav"},
      {"win\\style\\hat.wav", "hat.wav"},  // a Linux name may hold the other system's separator
      {long100, std::string(63, 'x')},
      {accented, accented.substr(0, 63)},
  };
  for (const Case& c : cases) {
    // A fresh pool and project for each case, so each import lands in slot 0.
    SamplePool pool;
    Project project;
    const std::int32_t slot = importWavToSlot(pool, project, writeWavFile(c.fileName));
    ASSERT_EQ(slot, 0) << c.fileName;
    EXPECT_EQ(std::string(project.slots[0].name), c.expected) << c.fileName;
  }
  EXPECT_EQ(accented.substr(0, 63).size(), 63u);  // "a" and 31 whole characters
}

TEST_F(SlotImport, FailuresChangeNothing) {
  // A RIFF/WAVE header with no chunks after it, padded to the shortest WAV size.
  std::vector<std::uint8_t> noChunks = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // Twelve bytes grow to 44, which gets the file past the length check. The failure then comes
  // from the search for chunks, with its own message.
  noChunks.resize(44, 0);
  struct Case {
    const char* what;
    std::string path;
    std::string expected;
  };
  // The `write` calls create their files while this table is built, so they exist before the loop
  // starts.
  const Case cases[] = {
      {"missing file", (dir_ / "absent.wav").string(), "cannot open the file"},
      {"a folder", dir_.string(), "cannot open the file"},
      {"not a WAV", write("text.wav", {'h', 'e', 'l', 'l', 'o'}), "not a RIFF/WAVE file"},
      {"WAV without audio", write("bare.wav", noChunks), "missing/invalid fmt or data chunk"},
      {"empty file", write("empty.wav", {}), "not a RIFF/WAVE file"},
  };
  for (const Case& c : cases) {
    SamplePool pool;
    fillPool(pool, 2);
    Project project;
    project.slotCount = 2;
    const Project before = project;
    std::string error;
    EXPECT_EQ(importWavToSlot(pool, project, c.path, &error), -1) << c.what;
    EXPECT_EQ(error, c.expected) << c.what;
    EXPECT_EQ(pool.samples.size(), 2u) << c.what;
    // Compares the entire project, so a changed name, count or slot anywhere shows up, even in
    // slots that are not in use.
    EXPECT_EQ(std::memcmp(&project, &before, sizeof project), 0) << c.what;
  }
}

TEST_F(SlotImport, FullPoolKeepsNothing) {
  const std::string path = writeWavFile("tom.wav");
  SamplePool pool;
  Project project;

  // With 63 entries, exactly one slot is left: the first import takes index 63 and the second must
  // be refused.
  fillPool(pool, 63);
  EXPECT_EQ(importWavToSlot(pool, project, path), 63);
  EXPECT_EQ(project.slotCount, 64);

  // Taken after the successful import, since only the refused one has to leave the project
  // unchanged.
  const Project before = project;
  std::string error;
  EXPECT_EQ(importWavToSlot(pool, project, path, &error), -1);
  EXPECT_EQ(error, "the sample pool is full");
  EXPECT_EQ(pool.samples.size(), 64u);
  EXPECT_EQ(std::memcmp(&project, &before, sizeof project), 0);
  EXPECT_EQ(importWavToSlot(pool, project, path, nullptr), -1);  // no error text asked for
}

}  // namespace
}  // namespace tavi::tm
