/*
 * Turns the desktop's command line into a ShellOptions and prints the usage text, both driven by
 * one table of options. parseShellOptions splits each argument into a name and a value, looks the
 * name up in the table and calls that entry's apply, which writes into the options or returns a
 * message; the first message ends the parse. shellUsage walks the same kind of table, so the help
 * follows what the parser accepts. No state is kept between calls.
 */
#include "engine/DesktopOptions.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace engine {

namespace {
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Digits only: from_chars alone would let "+1280" or " 1280" through.
bool parseSide(const std::string& text, int& out) {
    // Nine digits are at most 999999999, which fits a 32-bit int, so the conversion below cannot
    // overflow; "1234567890" is refused by its length alone.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc();
}

// Splits at the first x or X: "1280x720" gives x = 4 and the sides "1280" and "720". A second one,
// as in "1280x720x2", stays in the height's text and is refused there as a non-digit.
std::optional<std::string> applyWindow(ShellOptions& o, const std::string& value) {
    const size_t x = value.find_first_of("xX");
    int w = 0, h = 0;
    if (x == std::string::npos || !parseSide(value.substr(0, x), w) || !parseSide(value.substr(x + 1), h) ||
        w < kMinWindowWidth || h < kMinWindowHeight || w > kMaxWindowSide || h > kMaxWindowSide) {
        return "--window wants a size from " + std::to_string(kMinWindowWidth) + "x" +
               std::to_string(kMinWindowHeight) + " to " + std::to_string(kMaxWindowSide) + "x" +
               std::to_string(kMaxWindowSide) + ", such as 1280x720, not '" + value + "'";
    }
    // Stored only after both sides have passed, so a refused value never leaves half a size
    // behind.
    o.width = w;
    o.height = h;
    return std::nullopt;
}

// The result points into `table`, so it holds only while the table lives and is unchanged. An
// empty alias is skipped, otherwise an empty argument would match the first option that has none.
const ShellOption* find(const std::vector<ShellOption>& table, const std::string& name) {
    for (const ShellOption& option : table)
        if (option.name == name || (!option.alias.empty() && option.alias == name)) return &option;
    return nullptr;
}

std::string term(const ShellOption& option) {
    return option.valueName.empty() ? option.name : option.name + " " + option.valueName;
}
}  // namespace

// The captured member pointer says which bool to set, so one lambda serves for each flag. The
// empty valueName is what marks the option as a flag: the parser then refuses a value, and the
// lambda can ignore its second parameter.
ShellOption flagOption(std::string name, std::string help, bool ShellOptions::*field, std::string alias) {
    return {std::move(name), "", std::move(help),
            [field](ShellOptions& o, const std::string&) {
                o.*field = true;
                return std::optional<std::string>();
            },
            std::move(alias)};
}

ShellOption textOption(std::string name, std::string valueName, std::string help,
                       std::string ShellOptions::*field) {
    // Built before the return below moves `name` and `valueName` away. For --store it reads
    // "--store needs a PATH, not an empty one".
    std::string empty = name + " needs a " + valueName + ", not an empty one";
    return {std::move(name), std::move(valueName), std::move(help),
            [field, empty](ShellOptions& o, const std::string& value) -> std::optional<std::string> {
                // Reached by "--store=" and by an empty argument after "--store".
                if (value.empty()) return empty;
                o.*field = value;
                return std::nullopt;
            }};
}

