// The desktop shell's command line. Every option that takes a value takes it both ways,
// `--store PATH` and `--store=PATH`; a flag takes none (`--mute=yes` is an error). Options may
// come in any order and a later one overrides an earlier one.
//
// The options are one table (desktopOptionTable): adding an option is a field in ShellOptions and
// one line in the table, from which the parser, the usage line, --help and the man page follow.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Window sizes accepted, in pixels: from the smallest the interface is laid out for up to the
// largest texture side SDL's renderers take today (Renderer::maxTextureSide reports the real one).
inline constexpr int kMinWindowWidth = 320;
inline constexpr int kMinWindowHeight = 200;
inline constexpr int kMaxWindowSide = 16384;

struct ShellOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string storePath;  // empty: the default location
    bool mute = false;
    std::string recordPath;  // empty: the launch is recorded among the last ones beside the store
    std::string replayPath;  // plays this recording instead of a launch of the game
    bool check = false;      // with replayPath: without a window, as fast as it can, and compared
    bool help = false;
    bool version = false;
    bool operator==(const ShellOptions&) const = default;
};

// One option. `apply` receives the option's value (empty for a flag) and stores it, or returns
// the one-line message that tells the user what was wrong.
struct ShellOption {
    using Apply = std::function<std::optional<std::string>(ShellOptions&, const std::string& value)>;
    std::string name;       // "--window"
    std::string valueName;  // "WxH" in the usage; empty for a flag
    std::string help;       // the --help text; "\n" starts a continuation line
    Apply apply;
    std::string alias = {};  // another spelling ("-h"), not shown in the usage
};

// The builders that keep each line of a table short.
ShellOption flagOption(std::string name, std::string help, bool ShellOptions::*field, std::string alias = "");
// A value that must not be empty (a file path).
ShellOption textOption(std::string name, std::string valueName, std::string help,
                       std::string ShellOptions::*field);

// The shell's options. The --store line names the default location (`defaultStorePath`, or the
// data folder in general when it is empty), so it is built per call.
std::vector<ShellOption> desktopOptionTable(const std::string& defaultStorePath = "");

// Parses the arguments after the program name against `table`. On a bad argument returns nothing
// and sets `error` to a one-line explanation.
std::optional<ShellOptions> parseShellOptions(const std::vector<ShellOption>& table,
                                              const std::vector<std::string>& args, std::string& error);
std::optional<ShellOptions> parseShellOptions(const std::vector<std::string>& args, std::string& error);

// "usage: PROGRAM [...]" and one line per option (two spaces, the option and its value, at least
// three spaces, the help), the layout the man page is made from.
std::string shellUsage(const std::vector<ShellOption>& table, const std::string& program);
std::string shellUsage(const std::string& program, const std::string& defaultStorePath = "");

}  // namespace engine
