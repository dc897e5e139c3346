/*
 * Runs the built-in modem on its own thread, between the far end of an in-memory cable and a TCP
 * connection. open_modem_line() builds the port's side and starts the thread, whose loop moves
 * bytes through the AT interpreter and the telnet layer into two pending buffers, ToDte and ToNet.
 * A dialed number is first looked up in the alias file and then split into host and port. Other
 * threads reach the running modem only through the stop flag, the cable's signals and the peer
 * name, which has its own mutex.
 */
#include "comm/modemline.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "comm/hayesmodem.h"
#include "comm/telnet.h"
#include "host/clock.h"
#include "host/pairline.h"
#include "host/tcpline.h"

namespace {

std::mutex g_mx;
std::string g_aliases;

// Spaces, dashes, dots and brackets in telephone numbers are only for the eye.
std::string plain_number(const std::string& s) {
  // "(555) 123-4567" becomes "5551234567".
  std::string r;
  for (char c : s)
    if (!(c == ' ' || c == '-' || c == '(' || c == ')' || c == '.' || c == '/' || c == '\t'))
      r.push_back(c);
  return r;
}

bool dotted_quad(const std::string& h) {
  int parts = 0;
  std::size_t i = 0;
  // The test is <= so that a trailing dot yields an empty last part and is refused. The length and
  // digit checks come before stoi(), which would throw on text that is not a number.
  while (i <= h.size()) {
    std::size_t j = h.find('.', i);
    if (j == std::string::npos) j = h.size();
    std::string p = h.substr(i, j - i);
    if (p.empty() || p.size() > 3 || p.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(p) > 255)
      return false;
    ++parts;
    i = j + 1;
  }
  return parts == 4;
}

// At least one letter is required, so a telephone number without an alias, such as "555-1234", is
// not taken for a host.
bool host_name(const std::string& h) {
  bool letter = false;
  for (char c : h) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      letter = true;
    } else if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_')) {
      return false;
    }
  }
  return letter;
}

// The modem itself: the far end of the cable, its interpreter and the TCP side.
class modem final : private hayesmodem::io {
public:
  explicit modem(std::unique_ptr<host::pairend> far) : Far(std::move(far)), Hayes(*this) {}
  void run(const std::atomic<bool>& stop);
  // "HOST:PORT" while a call is up, else "" (any thread).
  std::string peer() const {
    std::lock_guard<std::mutex> g(PeerMx);
    return Peer;
  }

private:
  static constexpr std::size_t kHigh = 65536;  // bytes held before a side stops reading

  void to_dte(const char* p, std::size_t n) override { ToDte.append(p, n); }
  void to_net(const char* p, std::size_t n) override { Tn.sending(p, n, ToNet); }
  void dial(const std::string& number) override;
  // Unsent bytes for the far end are dropped, but ToDte is kept so that result codes still reach
  // the terminal.
  void hangup() override {
    set_peer("");
    Net.reset();
    Connecting = false;
    ToNet.clear();
  }
  void progress();
  void flush(host::line& l, std::string& out);
  void set_peer(const std::string& p) {
    std::lock_guard<std::mutex> g(PeerMx);
    Peer = p;
  }

  std::unique_ptr<host::pairend> Far;
  hayesmodem Hayes;
  std::unique_ptr<host::tcpline> Net;
  bool Connecting = false;
  std::string Dialed;   // HOST:PORT of the call being made
  mutable std::mutex PeerMx;
  std::string Peer;
  telnet Tn;
  std::string ToDte, ToNet;
};

// Called from within the interpreter's execute(). Failures are reported through Hayes.dialed()
// before this returns, and a connection still being made is left to progress().
void modem::dial(const std::string& number) {
  std::string host, port, why;
  if (!modem_split(modem_target(number), host, port)) {
    Hayes.dialed(hayesmodem::NO_CARRIER, millis());
    return;
  }
  Dialed = host + ":" + port;
  Net = host::tcpline::start(host, port, why);
  if (!Net) {
    Hayes.dialed(hayesmodem::NO_CARRIER, millis());
    return;
  }
  Connecting = true;
  // A new telnet object keeps the state of the last call out of this one.
  Tn = telnet();
  progress();
}

// Looks at a connection being made.
void modem::progress() {
  if (!Connecting || !Net) return;
  host::tcpline::dialstate st = Net->progress();
  if (st == host::tcpline::PENDING) return;
  Connecting = false;
  // A refused connection is reported as BUSY and a timeout as NO ANSWER; other failures stay NO
  // CARRIER.
  hayesmodem::result r = hayesmodem::NO_CARRIER;
  if (st == host::tcpline::CONNECTED) r = hayesmodem::CONNECT;
  if (st == host::tcpline::REFUSED) r = hayesmodem::BUSY;
  if (st == host::tcpline::TIMEDOUT) r = hayesmodem::NO_ANSWER;
  if (r != hayesmodem::CONNECT) Net.reset();
  else set_peer(Dialed);
  Hayes.dialed(r, millis());
}

// Writes until the buffer is empty or the line takes no more. A result of 0 keeps the rest for a
// later pass; a negative one discards it.
void modem::flush(host::line& l, std::string& out) {
  while (!out.empty()) {
    long w = l.write(out.data(), out.size());
    if (w <= 0) {
      if (w < 0) out.clear();
      return;
    }
    out.erase(0, static_cast<std::size_t>(w));
  }
}

