// The Send and Receive dispatch: which entry point each protocol number
// starts, told apart by the question it asks and what reaches the line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/transfers.h"
#include "comm/commport.h"
#include "comm/portlines.h"
#include "host/input.h"
#include "term/textplane.h"
#include "xfer/xysend.h"

namespace {

std::string g_prompt;
int g_calls = 0;

// Every question is answered with Quit, so nothing is transferred.
int quit_dialog(char* name, const char* prompt) {
  g_prompt = prompt;
  ++g_calls;
  name[0] = 0;
  return 0;
}

TEST(Dispatch, EachProtocolReachesItsEntryPoint) {
  set_port_line(1, "exec:cat > /dev/null");
  commport COMM(1, 2400, 0, 8, 1);
  textplane wind(0, 17, 640, 445, 15, 0);
  wind.show();
  set_filename_dialog(quit_dialog);
  struct Case {
    bool send;
    int prot;
    const char* prompt;  // the question asked, "" for none
    const char* said;    // a line in the window, "" for none
  };
  const Case cases[] = {
      {true, PROT_NONE, "", ""},
      {true, PROT_ASCII, "Send what file?", ""},
      {true, PROT_KERMIT, "Send what file?", ""},
      {true, PROT_XMODEM, "Send what file?", ""},
      {true, PROT_XMODEM1K, "Send what file?", ""},
      {true, PROT_YMODEM, "Send what file?", ""},
      {true, PROT_YMODEMG, "Send what file?", ""},
      {true, PROT_ZMODEM, "Send what file?", ""},
      {true, 8, "", ""},
      {false, PROT_NONE, "", ""},
      {false, PROT_ASCII, "Save to what file?", ""},
      {false, PROT_KERMIT, "", ""},
      {false, PROT_XMODEM, "Save to what file?", ""},
      {false, PROT_XMODEM1K, "Save to what file?", ""},
  };
  DEFAULTS cur{};
  for (const Case& c : cases) {
    g_prompt.clear();
    g_calls = 0;
    wind.clearwin();
    // The Kermit receiver asks nothing and waits for the sender until Esc.
    host::clear_keys();
    if (!c.send && c.prot == PROT_KERMIT) host::push_key(27);
    if (c.send)
      send_protocol(c.prot, COMM, wind, cur);
    else
      receive_protocol(c.prot, COMM, wind, cur);
    std::string where = (c.send ? "send " : "receive ") + std::to_string(c.prot);
    EXPECT_EQ(g_prompt, c.prompt) << where;
    EXPECT_EQ(g_calls, c.prompt[0] ? 1 : 0) << where;
    std::string shown;  // the window's text without its blanks at the edges
    for (int r = 0; r < wind.getrows(); ++r) shown += wind.rowtext(r);
    size_t b = shown.find_first_not_of(' '), e = shown.find_last_not_of(' ');
    shown = b == std::string::npos ? "" : shown.substr(b, e - b + 1);
    EXPECT_EQ(shown, c.said) << where;
  }
  set_filename_dialog(nullptr);
}

// Zmodem asks nothing: its receiver announces itself on the line at once
// (and Esc ends its wait for a sender).
TEST(Dispatch, ZmodemReceiveAnnouncesTheReceiver) {
  char dir[] = "/tmp/vyx-dispatch-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/line";
  set_port_line(1, "exec:cat > '" + out + "'");
  {
    commport COMM(1, 2400, 0, 8, 1);
    textplane wind(0, 17, 640, 445, 15, 0);
    DEFAULTS cur{};
    std::thread esc([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      host::push_key(27);
    });
    receive_protocol(PROT_ZMODEM, COMM, wind, cur);
    esc.join();
  }
  std::ifstream f(out, std::ios::binary);
  std::string line((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(line.substr(0, 6), "**\x18" "B01");
  std::remove(out.c_str());
  rmdir(dir);
}

}  // namespace
