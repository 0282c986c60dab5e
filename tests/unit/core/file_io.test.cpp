/*
 * Checks reading a text file up to a size limit and replacing a file atomically, both on real
 * files in temporary folders. The reading cases form a table: each puts something at `f`, and one
 * test body compares the text, or the kind of failure with its error number. The writing tests
 * judge what is left on disk: content, mode bits, links, and often the full set of names in a
 * folder, which would reveal a forgotten temporary file. The umask belongs to the whole process,
 * so the helper that changes it puts it back.
 */
#include "core/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>

#include "tests/unit/support/files.hpp"
#include "tests/unit/support/temp_home.hpp"

namespace varno {
namespace {

namespace fs = std::filesystem;

// Small, so that both sides of the limit are cheap to make: 16 bytes are read, 17 are refused.
constexpr size_t kLimit = 16;

struct ReadCase {
  const char* label;
  // Makes what lies at `folder / "f"`.
  std::function<void(const fs::path& folder)> make;
  // None means that the read must fail; only then are the two fields below compared, so cases that
  // succeed leave them out.
  std::optional<std::string> text;
  ReadFailure failure = ReadFailure::Missing;
  // The errno of a failed system call. It stays 0 where the reader itself turns the file down, as
  // for TooLarge or NotUtf8.
  int error_number = 0;
};

// Returns void because the ASSERT macros require it. A failure leaves only this helper, and its
// caller goes on.
void fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }

class TextFileReading : public ::testing::TestWithParam<ReadCase> {};

// A FIFO or a device must not block the reading thread nor feed it without end, and a file
// past the limit must not be read into memory: each case answers at once, without a byte
// of what is not a regular file of at most the limit.
TEST_P(TextFileReading, ReadsOnlyRegularFilesWithinTheLimit) {
  const ReadCase& c = GetParam();
  testing::TempDir dir;
  c.make(dir.path());
  FileText got = read_text_file(dir.path() / "f", kLimit);
  EXPECT_EQ(got.text, c.text);
  if (!c.text) {
    EXPECT_EQ(got.failure, c.failure);
    EXPECT_EQ(got.error_number, c.error_number);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TextFileReading,
    ::testing::Values(
        ReadCase{"at_the_limit",
                 [](auto& d) { testing::write_text(d / "f", std::string(kLimit, 'a')); },
                 std::string(kLimit, 'a')},
        ReadCase{"empty", [](auto& d) { testing::write_text(d / "f", ""); }, ""},
        ReadCase{"link_to_a_file",
                 [](auto& d) {
                   // The link's target is relative and resolves from the folder that holds the
                   // link, so `f` leads to the file written here.
                   testing::write_text(d / "target", "linked");
                   fs::create_symlink("target", d / "f");
                 },
                 "linked"},
        ReadCase{"one_byte_past_the_limit",
                 [](auto& d) { testing::write_text(d / "f", std::string(kLimit + 1, 'a')); },
                 std::nullopt, ReadFailure::TooLarge},
        // Sparse: made at once, and would take 2 GiB if it were read.
        ReadCase{"two_gib",
                 [](auto& d) {
                   testing::write_text(d / "f", "");
                   fs::resize_file(d / "f", 2ull << 30);
                 },
                 std::nullopt, ReadFailure::TooLarge},
        ReadCase{"fifo", [](auto& d) { fifo(d / "f"); }, std::nullopt, ReadFailure::NotAFile},
        ReadCase{"link_to_a_fifo",
                 [](auto& d) {
                   // Opening a FIFO to read normally waits for a writer, and a link to one is no
                   // different: the check has to apply to what the link leads to.
                   fifo(d / "pipe");
                   fs::create_symlink(d / "pipe", d / "f");
                 },
                 std::nullopt, ReadFailure::NotAFile},
        ReadCase{"endless_device", [](auto& d) { fs::create_symlink("/dev/zero", d / "f"); },
                 std::nullopt, ReadFailure::NotAFile},
        ReadCase{"folder", [](auto& d) { fs::create_directory(d / "f"); }, std::nullopt,
                 ReadFailure::NotAFile},
        ReadCase{"missing", [](auto&) {}, std::nullopt, ReadFailure::Missing, ENOENT},
        ReadCase{"dangling_link", [](auto& d) { fs::create_symlink("nowhere", d / "f"); },
                 std::nullopt, ReadFailure::Missing, ENOENT},
        ReadCase{"not_utf8", [](auto& d) { testing::write_text(d / "f", "ok \xC3("); },
                 std::nullopt, ReadFailure::NotUtf8},
        ReadCase{"link_loop", [](auto& d) { fs::create_symlink("f", d / "f"); }, std::nullopt,
                 ReadFailure::System, ELOOP}),
    [](const auto& info) { return std::string(info.param.label); });

// Returns bare names in a set, so the unspecified order of a directory listing does not matter to
// the comparisons.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// `symlink_status` describes the link itself; `status` would follow it and describe its target.
bool is_link(const fs::path& path) { return fs::is_symlink(fs::symlink_status(path)); }

// A write's failure text, or nothing when it succeeded.
std::optional<std::string> failure_of(const Status& status) {
  // Comparing this with `nullopt` makes a failed assertion print the error text, not just a false
  // value.
  if (status) return std::nullopt;
  return status.error();
}

// A new file is made as open(2) would make it: its mode narrowed by the umask, never
// widened by it (umask 000 and 0600 give 0600).

std::optional<std::string> write_under_umask(mode_t mask, const fs::path& file, FileMode mode) {
  // Setting the mask returns the old one. The result is held until the old mask is back, so a
  // failed write restores it too.
  const mode_t previous = ::umask(mask);
  Status result = write_file_atomically(file, "x", mode);
  ::umask(previous);
  return failure_of(result);
}

TEST(AtomicWrite, ANewFileGetsTheModeAskedForNarrowedByTheUmask) {
  testing::TempDir dir;
  // 0666 without the bits of 027 is 0640: the group loses write, others lose everything.
  ASSERT_EQ(write_under_umask(027, dir.path() / "a", {.bits = 0666, .keep_existing = true}),
            std::nullopt);
  EXPECT_EQ(testing::mode_of(dir.path() / "a"), 0640u);
  ASSERT_EQ(write_under_umask(0, dir.path() / "b", {.bits = 0600, .keep_existing = false}),
            std::nullopt);
  EXPECT_EQ(testing::mode_of(dir.path() / "b"), 0600u);
  // There is no file yet whose mode could be kept, so `keep_existing` changes nothing and the bits
  // asked for apply.
  ASSERT_EQ(write_under_umask(0, dir.path() / "c", {.bits = 0644, .keep_existing = true}),
            std::nullopt);
  EXPECT_EQ(testing::mode_of(dir.path() / "c"), 0644u);
}

TEST(AtomicWrite, AnExistingFileKeepsItsOwnModeOnlyWhenAsked) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "f";
  testing::write_text(file, "one");
  // Differs from the 0600 asked for below, so finding 0604 afterwards can only mean that the old
  // mode was kept.
  fs::permissions(file, fs::perms(0604));
  ASSERT_EQ(failure_of(write_file_atomically(file, "two", {.bits = 0600, .keep_existing = true})),
            std::nullopt);
  EXPECT_EQ(testing::read_text(file), "two");
  EXPECT_EQ(testing::mode_of(file), 0604u);
  // The same file again, now without keeping: its 0604 gives way to 0600.
  ASSERT_EQ(
      failure_of(write_file_atomically(file, "three", {.bits = 0600, .keep_existing = false})),
      std::nullopt);
  EXPECT_EQ(testing::read_text(file), "three");
  EXPECT_EQ(testing::mode_of(file), 0600u);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"f"});
}