// The order here is the order of the usage text; parsing goes by name and does not depend on it.
// The 1280x720 in the help is written by hand, so it has to change together with the defaults in
// ShellOptions.
std::vector<ShellOption> desktopOptionTable(const std::string& defaultStorePath) {
    return {
        {"--window", "WxH",
         "window size in pixels (default 1280x720, from " + std::to_string(kMinWindowWidth) + "x" +
             std::to_string(kMinWindowHeight) + " to " + std::to_string(kMaxWindowSide) + "x" +
             std::to_string(kMaxWindowSide) + ")",
         applyWindow},
        flagOption("--fullscreen", "use the whole screen", &ShellOptions::fullscreen),
        textOption("--store", "PATH",
                   "keep saved progress in the file PATH (default " +
                       (defaultStorePath.empty() ? std::string("progress.db in the data folder")
                                                 : defaultStorePath) +
                       ")\nfolders missing on the way to PATH are created\n"
                       "a file there that is not a store is refused and left untouched",
                   &ShellOptions::storePath),
        flagOption("--mute", "play no sound", &ShellOptions::mute),
        textOption("--record", "PATH",
                   "record this launch into PATH (without it the last 20 launches\nare kept in replays/ "
                   "beside the store)",
                   &ShellOptions::recordPath),
        textOption("--replay", "PATH",
                   "play a recorded launch in a window (P or Space pauses, F goes\nfaster, Escape quits); "
                   "the store is not touched",
                   &ShellOptions::replayPath),
        flagOption(
            "--check",
            "with --replay: play it without a window as fast as it can, print\nhow it ends, exit 0 if as "
            "recorded, 1 if not, 2 for a bad file",
            &ShellOptions::check),
        flagOption("--help", "show this help", &ShellOptions::help, "-h"),
        flagOption("--version", "show the version", &ShellOptions::version),
    };
}

std::optional<ShellOptions> parseShellOptions(const std::vector<ShellOption>& table,
                                              const std::vector<std::string>& args, std::string& error) {
    ShellOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string name = arg;
        // Optional, to tell "--store=" (a value, though empty) from "--store" (its value is the
        // next argument).
        std::optional<std::string> attached;
        // Splits at the first '=' only, so "--store=a=b" gives the value "a=b". An argument with a
        // single dash is never split: "-h=x" is looked up whole and is unknown.
        if (const size_t eq = arg.find('='); startsWith(arg, "--") && eq != std::string::npos) {
            name = arg.substr(0, eq);
            attached = arg.substr(eq + 1);
        }
        const ShellOption* option = find(table, name);
        if (!option) {
            error =
                startsWith(arg, "-") ? "unknown option '" + name + "'" : "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
        std::string value;
        if (option->valueName.empty()) {
            if (attached) {
                error = name + " takes no value, not '" + *attached + "'";
                return std::nullopt;
            }
        } else if (attached) {
            value = *attached;
        } else if (i + 1 < args.size() && !startsWith(args[i + 1], "--")) {
            // Moves past the value, so that the loop does not read it as an option. Only a leading
            // "--" stops this: "-x" is taken as a value.
            value = args[++i];
        } else {
            // An option in the value's place is far more often a forgotten value than a file
            // named "--mute"; such a value can still be given as --store=--mute.
            error = name + " needs a " + option->valueName + " (" + name + " " + option->valueName + " or " +
                    name + "=" + option->valueName + ")";
            return std::nullopt;
        }
        // Applied at once, in the order given, which is how a later option overrides an earlier
        // one. --help does not stop the loop, so a bad argument after it is still an error.
        if (auto message = option->apply(o, value)) {
            error = *message;
            return std::nullopt;
        }
    }
    return o;
}

// The table built here lacks the default store path, which appears in the help text alone and does
// not affect parsing.
std::optional<ShellOptions> parseShellOptions(const std::vector<std::string>& args, std::string& error) {
    return parseShellOptions(desktopOptionTable(), args, error);
}

std::string shellUsage(const std::vector<ShellOption>& table, const std::string& program) {
    std::string out = "usage: " + program;
    size_t width = 0;
    for (const ShellOption& option : table) {
        out += " [" + term(option) + "]";
        width = std::max(width, term(option).size());
    }
    out += "\n";
    // The column where the help starts: two spaces, the widest term, three spaces. With "--record
    // PATH" the widest at 13, it is 18, and "  --mute" is padded from 8 to 18.
    const std::string indent(2 + width + 3, ' ');
    for (const ShellOption& option : table) {
        std::string line = "  " + term(option);
        line.resize(indent.size(), ' ');
        // A newline in the help is followed by the indent, so continuation lines stay in the
        // help's column.
        for (char c : option.help) line += c == '\n' ? "\n" + indent : std::string(1, c);
        out += line + "\n";
    }
    out += "An option's value follows it or an '=': --window 1920x1080 or --window=1920x1080.\n";
    return out;
}

std::string shellUsage(const std::string& program, const std::string& defaultStorePath) {
    return shellUsage(desktopOptionTable(defaultStorePath), program);
}

}  // namespace engine
