// The console's running: a command line checked against the table and started, the frames it
// runs, and scripts run whole or a frame at a time.
//
// [SECTION] index: command lines · scripts
#include <chrono>
#include <istream>
#include <ostream>
#include <thread>

#include "console/console.h"
#include "engine/engine.h"

namespace tv {

// [SECTION] command lines

Console::Console(Engine& engine, SqliteStore& store, std::ostream& out, ConsoleHooks hooks)
    : engine_(engine), store_(store), out_(out), hooks_(std::move(hooks)) {
    // Without a hook from the caller, a frame is one plain engine frame, so hooks_.runFrame can be
    // called without a test.
    if (!hooks_.runFrame) hooks_.runFrame = [this] { engine_.runFrame(); };
}

// Only installs the task; no frame runs until endTask or step calls it. With count 3, three calls
// run a frame and return true and the fourth returns false. A count of 0 or less ends at the first
// call without a frame.
void Console::frames(long count) {
    auto done = std::make_shared<long>(0);
    task_ = FrameTask{[this, count, done] {
                          if (*done >= count || engine_.quitRequested()) return false;
                          hooks_.runFrame();
                          ++*done;
                          return true;
                      },
                      nullptr};
}

// Runs the current task to its end, blocking; true at once when the last command left no task.
bool Console::endTask(std::string& error) {
    if (!task_) return true;
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (Clock::now() < task_->notBefore) std::this_thread::sleep_until(task_->notBefore);
        if (!task_->step()) break;
    }
    // Moved out before end is called, so task_ is already empty while end runs and the closure
    // stays alive in the local.
    FrameTask task = std::move(*task_);
    task_.reset();
    if (engine_.quitRequested()) quit_ = true;
    if (Clock::now() < task.notBefore) std::this_thread::sleep_until(task.notBefore);
    return !task.end || task.end(error);
}

bool Console::runLine(std::string_view line, std::string& error) {
    if (!startLine(line, error)) {
        // A command can install a task and then fail; dropping it keeps the next line from running
        // it.
        task_.reset();
        return false;
    }
    return endTask(error);
}

// Checks and starts a command but runs none of its frames: a command that needs frames leaves them
// in task_ for endTask or step. An empty or comment line succeeds.
bool Console::startLine(std::string_view line, std::string& error) {
    CommandWords l;
    if (!splitCommand(line, l.words, l.quoted)) {
        error = "unterminated quote";
        return false;
    }
    if (l.words.empty()) return true;
    const std::string& name = l.words[0];
    for (const ConsoleCommand& c : consoleCommands()) {
        if (c.name != name) continue;
        // The command's own name is not counted, so "frames 10" has a count of 1.
        size_t count = l.words.size() - 1;
        if (count < c.minWords || count > c.maxWords) {
            error = "usage: " + std::string(c.name) + (c.arguments.empty() ? "" : " ") + std::string(c.arguments);
            return false;
        }
        return c.run(*this, l, error);
    }
    error = "unknown command \"" + name + "\"";
    std::string near = nearestCommand(name);
    if (!near.empty()) error += " (did you mean \"" + near + "\"?)";
    else error += " (help lists the commands)";
    return false;
}

// [SECTION] scripts

int Console::runScript(std::istream& script, std::ostream& err) {
    beginScript(script, err);
    using Clock = std::chrono::steady_clock;
    while (step())
        if (task_ && Clock::now() < task_->notBefore) std::this_thread::sleep_until(task_->notBefore);
    return result_;
}

// Keeps pointers to both streams, so they must outlive the script's last step.
void Console::beginScript(std::istream& script, std::ostream& err) {
    script_ = &script;
    err_ = &err;
    number_ = 0;
    result_ = 0;
    scriptOver_ = false;
    task_.reset();
}

bool Console::nextLine(std::string& line) {
    // A line is read up to its end or the length limit, never without bound.
    line.clear();
    bool ended = false, tooLong = false;
    for (int ch; (ch = script_->get()) != std::char_traits<char>::eof();) {
        if (ch == '\n') {
            ended = true;
            break;
        }
        // Tested before the byte is added, so a line of exactly kMaxLineLength bytes still passes
        // if its line break or the end follows.
        if (line.size() >= kMaxLineLength) {
            tooLong = true;
            break;
        }
        line += static_cast<char>(ch);
    }
    // A last line without a line break is still returned, since line is not empty then.
    if (!ended && !tooLong && line.empty()) {   // end of the script
        if (script_->bad()) {
            *err_ << "line " << number_ + 1 << ": the script cannot be read further\n";
            result_ = 1;
        }
        return false;
    }
    ++number_;
    if (tooLong) {
        *err_ << "line " << number_ << ": longer than " << kMaxLineLength << " bytes\n";
        result_ = 1;
        return false;
    }
    return true;
}

bool Console::lineDone(bool ok, const std::string& error) {
    // Flushed first, so the command's output is out before its error is written.
    out_.flush();
    if (ok) return true;
    // One line, whatever the script's words hold.
    *err_ << "line " << number_ << ": " << escapeLogText(error) << "\n";
    result_ = 1;
    return false;
}

// Does what can be done now, then returns true while the script goes on: after one frame, or at
// once during a pause. The first failed line, quitting or the end of the script makes it false for
// good.
bool Console::step() {
    using Clock = std::chrono::steady_clock;
    if (scriptOver_) return false;
    std::string error, line;
    for (;;) {
        if (task_) {
            // The running command: its next frame when due, else its end.
            if (Clock::now() < task_->notBefore) return true;
            bool ok = true, more = false;
            try {
                more = task_->step();
                if (!more) {
                    FrameTask task = std::move(*task_);
                    task_.reset();
                    if (engine_.quitRequested()) quit_ = true;
                    ok = !task.end || task.end(error);
                    // The pause becomes a task that ends at its first call, so step can return
                    // instead of sleeping; it has no end check and only delays the next line.
                    if (ok && Clock::now() < task.notBefore) task_ = FrameTask{[] { return false; }, nullptr, task.notBefore};
                }
            } catch (const std::exception& e) {
                // If the frame itself threw, the task is still installed and would otherwise run
                // again.
                task_.reset();
                ok = false;
                error = std::string("internal error: ") + e.what();
            }
            if (more) return true;
            if (!lineDone(ok, error)) break;
            if (task_) return true;   // the pause after the command's last frame
        }
        if (quit_ || !nextLine(line)) break;
        bool ok = false;
        try {
            ok = startLine(line, error);
        } catch (const std::exception& e) {
            error = std::string("internal error: ") + e.what();
        }
        if (!ok) task_.reset();
        // A line that left a task is not done yet; the loop goes round and runs its first frame in
        // this same call.
        if (!task_ && !lineDone(ok, error)) break;
    }
    scriptOver_ = true;
    task_.reset();
    return false;
}

} // namespace tv