// A file kept elsewhere and linked in (a dotfiles folder) stays linked: the file at the end
// of the chain is replaced, keeping its mode, and the temporary file lives beside it.
TEST(AtomicWrite, ReplacesTheFileAtTheEndOfAChainOfLinks) {
  testing::TempDir home, dotfiles;
  const fs::path target = dotfiles.path() / "CLAUDE.md";
  testing::write_text(target, "old");
  fs::permissions(target, fs::perms(0640));
  fs::create_directories(dotfiles.path() / "links");
  // `../CLAUDE.md` counts from the `links` folder and so means the file in `dotfiles`. Resolved
  // from the home folder or the working directory it would lead elsewhere, so each step must start
  // from its own link's folder.
  fs::create_symlink("../CLAUDE.md", dotfiles.path() / "links/relative");
  fs::create_symlink(dotfiles.path() / "links/relative", home.path() / "CLAUDE.md");

  ASSERT_EQ(failure_of(write_file_atomically(home.path() / "CLAUDE.md", "new",
                                             {.bits = 0600, .keep_existing = true})),
            std::nullopt);
  // Renaming a new file onto the link's own path would turn the link into a regular file and leave
  // the old text at the target.
  EXPECT_TRUE(is_link(home.path() / "CLAUDE.md"));
  EXPECT_TRUE(is_link(dotfiles.path() / "links/relative"));
  EXPECT_EQ(testing::read_text(target), "new");
  EXPECT_EQ(testing::mode_of(target), 0640u);
  EXPECT_EQ(names_in(home.path()), std::set<std::string>{"CLAUDE.md"});
  EXPECT_EQ(names_in(dotfiles.path()), (std::set<std::string>{"CLAUDE.md", "links"}));
}

