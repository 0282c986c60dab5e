/*
 * Pins the exact text of the shell line that starts a session, of the AppleScript that hands it to
 * Terminal, and of the argument lists for the terminal emulators. Each test compares a builder's
 * output with literal text, so a change of one space fails here. The line is quoted for the shell
 * first, and AppleScript adds its own escaping on top; the emulators get it inside one argument
 * and need no second quoting.
 */
#include "workspace/session_launch_text.hpp"

#include <gtest/gtest.h>

#include "workspace/terminal_window.hpp"

namespace varno {
namespace {

TEST(SessionLaunchText, QuotesFolderAndToolSoTheShellReadsThemVerbatim) {
  struct Case {
    std::string folder, tool;
    std::uint16_t port;
    std::string line;
  };
  // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
  // `\'` and opens it again. Other characters, a newline included, pass unchanged, and `--` keeps
  // a folder named `-P` from being read as an option of cd.
  const Case cases[] = {
      {"/Users/ann/varno", "/Users/ann/.varno/bin/varno", 8790,
       "cd -- '/Users/ann/varno' && '/Users/ann/.varno/bin/varno' claude --port 8790 --no-browser"},
      {"/w/don't touch", "/t", 8787,
       R"(cd -- '/w/don'\''t touch' && '/t' claude --port 8787 --no-browser)"},
      {"''", "/h/it's/varno", 1,
       R"(cd -- ''\'''\''' && '/h/it'\''s/varno' claude --port 1 --no-browser)"},
      {R"(a "b" \c $d `e` $(f) ; g | h & i)", "/t", 65535,
       R"(cd -- 'a "b" \c $d `e` $(f) ; g | h & i' && '/t' claude --port 65535 --no-browser)"},
      {"line\nbreak", "/t", 0, "cd -- 'line\nbreak' && '/t' claude --port 0 --no-browser"},
      {"-P", "/t", 80, "cd -- '-P' && '/t' claude --port 80 --no-browser"},
      {"", "/t", 8886, "cd -- '' && '/t' claude --port 8886 --no-browser"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(session_launch_line(c.folder, c.tool, c.port), c.line) << c.folder;
}

TEST(SessionLaunchText, AppleScriptDoublesBackslashesThenEscapesDoubleQuotes) {
  struct Case {
    std::string line, script_line_3;
  };
  // The order matters: `\"` must become `\\\"`. Escaping quotes first would double the added
  // backslash too, and the quote would end the string.
  const Case cases[] = {
      {"cd -- '/a' && '/t' claude --port 8790 --no-browser",
       R"(    do script "cd -- '/a' && '/t' claude --port 8790 --no-browser")"},
      {R"(say "hi")", R"(    do script "say \"hi\"")"},
      {R"(back\slash)", R"(    do script "back\\slash")"},
      {R"(\")", R"(    do script "\\\"")"},
      {"", R"(    do script "")"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(terminal_applescript(c.line),
              "tell application \"Terminal\"\n    activate\n" + c.script_line_3 + "\nend tell")
        << c.line;
}

TEST(TerminalWindow, HandsTheLineThenTheUsersShellToEachEmulatorAsOneArgumentOfShC) {
  const std::string then_shell = R"(cd -- 'x y'; exec "${SHELL:-/bin/sh}")";
  const std::vector<std::vector<std::string>> expected = {
      {"x-terminal-emulator", "-e", "sh", "-c", then_shell},
      {"gnome-terminal", "--", "sh", "-c", then_shell},
      {"konsole", "-e", "sh", "-c", then_shell},
      {"xfce4-terminal", "-x", "sh", "-c", then_shell},
      {"xterm", "-e", "sh", "-c", then_shell},
  };
  // Fatal, because the loop indexes both lists with the same `i`.
  ASSERT_EQ(kTerminalEmulators.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(terminal_command(kTerminalEmulators[i], "cd -- 'x y'"), expected[i]);
}

}  // namespace
}  // namespace varno
