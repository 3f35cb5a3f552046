/*
 * Feeds argument lists to the desktop shell's parser and checks what comes out: a filled options
 * struct or the text of an error. Most tests call the parser directly, with the shell's own option
 * table or with an extended copy of it, whose usage text is then read back line by line. Two go
 * further: one has a store create its file in missing folders and reads a value back from it, the
 * other runs the whole shell with a refused argument and looks at its exit status and error
 * output.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "engine/DesktopShell.h"
#include "engine/KeyValueStore.h"
#include "tests/engine/TestApp.h"

using namespace engine;

namespace {
// Starts from the default options, so a row spells out just the fields its arguments should alter.
// The parameter is a plain function pointer: a lambda passed here must capture nothing, or it does
// not convert.
ShellOptions with(void (*change)(ShellOptions&)) {
    ShellOptions o;
    change(o);
    return o;
}

// Builds the trace label of a row. The separator depends on what has been written so far, so
// {"--store", ""} gives "--store " with a trailing space and an empty command line gives an empty
// label.
std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += (out.empty() ? "" : " ") + a;
    return out;
}
}  // namespace

TEST(DesktopOptions, TableOfCommandLines) {
    struct Case {
        std::vector<std::string> args;
        ShellOptions expected;  // compared when `error` is empty
        std::string error;      // a part of the message when the line is refused
    };
    const ShellOptions defaults;
    // Accepted lines come first, refused ones after. Both size limits are tried from either side:
    // 320x200 and 16384x16384 pass, 10x10 and 16385x720 do not. A repeated --window takes the last
    // value. The joined form splits at the first '=', so "--store=/tmp/a=b.db" keeps
    // "/tmp/a=b.db", and it can carry a value that begins with dashes, while "--store" followed by
    // "--mute" counts as a missing value.
    const Case cases[] = {
        {{}, defaults, ""},
        {{"--window", "1920x1080", "--mute"},
         with([](ShellOptions& o) { o.width = 1920, o.height = 1080, o.mute = true; }),
         ""},
        {{"--window=1920x1080", "--mute"},
         with([](ShellOptions& o) { o.width = 1920, o.height = 1080, o.mute = true; }),
         ""},
        {{"--window=800X600"}, with([](ShellOptions& o) { o.width = 800, o.height = 600; }), ""},
        {{"--window", "320x200"}, with([](ShellOptions& o) { o.width = 320, o.height = 200; }), ""},
        {{"--window=16384x16384"}, with([](ShellOptions& o) { o.width = 16384, o.height = 16384; }), ""},
        {{"--window", "800x600", "--window=1024x768"},
         with([](ShellOptions& o) { o.width = 1024, o.height = 768; }),
         ""},
        {{"--store", "/tmp/p.db", "--fullscreen"},
         with([](ShellOptions& o) { o.storePath = "/tmp/p.db", o.fullscreen = true; }),
         ""},
        {{"--store=/tmp/a=b.db"}, with([](ShellOptions& o) { o.storePath = "/tmp/a=b.db"; }), ""},
        {{"--store=--odd.db"}, with([](ShellOptions& o) { o.storePath = "--odd.db"; }), ""},
        {{"-h"}, with([](ShellOptions& o) { o.help = true; }), ""},
        {{"--version", "--help"}, with([](ShellOptions& o) { o.version = o.help = true; }), ""},

        {{"--window"}, defaults, "--window needs a WxH (--window WxH or --window=WxH)"},
        {{"--window", "--mute"}, defaults, "--window needs a WxH"},
        {{"--window", "big"}, defaults, "from 320x200 to 16384x16384, such as 1280x720, not 'big'"},
        {{"--window=1920x1080x3"}, defaults, "not '1920x1080x3'"},
        {{"--window", "10x10"}, defaults, "from 320x200 to 16384x16384"},
        {{"--window", "99999x99999"},
         defaults,
         "from 320x200 to 16384x16384, such as 1280x720, not '99999x99999'"},
        {{"--window", "16385x720"}, defaults, "to 16384x16384"},
        {{"--window", "+1280x720"}, defaults, "not '+1280x720'"},
        {{"--window="}, defaults, "not ''"},
        {{"--store"}, defaults, "--store needs a PATH (--store PATH or --store=PATH)"},
        {{"--store", "--mute"}, defaults, "--store needs a PATH"},
        {{"--store="}, defaults, "--store needs a PATH, not an empty one"},
        {{"--store", ""}, defaults, "--store needs a PATH, not an empty one"},
        {{"--mute=yes"}, defaults, "--mute takes no value, not 'yes'"},
        {{"--frobnicate"}, defaults, "unknown option '--frobnicate'"},
        {{"--frobnicate=1"}, defaults, "unknown option '--frobnicate'"},
        {{"-x"}, defaults, "unknown option '-x'"},
        {{"progress.db"}, defaults, "unexpected argument 'progress.db'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        std::string error;
        std::optional<ShellOptions> o = parseShellOptions(c.args, error);
        if (c.error.empty()) {
            // Has to be an ASSERT, as the next line dereferences the optional. A failure here
            // therefore ends the test and leaves the later rows untried.
            ASSERT_TRUE(o.has_value()) << error;
            EXPECT_TRUE(*o == c.expected);
        } else {
            EXPECT_FALSE(o.has_value());
            // Looks for a fragment, so a row can pin down the telling part of a message and leave
            // the rest free.
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

// Whatever the option and the value, "--opt value" and "--opt=value" mean the same, success or
// error alike; an option added to the table later gets this for nothing.
TEST(DesktopOptions, BothSpellingsOfEveryValueAgree) {
    for (const ShellOption& option : desktopOptionTable()) {
        // An option without a value name is a flag such as --mute, which refuses "=value", so it
        // has no second spelling to compare.
        if (option.valueName.empty()) continue;
        // Each value goes to every option that takes one, good or bad: 100x100 is under the
        // smallest window, and the empty string is refused by --window and --store alike. None
        // begins with dashes, because there the spellings part: "--store --mute" lacks a value,
        // "--store=--odd.db" has one.
        for (const std::string value : {"800x600", "/tmp/quorvel/p.db", "x", "", "100x100", "a=b"}) {
            SCOPED_TRACE(option.name + " " + value);
            std::string apartError, joinedError;
            // The trailing --mute shows that the separate value uses up exactly one argument. Were
            // the parser to swallow one more, mute would be set in the joined form alone and the
            // comparison would fail.
            auto apart = parseShellOptions({option.name, value, "--mute"}, apartError);
            auto together = parseShellOptions({option.name + "=" + value, "--mute"}, joinedError);
            // With both known to agree, testing one of them below is enough to dereference both.
            ASSERT_EQ(apart.has_value(), together.has_value());
            if (apart) {
                EXPECT_TRUE(*apart == *together);
            }
            EXPECT_EQ(apartError, joinedError);
        }
    }
}

// Another part of the program adds an option with one line of its table, and the parser, the
// usage line and the help (from which the man page is made) all know it.
TEST(DesktopOptions, AnOptionAddedToTheTableIsParsedAndListed) {
    // The added option's handler writes here through a reference, so the string is declared before
    // the table and outlives it.
    std::string recorded;
    // A copy, so the additions stay out of the shell's own table. The parse without a table
    // argument further down depends on that.
    std::vector<ShellOption> table = desktopOptionTable();
    table.push_back({"--trace", "PATH", "write the frames' timings to PATH",
                     [&recorded](ShellOptions&, const std::string& v) -> std::optional<std::string> {
                         recorded = v;
                         return std::nullopt;
                     }});
    // textOption ties an option to a string field. The field does not matter here; what is tested
    // is that the refusal of an empty value names this option and its FILE.
    table.push_back(textOption("--script", "FILE", "take the input from FILE", &ShellOptions::storePath));
    std::string error;
    ASSERT_TRUE(parseShellOptions(table, {"--trace=/tmp/r.log", "--mute"}, error)) << error;
    EXPECT_EQ(recorded, "/tmp/r.log");
    ASSERT_TRUE(parseShellOptions(table, {"--trace", "/tmp/s.log"}, error)) << error;
    EXPECT_EQ(recorded, "/tmp/s.log");
    EXPECT_FALSE(parseShellOptions(table, {"--script="}, error));
    EXPECT_EQ(error, "--script needs a FILE, not an empty one");
    EXPECT_FALSE(parseShellOptions({"--trace", "/tmp/s.log"}, error)) << "not in the shell's own table";

    // The man page takes the usage line and every line "  OPTION   help" (continuations indented
    // further) from --help: each option must be there in that form.
    std::istringstream usage(shellUsage(table, "quorvel"));
    std::string line;
    ASSERT_TRUE(std::getline(usage, line));
    // Options stand in table order, with the added ones last. A new option in the shell's own
    // table has to be entered both here and in the list below.
    EXPECT_EQ(line,
              "usage: quorvel [--window WxH] [--fullscreen] [--store PATH] [--mute] [--record PATH] "
              "[--replay PATH] [--check] [--help] [--version] [--trace PATH] [--script FILE]");
    std::vector<std::string> listed;
    // Two spaces, an option text with no space at either end, then at least three spaces before
    // the help. A continuation line is indented further, so its third character is a space and the
    // match fails.
    const std::regex optionLine("^  ([^ ].*[^ ])   +(.*)$");
    while (std::getline(usage, line)) {
        std::smatch m;
        if (std::regex_match(line, m, optionLine)) listed.push_back(m[1]);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"--window WxH", "--fullscreen", "--store PATH", "--mute",
                                                "--record PATH", "--replay PATH", "--check", "--help",
                                                "--version", "--trace PATH", "--script FILE"}));
}

// The help says what happens to a --store path in folders that do not exist yet, and the store
// does it: it makes the folders (as it does for the default location).
TEST(DesktopOptions, AStorePathInMissingFoldersGetsTheFolders) {
    EXPECT_NE(shellUsage("quorvel").find("folders missing on the way to PATH are created"),
              std::string::npos);
    // The process id keeps test runs going on at the same time apart. Clearing the folder first
    // removes what an interrupted run with the same id may have left.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvel-options-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "not" / "yet" / "progress.db").string();
    {
        // The inner scope ends this exclusive store before its file is examined and opened a
        // second time.
        KeyValueStore store(path, {.refuseDamaged = true, .exclusive = true});
        EXPECT_EQ(store.state(), KeyValueStore::State::Saving);
        store.setInt("coins", 12);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    // A new store has nothing in memory, so the 12 must have come from the file.
    EXPECT_EQ(KeyValueStore(path).getInt("coins"), 12);
    std::filesystem::remove_all(dir);
}

TEST(DesktopOptions, ABadCommandLineEndsTheShellWithStatusTwo) {
    // argv wants pointers to mutable char, hence arrays and not string literals.
    char prog[] = "quorvel", bad[] = "--window=99999x99999";
    char* argv[] = {prog, bad};
    ::testing::internal::CaptureStderr();
    // The factory hands back no application at all: the bad option has to end the run before one
    // is needed.
    EXPECT_EQ(runDesktop(2, argv, enginetest::kAppInfo, [] { return std::unique_ptr<Application>(); }), 2);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("quorvel: --window wants a size from 320x200 to 16384x16384"), std::string::npos)
        << said;
    EXPECT_NE(said.find("usage: quorvel"), std::string::npos) << said;
}
