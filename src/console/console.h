// The automation console: runs scripted commands against the running game, headless or in
// a window, and reports the first failure with its line number.
#pragma once
#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/vehicle.h"

namespace tv {

class Engine;
class SqliteStore;
class Console;

/// One command line split into words; quoted[i] tells whether words[i] was written in quotes.
struct CommandWords {
    std::vector<std::string> words;
    std::vector<bool> quoted;
};

/// One command of the console: its name, what follows it, what it does in one line.
struct ConsoleCommand {
    std::string_view name;
    std::string_view arguments;      ///< as shown in help and in "usage: ..."
    std::string_view help;           ///< one line
    size_t minWords = 0, maxWords = 0; ///< words after the name the command accepts
    bool (*run)(Console& console, const CommandWords& line, std::string& error) = nullptr;
};

/// Every command of the console, in the order `help` lists them.
const std::vector<ConsoleCommand>& consoleCommands();
/// The command whose name is nearest to a mistyped one, or "" when none is near.
std::string nearestCommand(std::string_view name);

/// What the console drives.
struct ConsoleHooks {
    std::function<void()> runFrame;                                       ///< one frame of the game
    std::function<bool(const std::string& file, std::string& error)> screenshot; ///< window mode only
    /// The `view` command's words after its name (window mode only): false with error set.
    std::function<bool(const std::vector<std::string>& words, std::string& answer, std::string& error)> view;
};

class Console {
public:
    Console(Engine& engine, SqliteStore& store, std::ostream& out, ConsoleHooks hooks);
    /// Runs one command line; false and a sentence in error when it failed.
    bool runLine(std::string_view line, std::string& error);
    /// Runs a whole script; returns 0, or 1 after writing "line N: what failed" to err.
    int runScript(std::istream& script, std::ostream& err);
    /// Starts a script that a frame loop runs in steps (the browser's, which cannot wait):
    /// call step() once a frame. The script and err must outlive the run.
    void beginScript(std::istream& script, std::ostream& err);
    /// Runs the script's lines up to and including the next frame one of them runs, unless
    /// that frame is not yet due (a command at the game's pace); false once the script is over.
    bool step();
    int scriptResult() const { return result_; }   ///< after the last step(): 0, or 1 for a failed line
    /// When the next step() has work: a past time, or the wall-clock time a command at the game's pace waits for.
    std::chrono::steady_clock::time_point nextStepDue() const { return task_ ? task_->notBefore : std::chrono::steady_clock::time_point{}; }
    bool quitRequested() const { return quit_; }
    /// The longest script line read, in bytes; a longer line fails the script.
    static constexpr size_t kMaxLineLength = 64 * 1024;

private:
    friend struct ConsoleHandlers;
    /// What a command still runs over frames: step() runs the next frame, or returns false
    /// (running none) once the command has none left; end() then tells whether it failed.
    struct FrameTask {
        std::function<bool()> step;
        std::function<bool(std::string& error)> end;
        std::chrono::steady_clock::time_point notBefore{};   ///< the next step's wall-clock time
    };
    /// Starts one command line: its checks and what it does at once; frames it runs are left in task_.
    bool startLine(std::string_view line, std::string& error);
    /// Ends the running task (if any); false with the failure in error.
    bool endTask(std::string& error);
    /// Reads the script's next line into line; false at its end or on a failure (result_ set).
    bool nextLine(std::string& line);
    /// Ends the script's current line: false (result_ set, failure written) when it failed.
    bool lineDone(bool ok, const std::string& error);
    void frames(long count);
    Engine& engine_;
    SqliteStore& store_;
    std::ostream& out_;
    ConsoleHooks hooks_;
    DriverInput drive_{};
    bool driving_ = false;
    bool quit_ = false;
    std::optional<FrameTask> task_;
    // The script begun by beginScript().
    std::istream* script_ = nullptr;
    std::ostream* err_ = nullptr;
    int number_ = 0;
    int result_ = 0;
    bool scriptOver_ = true;
};

/// Splits a command line into words; double quotes group words (inside them `\"` is a quote,
/// `\\` a backslash and `\n` a line break).
/// Returns false for an unterminated quote. A `#` outside quotes starts a comment.
bool splitCommand(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted);

} // namespace tv