void modem::run(const std::atomic<bool>& stop) {
  host::cable& cab = Far->signals();
  bool dtr = cab.dtr.load();
  char buf[16384];
  while (!stop.load()) {
    // The timers run first, since they can change the mode that the rest of the pass depends on;
    // due then limits the wait.
    int due = Hayes.tick(millis());
    // Carrier is updated before ToDte is flushed, so the signal is already up when the terminal
    // receives CONNECT.
    cab.status.store(host::MS_CTS | host::MS_DSR | (Hayes.carrier() ? host::MS_CD : 0));
    flush(*Far, ToDte);
    if (Net && !Connecting) flush(*Net, ToNet);

    host::line* lines[2] = {Far.get(), Net.get()};
    int want[2] = {0, 0}, got[2] = {0, 0};
    bool online = Hayes.state() == hayesmodem::ONLINE;
    // While on line, a full ToNet stops reading from the terminal until the network catches up.
    // Off line it is read regardless, so commands still work.
    if (ToNet.size() < kHigh || !online) want[0] |= host::line::W_IN;
    if (!ToDte.empty()) want[0] |= host::line::W_OUT;
    if (Net) {
      if (Connecting) {
        // A connection attempt shows its end by becoming writable.
        want[1] |= host::line::W_OUT;
      } else {
        // Off line (after +++) what the far end sends waits for ATO.
        if (online && ToDte.size() < kHigh) want[1] |= host::line::W_IN;
        if (!ToNet.empty()) want[1] |= host::line::W_OUT;
      }
    }
    int w = host::line::wait_lines(lines, want, got, 2, cab.changed.fd(), due);
    if (w & host::line::W_WAKE) {
      // Cleared before DTR is read: a change that comes after the read signals again and is not
      // lost.
      cab.changed.clear();
      bool now_dtr = cab.dtr.load();
      if (dtr && !now_dtr) Hayes.dtr_dropped();
      dtr = now_dtr;
      continue;  // the stop flag is looked at first
    }
    if (got[0] & host::line::W_IN) {
      long n = Far->read(buf, sizeof buf);
      if (n < 0) break;  // the port closed the line
      if (n > 0) Hayes.from_dte(buf, static_cast<std::size_t>(n), millis());
    }
    // Net and Connecting are tested again because the terminal bytes just handled may have ended
    // the call or begun another.
    if (Net && Connecting && (got[1] & host::line::W_OUT)) progress();
    if (Net && !Connecting && (got[1] & host::line::W_IN)) {
      long n = Net->read(buf, sizeof buf);
      if (n < 0) {
        Hayes.dropped();
      } else if (n > 0) {
        std::string data, reply;
        Tn.received(buf, static_cast<std::size_t>(n), data, reply);
        ToDte += data;
        // Telnet replies go straight into ToNet, without passing through Tn.sending() as user data
        // does.
        ToNet += reply;
      }
    }
  }
  Net.reset();
}

class modemline final : public host::pairline {
public:
  explicit modemline(std::string& error) : host::pairline(error) {}
  ~modemline() override {
    // The flag is set before the signal, so the woken thread sees it. The join comes before the
    // members the thread uses are destroyed.
    Stop.store(true);
    if (Thread.joinable()) {
      signals().changed.signal();
      Thread.join();
    }
  }
  bool start(std::string& error) {
    std::unique_ptr<host::pairend> far = take_far();
    if (!far) return false;
    try {
      auto m = std::make_shared<modem>(std::move(far));
      Modem = m;
      Thread = std::thread([m, this] { m->run(Stop); });
    } catch (const std::exception& e) {
      error = std::string("cannot start the modem: ") + e.what();
      return false;
    }
    return true;
  }
  // What the modem is doing, for the window's title: "connected to HOST:PORT"
  // while a call is up, else nothing.
  std::string name() const override {
    std::string p = Modem ? Modem->peer() : std::string();
    return p.empty() ? p : "connected to " + p;
  }

private:
  std::shared_ptr<modem> Modem;
  std::atomic<bool> Stop{false};
  std::thread Thread;
};

}  // namespace

void set_modem_aliases(const std::string& path) {
  std::lock_guard<std::mutex> g(g_mx);
  g_aliases = path;
}

std::string modem_aliases() {
  std::lock_guard<std::mutex> g(g_mx);
  return g_aliases;
}

// The file is read anew for each call, so edits count from the next dial. The first match wins:
// with the line "555-1234 myhost:2323", dialing 5551234 gives "myhost:2323". Without a match, or
// if the file cannot be opened, the number itself is the target.
std::string modem_target(const std::string& number) {
  std::string file = modem_aliases();
  if (!file.empty()) {
    std::ifstream in(file);
    std::string line, want = plain_number(number);
    while (std::getline(in, line)) {
      auto hash = line.find('#');
      if (hash != std::string::npos) line.erase(hash);
      std::istringstream words(line);
      std::string num, target;
      if (!(words >> num >> target)) continue;
      // A number made only of punctuation reduces to "" and must not match an entry that does the
      // same.
      if (plain_number(num) == want && !want.empty()) return target;
    }
  }
  return number;
}

// "myhost" gives port 23. A bare "5551234" is refused, being neither four numeric parts nor a name
// with a letter.
bool modem_split(const std::string& target, std::string& host, std::string& port) {
  std::string why;
  if (target.find(':') != std::string::npos) {
    if (!host::tcpline::split(target, host, port, why)) return false;
  } else {
    host = target;
    port = "23";
  }
  if (host.empty() || port.empty()) return false;
  if (host.find(':') != std::string::npos) return true;  // an IPv6 address in brackets
  return dotted_quad(host) || host_name(host);
}

std::unique_ptr<host::line> open_modem_line(const std::string& options, std::string& error) {
  if (!options.empty()) {
    error = "unexpected \"" + options + "\" after modem: (the alias file is --modem-aliases=FILE)";
    return nullptr;
  }
  std::unique_ptr<modemline> l(new modemline(error));
  if (l->down() || !l->start(error)) return nullptr;
  return l;
}