TEST(AtomicWrite, ALinkToAFileNotThereYetCreatesItAndALoopFails) {
  testing::TempDir dir;
  // The target does not exist, so the write has to create `made` beside the link. With no mode to
  // keep, it gets the 0600 asked for.
  fs::create_symlink("made", dir.path() / "f");
  ASSERT_EQ(failure_of(write_file_atomically(dir.path() / "f", "x",
                                             {.bits = 0600, .keep_existing = true})),
            std::nullopt);
  EXPECT_TRUE(is_link(dir.path() / "f"));
  EXPECT_EQ(testing::read_text(dir.path() / "made"), "x");
  EXPECT_EQ(testing::mode_of(dir.path() / "made"), 0600u);

  // A link to itself has no end to write to. The write must report that and, as the names below
  // show, leave no temporary file behind.
  fs::create_symlink("loop", dir.path() / "loop");
  Status looped =
      write_file_atomically(dir.path() / "loop", "x", {.bits = 0600, .keep_existing = true});
  EXPECT_EQ(failure_of(looped), "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(looped.reason().os_code, ELOOP);
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"f", "made", "loop"}));
}

// Only names of the writer's own pattern for this file are leftovers; a person's backups
// and another file's temporary files stay.
TEST(AtomicWrite, RemovesOnlyItsOwnLeftovers) {
  testing::TempDir dir;
  // The pattern is a dot, the file's name, `.varno-tmp-` and exactly six letters or digits.
  const std::set<std::string> leftovers = {".f.varno-tmp-AbC123", ".f.varno-tmp-000000"};
  // Near misses: no marker, five or seven characters at the end, a hyphen among the six, another
  // file's name, no leading dot, or something after the six.
  const std::set<std::string> others = {".f.backup",           ".f.AbC123",
                                        ".f.varno-tmp-AbC12",  ".f.varno-tmp-AbC1234",
                                        ".f.varno-tmp-AbC12-", ".g.varno-tmp-AbC123",
                                        "f.varno-tmp-AbC123",  ".f.varno-tmp-AbC123.bak"};
  for (const auto* names : {&leftovers, &others})
    for (const std::string& name : *names) testing::write_text(dir.path() / name, "x");
  ASSERT_EQ(failure_of(write_file_atomically(dir.path() / "f", "new",
                                             {.bits = 0600, .keep_existing = true})),
            std::nullopt);
  // The write itself does the removing: what remains is the near misses and the new file.
  std::set<std::string> expected = others;
  expected.insert("f");
  EXPECT_EQ(names_in(dir.path()), expected);
}

}  // namespace
}  // namespace varno
