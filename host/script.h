// The script runner: a plain-text file of commands (docs/script.md) played
// into the input queue from a thread of its own, for demonstrations and tests.
#pragma once

#include <functional>
#include <string>

namespace host {

// Reads and checks the whole script, then starts running it.  On an
// unreadable file or a line that is not a command, returns false with
// `error` set to "script FILE:LINE: reason" and starts nothing.
bool script_start(const std::string& path, std::string* error);
// Ends a running script (at shutdown) and waits for its thread.
void script_stop();
// True while a started script has lines left to run.
bool script_running();

// The text `waitfor` looks in: the rows of the terminal window joined with
// '\n'.  The source is only ever called on the foreground thread, from
// script_service(), so it may read the program's data freely.
void set_text_source(std::function<std::string()> source);

// Answers a waiting `waitfor`: evaluates the text source if the script asked.
// Called on the foreground thread by keyhit() and getkey(); cheap otherwise.
void script_service();
// True while a `waitfor` waits for its answer.
bool script_asking();

// ---- the parser, on its own for tests ---------------------------------------
struct ScriptCommand {
  enum Kind { Key, Type, Paste, Click, Press, Release, Move, Wait, Screenshot, WaitFor, Exit };
  Kind kind = Key;
  int a = 0, b = 0;        // key code (kBreakCode for Ctrl+Break) and keypad character / X Y / MS / exit code
  std::string text;        // typed or pasted text, file name or text waited for (escapes resolved)
};
// Parses one line.  Returns 1 for a command, 0 for a blank or comment line,
// -1 with `reason` set for anything else.
int parse_script_line(const std::string& line, ScriptCommand* cmd, std::string* reason);
// Resolves \r \n \e \t \\ \" and \xHH; false with `reason` on a bad escape.
bool unescape_script_text(const std::string& in, std::string* out, std::string* reason);

}  // namespace host
