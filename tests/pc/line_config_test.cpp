// Wiring the serial ports from the environment: the text read as a table of
// good and malformed values, the lines opened (and refused) for real, and the
// host machine with its UARTs and drivers on them.
#include "pc/host/line_config.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pty.h>

#include "pc/host/host_machine.h"
#include "pc/port_wiring.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using Environment = std::map<std::string, std::string>;

// A case of a table by its name, in gtest's messages.
template <class Case>
requires requires(const Case& c) {
  // This checks only that the expression compiles, so a type qualifies by having a member called
  // name. GoodWiring, Malformed, DialCase and the other named tables below share this one printer.
  c.name;
}
// gtest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of the case
// types. Without it, a failing parameter would be shown as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// A descriptor number nothing has open (the lowest, so the next one opened).
int freeDescriptor() {
  // POSIX gives open the lowest free number, and closing it frees that number again. The answer is
  // therefore a prediction that holds until something else in the process opens a descriptor, so
  // callers take it just before they need it.
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

// ---- Reading the wiring ----

struct GoodWiring {
  // The name becomes part of the gtest test name, so it must be unique within its table and made
  // of letters and digits.
  const char* name;
  Environment environment;
  // Index 0 is COM1. Ports left out of the braces are default-constructed settings, which stand
  // for an unwired port: {{}, telnetFd(5)} expects nothing on COM1 and descriptor 5 on COM2.
  std::array<LineSetting, 4> com;
};

// Each case hands an environment to the parser and compares all four ports, so a value that leaks
// into a neighbouring port fails as well as one that is misread.
class LineConfigParse : public testing::TestWithParam<GoodWiring> {};

TEST_P(LineConfigParse, ReadsEveryPort) {
  // The string starts out non-empty so that the next check proves the parser clears it on success
  // and does not merely leave it alone.
  std::string error = "untouched";
  LineWiring wiring = parseLineWiring(GetParam().environment, error);
  EXPECT_EQ(error, "");
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(wiring.com[i] == GetParam().com[i]) << "COM" << i + 1;
}

// Only the kind is set here; the other fields keep their defaults. The builders below add just the
// fields their kind uses, which keeps the expected values in the tables short.
LineSetting setting(LineKind kind) {
  LineSetting setting;
  setting.kind = kind;
  return setting;
}
LineSetting stdio() {
  return setting(LineKind::stdio);
}
LineSetting telnetFd(int fd) {
  LineSetting s = setting(LineKind::telnetFd);
  s.fd = fd;
  return s;
}
LineSetting rawFd(int fd) {
  LineSetting s = setting(LineKind::rawFd);
  s.fd = fd;
  return s;
}
LineSetting tty(const char* path) {
  LineSetting s = setting(LineKind::tty);
  s.path = path;
  return s;
}
// The host is the one expected after parsing, not the one written in the value. A value with just
// a port, such as listen:2323, must therefore be paired with the loopback address spelled out.
LineSetting listenOn(const char* host, uint16_t port) {
  LineSetting s = setting(LineKind::listen);
  s.host = host;
  s.port = port;
  return s;
}

// Raw or telnet is a difference of kind, not a separate flag in the setting, so the option at the
// end of the value decides which of the two connect kinds is expected.
LineSetting dial(const char* host, uint16_t port, bool raw = false) {
  LineSetting s = setting(raw ? LineKind::connectRaw : LineKind::connectTelnet);
  s.host = host;
  s.port = port;
  return s;
}

// Some cases fix rules that are easy to break. The brackets round an IPv6 host are stripped, so
// connect:[::1]:23 yields the host ::1. An omitted host in listen::23 becomes loopback. Port 0 is
// accepted for listen. A variable such as QVX_COMPORT, which merely begins like a port's name, is
// ignored without an error.
INSTANTIATE_TEST_SUITE_P(
    Values, LineConfigParse,
    testing::Values(
        GoodWiring{"NothingWired", {}, {}}, GoodWiring{"EmptyIsUnwired", {{"QVX_COM1", ""}}, {}},
        GoodWiring{"Stdio", {{"QVX_COM1", "stdio"}}, {stdio()}},
        GoodWiring{"TelnetDescriptor", {{"QVX_COM2", "fd:5"}}, {{{}, telnetFd(5)}}},
        GoodWiring{"RawDescriptor", {{"QVX_COM1", "fd:17:raw"}}, {rawFd(17)}},
        GoodWiring{"DescriptorZero", {{"QVX_COM1", "fd:0"}}, {telnetFd(0)}},
        GoodWiring{"Device", {{"QVX_COM3", "tty:/dev/ttyUSB0"}}, {{{}, {}, tty("/dev/ttyUSB0")}}},
        GoodWiring{"PortOnly", {{"QVX_COM1", "listen:2323"}}, {listenOn("127.0.0.1", 2323)}},
        GoodWiring{"HostAndPort", {{"QVX_COM1", "listen:0.0.0.0:23"}}, {listenOn("0.0.0.0", 23)}},
        GoodWiring{"EmptyHost", {{"QVX_COM1", "listen::23"}}, {listenOn("127.0.0.1", 23)}},
        GoodWiring{
            "NamedHost", {{"QVX_COM1", "listen:localhost:8023"}}, {listenOn("localhost", 8023)}},
        GoodWiring{"Ipv6Host", {{"QVX_COM1", "listen:[::1]:2323"}}, {listenOn("::1", 2323)}},
        GoodWiring{"PortPickedBySystem", {{"QVX_COM1", "listen:0"}}, {listenOn("127.0.0.1", 0)}},
        GoodWiring{"HighestPort", {{"QVX_COM1", "listen:65535"}}, {listenOn("127.0.0.1", 65535)}},
        GoodWiring{
            "DialTelnet", {{"QVX_COM1", "connect:127.0.0.1:2323"}}, {dial("127.0.0.1", 2323)}},
        GoodWiring{"DialRaw",
                   {{"QVX_COM2", "connect:bbs.example:7000:raw"}},
                   {{{}, dial("bbs.example", 7000, true)}}},
        GoodWiring{"DialIpv6", {{"QVX_COM1", "connect:[::1]:23"}}, {dial("::1", 23)}},
        GoodWiring{"DialIpv6Raw",
                   {{"QVX_COM1", "connect:[fe80::1]:65535:raw"}},
                   {dial("fe80::1", 65535, true)}},
        GoodWiring{"AllFour",
                   {{"QVX_COM1", "fd:3"},
                    {"QVX_COM2", "fd:4:raw"},
                    {"QVX_COM3", "tty:/dev/ttyS0"},
                    {"QVX_COM4", "listen:2300"}},
                   {telnetFd(3), rawFd(4), tty("/dev/ttyS0"), listenOn("127.0.0.1", 2300)}},
        GoodWiring{"OtherVariablesAlone",
                   {{"QVX_CONSOLE", "none"}, {"QVX_COMPORT", "x"}, {"QVX_COM4", "stdio"}},
                   {{{}, {}, {}, stdio()}}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// An environment that must be refused, with the complete message expected. The host machine tests
// reuse this type, and there the fault may also come from opening a line and not just from reading
// the text.
struct Malformed {
  const char* name;
  Environment environment;
  // Variable, value as written and fault, joined by a colon and a space. A value that itself ends
  // in a colon therefore shows two in a row: fd: gives "QVX_COM1: fd:: not a descriptor number".
  std::string error;
};

class LineConfigErrors : public testing::TestWithParam<Malformed> {};

// The wiring that comes back is dropped, since the message is all that is checked. The comparison
// is exact, so any change of wording in the parser has to be made in the table too.
TEST_P(LineConfigErrors, NameTheVariableAndTheFault) {
  std::string error;
  parseLineWiring(GetParam().environment, error);
  EXPECT_EQ(error, GetParam().error);
}

// The shared end of the message for a value of no known kind. It also covers stdio:raw, as stdio
// takes no option, and FD:3, as kinds are matched in lower case.
const std::string kinds =
    "not stdio, fd:N, fd:N:raw, tty:PATH, listen:[HOST:]PORT or connect:HOST:PORT[:raw]";

// The descriptor 4294967299 is 2^32 + 3, which a cut to 32 bits would turn into a valid 3.
// Descriptors are compared across ports whatever their mode, so fd:3 and fd:3:raw collide, and
// stdio counts as both 0 and 1: it clashes with fd:1:raw over 1, while a second stdio is reported
// for 0. Port 0 is out of range for connect although listen takes it. With several faults, the
// lowest port's is reported.
INSTANTIATE_TEST_SUITE_P(
    Values, LineConfigErrors,
    testing::Values(
        Malformed{"UnknownKind",
                  {{"QVX_COM1", "serial:/dev/ttyS0"}},
                  "QVX_COM1: serial:/dev/ttyS0: " + kinds},
        Malformed{"StdioWithMore", {{"QVX_COM1", "stdio:raw"}}, "QVX_COM1: stdio:raw: " + kinds},
        Malformed{"KindInCapitals", {{"QVX_COM2", "FD:3"}}, "QVX_COM2: FD:3: " + kinds},
        Malformed{"DescriptorNotANumber",
                  {{"QVX_COM2", "fd:x"}},
                  "QVX_COM2: fd:x: not a descriptor number"},
        Malformed{
            "DescriptorMissing", {{"QVX_COM1", "fd:"}}, "QVX_COM1: fd:: not a descriptor number"},
        Malformed{"DescriptorNegative",
                  {{"QVX_COM1", "fd:-1"}},
                  "QVX_COM1: fd:-1: not a descriptor number"},
        Malformed{"DescriptorTooLarge",
                  {{"QVX_COM1", "fd:4294967299"}},
                  "QVX_COM1: fd:4294967299: not a descriptor number"},
        Malformed{"DescriptorWithSpace",
                  {{"QVX_COM1", "fd: 3"}},
                  "QVX_COM1: fd: 3: not a descriptor number"},
        Malformed{"DescriptorUnknownOption",
                  {{"QVX_COM3", "fd:3:cooked"}},
                  "QVX_COM3: fd:3:cooked: not fd:N or fd:N:raw"},
        Malformed{"DescriptorEmptyOption",
                  {{"QVX_COM1", "fd:3:"}},
                  "QVX_COM1: fd:3:: not fd:N or fd:N:raw"},
        Malformed{"DeviceWithoutPath", {{"QVX_COM4", "tty:"}}, "QVX_COM4: tty:: no device path"},
        Malformed{"PortNotANumber",
                  {{"QVX_COM1", "listen:telnet"}},
                  "QVX_COM1: listen:telnet: not a port number"},
        Malformed{"PortMissing", {{"QVX_COM1", "listen:"}}, "QVX_COM1: listen:: not a port number"},
        Malformed{"PortMissingAfterHost",
                  {{"QVX_COM1", "listen:127.0.0.1:"}},
                  "QVX_COM1: listen:127.0.0.1:: not a port number"},
        Malformed{"PortOutOfRange",
                  {{"QVX_COM2", "listen:65536"}},
                  "QVX_COM2: listen:65536: port out of range"},
        Malformed{"DialWithoutHost",
                  {{"QVX_COM1", "connect:2323"}},
                  "QVX_COM1: connect:2323: not connect:HOST:PORT or connect:HOST:PORT:raw"},
        Malformed{"DialEmptyHost",
                  {{"QVX_COM1", "connect::2323"}},
                  "QVX_COM1: connect::2323: not connect:HOST:PORT or connect:HOST:PORT:raw"},
        Malformed{"DialNothing",
                  {{"QVX_COM1", "connect:"}},
                  "QVX_COM1: connect:: not connect:HOST:PORT or connect:HOST:PORT:raw"},
        Malformed{"DialPortNotANumber",
                  {{"QVX_COM1", "connect:localhost:telnet"}},
                  "QVX_COM1: connect:localhost:telnet: not a port number"},
        Malformed{"DialUnknownOption",
                  {{"QVX_COM2", "connect:localhost:23:cooked"}},
                  "QVX_COM2: connect:localhost:23:cooked: not a port number"},
        Malformed{"DialPortZero",
                  {{"QVX_COM1", "connect:localhost:0"}},
                  "QVX_COM1: connect:localhost:0: port out of range"},
        Malformed{"DialPortOutOfRange",
                  {{"QVX_COM1", "connect:127.0.0.1:65536:raw"}},
                  "QVX_COM1: connect:127.0.0.1:65536:raw: port out of range"},
        Malformed{"DialIpv6WithoutBrackets",
                  {{"QVX_COM1", "connect:::1:23"}},
                  "QVX_COM1: connect:::1:23: an IPv6 address goes in brackets"},
        Malformed{"DescriptorOnTwoPorts",
                  {{"QVX_COM1", "fd:3"}, {"QVX_COM3", "fd:3:raw"}},
                  "QVX_COM3: fd:3:raw: descriptor 3 is wired to COM1 already"},
        Malformed{"StdioAndItsDescriptor",
                  {{"QVX_COM1", "fd:1:raw"}, {"QVX_COM2", "stdio"}},
                  "QVX_COM2: stdio: descriptor 1 is wired to COM1 already"},
        Malformed{"StdioTwice",
                  {{"QVX_COM1", "stdio"}, {"QVX_COM4", "stdio"}},
                  "QVX_COM4: stdio: descriptor 0 is wired to COM1 already"},
        Malformed{"FirstFaultInPortOrder",
                  {{"QVX_COM2", "fd:x"}, {"QVX_COM4", "nothing"}},
                  "QVX_COM2: fd:x: not a descriptor number"},
        Malformed{"PortZero",
                  {{"QVX_COM0", "stdio"}},
                  "QVX_COM0: only QVX_COM1 to QVX_COM4 can be wired"},
        Malformed{
            "PortFive", {{"QVX_COM5", "fd:3"}}, "QVX_COM5: only QVX_COM1 to QVX_COM4 can be wired"},
        Malformed{"PortWithLeadingZero",
                  {{"QVX_COM01", "fd:3"}},
                  "QVX_COM01: only QVX_COM1 to QVX_COM4 can be wired"},
        Malformed{
            "UnknownChip", {{"QVX_UART", "16551"}}, "QVX_UART: 16551: not 8250, 16450 or 16550A"},
        Malformed{"FossilNotASwitch", {{"QVX_FOSSIL", "yes"}}, "QVX_FOSSIL: yes: not 0 or 1"},
        Malformed{"DigiNotASwitch", {{"QVX_DIGI", "2"}}, "QVX_DIGI: 2: not 0 or 1"},
        Malformed{"UnknownCharset",
                  {{"QVX_CHARSET", "latin1"}},
                  "QVX_CHARSET: latin1: not cp437, utf8 or auto"},
        Malformed{"CharsetInCapitals",
                  {{"QVX_CHARSET", "UTF8"}},
                  "QVX_CHARSET: UTF8: not cp437, utf8 or auto"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Settings that hold for the whole machine and not for one port: the UART model and the two serial
// drivers, which are switched independently of each other.
struct ChipAndDrivers {
  const char* name;
  Environment environment;
  UartChip chip;
  bool fossil, digi;
};

class LineConfigChipAndDrivers : public testing::TestWithParam<ChipAndDrivers> {};

// No port is wired in these cases, which shows that the chip and driver variables are read on
// their own and do not depend on a line being there.
TEST_P(LineConfigChipAndDrivers, AreRead) {
  std::string error;
  LineWiring wiring = parseLineWiring(GetParam().environment, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(wiring.chip, GetParam().chip);
  EXPECT_EQ(wiring.fossil, GetParam().fossil);
  EXPECT_EQ(wiring.digi, GetParam().digi);
}

// 8250 and 16450 are two spellings of one chip value, as neither has FIFOs, so both expect
// uart8250. With nothing set the chip is a 16550A and both drivers are off.
INSTANTIATE_TEST_SUITE_P(
    Values, LineConfigChipAndDrivers,
    testing::Values(
        ChipAndDrivers{"Defaults", {}, UartChip::uart16550A, false, false},
        ChipAndDrivers{"Chip8250", {{"QVX_UART", "8250"}}, UartChip::uart8250, false, false},
        ChipAndDrivers{"Chip16450", {{"QVX_UART", "16450"}}, UartChip::uart8250, false, false},
        ChipAndDrivers{"Chip16550A", {{"QVX_UART", "16550A"}}, UartChip::uart16550A, false, false},
        ChipAndDrivers{"Fossil", {{"QVX_FOSSIL", "1"}}, UartChip::uart16550A, true, false},
        ChipAndDrivers{"Digi", {{"QVX_DIGI", "1"}}, UartChip::uart16550A, false, true},
        ChipAndDrivers{"SwitchesOff",
                       {{"QVX_FOSSIL", "0"}, {"QVX_DIGI", ""}},
                       UartChip::uart16550A,
                       false,
                       false}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The caller's character set is one value for the whole wiring, not one for each port, so a case
// needs no COM variable.
struct CharsetCase {
  const char* name;
  Environment environment;
  CallerCharset charset;
};

class LineConfigCharset : public testing::TestWithParam<CharsetCase> {};

TEST_P(LineConfigCharset, IsRead) {
  std::string error;
  LineWiring wiring = parseLineWiring(GetParam().environment, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(wiring.charset, GetParam().charset);
}

// The word auto maps to probe, the setting under which the set is not fixed in advance. Without
// the variable the caller is taken to use cp437.
INSTANTIATE_TEST_SUITE_P(
    Values, LineConfigCharset,
    testing::Values(CharsetCase{"Unset", {}, CallerCharset::cp437},
                    CharsetCase{"Empty", {{"QVX_CHARSET", ""}}, CallerCharset::cp437},
                    CharsetCase{"Cp437", {{"QVX_CHARSET", "cp437"}}, CallerCharset::cp437},
                    CharsetCase{"Utf8", {{"QVX_CHARSET", "utf8"}}, CallerCharset::utf8},
                    CharsetCase{"Auto", {{"QVX_CHARSET", "auto"}}, CallerCharset::probe}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- Opening the lines ----

std::string openError(const Environment& environment) {
  // Runs both stages and returns the message of the second. The parse has to succeed first, so a
  // failure reported through this helper comes from opening the lines and not from a slip in the
  // test's own value.
  std::string error;
  LineWiring wiring = parseLineWiring(environment, error);
  EXPECT_EQ(error, "");
  // The returned lines are not kept, so they are destroyed at the end of this statement. A test
  // can then compare descriptor numbers before and after without counting lines that were still
  // alive.
  openLines(wiring, error);
  return error;
}

// The number is well formed and passes the parser; that nothing has it open can only be found out
// when the lines are opened. The message names the number apart from the value.
TEST(LineConfigOpen, DescriptorThatIsNotOpen) {
  std::string fd = std::to_string(freeDescriptor());
  EXPECT_EQ(openError({{"QVX_COM2", "fd:" + fd}}),
            "QVX_COM2: fd:" + fd + ": descriptor " + fd + " is not open");
}

TEST(LineConfigOpen, DeviceThatCannotBeOpened) {
  // A path that does not exist fails in the open itself, so the message ends in the system's own
  // error text.
  EXPECT_EQ(openError({{"QVX_COM3", "tty:/nonexistent/ttyS7"}}),
            "QVX_COM3: tty:/nonexistent/ttyS7: cannot open: No such file or directory");
  // This device exists and opens without trouble, so it gets past the first failure and reaches
  // the check that the opened file is a serial device.
  EXPECT_EQ(openError({{"QVX_COM1", "tty:/dev/null"}}),
            "QVX_COM1: tty:/dev/null: not a serial device");
}

TEST(LineConfigOpen, AddressThatCannotBeBound) {
  // The address comes from a block reserved for documentation, which no interface of the test
  // machine is expected to have. The port is valid, so the failure is the bind and not the parse.
  EXPECT_EQ(openError({{"QVX_COM1", "listen:192.0.2.1:2323"}}),
            "QVX_COM1: listen:192.0.2.1:2323: cannot bind: Cannot assign requested address");
}

// The listening socket for COM1 would take the free number that COM2 names.
TEST(LineConfigOpen, DescriptorsAreCheckedBeforeAnythingIsOpened) {
  std::string fd = std::to_string(freeDescriptor());
  EXPECT_EQ(openError({{"QVX_COM1", "listen:127.0.0.1:0"}, {"QVX_COM2", "fd:" + fd + ":raw"}}),
            "QVX_COM2: fd:" + fd + ":raw: descriptor " + fd + " is not open");
  // The lowest free number is the same as before, which it could not be if the refused wiring had
  // left a descriptor open on it.
  EXPECT_EQ(fd, std::to_string(freeDescriptor())) << "nothing was left open";
}

TEST(LineConfigOpen, TelnetOrRawOnTheNamedDescriptor) {
  // The same socket setup runs in both modes, so the one difference between the rounds is the :raw
  // suffix, and what the caller hears can be put down to it.
  for (bool raw : {false, true}) {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    pc_test::setNonBlocking(pair.caller.get());
    // The descriptor is still owned by the pair here; get() just reads its number. Ownership
    // passes with the release after openLines, and without that release two owners would close the
    // same number.
    std::string value = "fd:" + std::to_string(pair.line.get()) + (raw ? ":raw" : "");
    std::string error;
    LineWiring wiring = parseLineWiring({{"QVX_COM4", value}}, error);
    std::array<std::unique_ptr<Line>, 4> lines = openLines(wiring, error);
    pair.line.release();  // the line's now
    EXPECT_EQ(error, "");
    ASSERT_TRUE(lines[3]);
    // QVX_COM4 is index 3. The other three entries must stay empty, as openLines makes a line only
    // for a wired port.
    EXPECT_FALSE(lines[0] || lines[1] || lines[2]);
    std::string said = pc_test::readNow(pair.caller.get());
    // The two modes are told apart by the first bytes alone: telnet must have sent something and
    // raw nothing, so emptiness has to equal raw.
    EXPECT_EQ(said.empty(), raw) << value << ": telnet negotiates at open, raw says nothing";
  }
}

// A TCP port on a loopback address that waits for the door, as a BBS host
// does; the port number is the system's pick.
struct HostPort {
  // An empty listener with port 0 means that the setup failed, for instance on a machine without
  // IPv6. Callers test the listener before using the port.
  UniqueFd listener;
  uint16_t port = 0;
};

// Builds the loopback address for either family in one zeroed sockaddr_storage. The port field
// stays zero, which asks the system for a free port, and getsockname then tells which one it
// picked.
HostPort listenOnLoopback(int family) {
  HostPort host{UniqueFd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0))};
  sockaddr_storage at{};
  // bind wants the size of the family's own structure, not of the larger storage. getsockname
  // later writes the actual length back into the same variable.
  socklen_t length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  at.ss_family = sa_family_t(family);
  if (family == AF_INET6) {
    reinterpret_cast<sockaddr_in6&>(at).sin6_addr = in6addr_loopback;
  } else {
    reinterpret_cast<sockaddr_in&>(at).sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  auto* address = reinterpret_cast<sockaddr*>(&at);
  // The calls run left to right and stop at the first failure. A socket that could not be made has
  // an invalid descriptor, so bind fails and the empty result covers that case too. The backlog
  // lets the kernel complete a connection before accept is called, which a test that dials and
  // accepts in one thread depends on.
  if (bind(host.listener.get(), address, length) != 0 || listen(host.listener.get(), 1) != 0 ||
      getsockname(host.listener.get(), address, &length) != 0) {
    return {};
  }
  // The port is kept in network byte order in the address; ntohs turns it into the number that is
  // written in the wiring value.
  host.port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(at).sin6_port
                                       : reinterpret_cast<sockaddr_in&>(at).sin_port);
  return host;
}

// A dialled call: the host in the spelling of the value, so IPv6 comes with its brackets, and the
// option text appended right after the port, colon included.
struct DialCase {
  const char* name;
  int family;
  const char* host;  // as written in the value
  const char* option;
  bool telnet;
};

class LineConfigDial : public testing::TestWithParam<DialCase> {};

// Dials a real listener in the same thread. The connection is completed by the kernel's backlog,
// so openLines can return with carrier before the test has accepted the far end.
TEST_P(LineConfigDial, ConnectsToTheHostsPort) {
  const DialCase& c = GetParam();
  HostPort host = listenOnLoopback(c.family);
  if (!host.listener) GTEST_SKIP() << "no loopback for this address family";
  // Taken after the listener exists and just before the line is opened, so this is the number the
  // dialled socket is expected to get. The line does not hand out its descriptor, hence the
  // detour.
  int expectedFd = freeDescriptor();
  std::string error;
  std::string value = "connect:" + std::string(c.host) + ":" + std::to_string(host.port) + c.option;
  LineWiring wiring = parseLineWiring({{"QVX_COM1", value}}, error);
  std::array<std::unique_ptr<Line>, 4> lines = openLines(wiring, error);
  EXPECT_EQ(error, "");
  ASSERT_TRUE(lines[0]);
  EXPECT_TRUE(lines[0]->carrier());
  EXPECT_NE(fcntl(expectedFd, F_GETFD) & FD_CLOEXEC, 0) << "a child must not inherit the call";
  UniqueFd far(accept4(host.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  ASSERT_TRUE(far);
  // Without this, reading from a raw line that rightly says nothing could wait for ever instead of
  // coming back empty.
  pc_test::setNonBlocking(far.get());
  EXPECT_EQ(pc_test::readNow(far.get()).empty(), !c.telnet) << "telnet negotiates at open";
}

INSTANTIATE_TEST_SUITE_P(Kinds, LineConfigDial,
                         testing::Values(DialCase{"Telnet", AF_INET, "127.0.0.1", "", true},
                                         DialCase{"Raw", AF_INET, "127.0.0.1", ":raw", false},
                                         DialCase{"ByName", AF_INET, "localhost", ":raw", false},
                                         DialCase{"Ipv6", AF_INET6, "[::1]", "", true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A host that does not answer leaves the door a port without carrier, not a
// wiring fault; standard error says why.
TEST(LineConfigOpen, RefusedPortIsALineWithoutCarrier) {
  // Opening and then closing a listener yields a port number that was free a moment ago. With
  // nobody listening there, loopback answers the dial with a refusal at once and the test needs no
  // timeout.
  HostPort closed = listenOnLoopback(AF_INET);
  ASSERT_TRUE(closed.listener);
  closed.listener.reset();
  std::string port = std::to_string(closed.port);
  std::string error;
  LineWiring wiring = parseLineWiring({{"QVX_COM2", "connect:127.0.0.1:" + port + ":raw"}}, error);
  // The capture encloses just the opening of the lines, so the exact comparison below sees this
  // one message and not output from elsewhere.
  testing::internal::CaptureStderr();
  std::array<std::unique_ptr<Line>, 4> lines = openLines(wiring, error);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, "");
  // The port must still get a line object. The failed dial shows as absent carrier and as text on
  // standard error, while the wiring error stays empty.
  ASSERT_TRUE(lines[1]);
  EXPECT_FALSE(lines[1]->carrier());
  EXPECT_EQ(said,
            "QVX_COM2: connect:127.0.0.1:" + port + ":raw: cannot connect: Connection refused\n");
}

// What the caller gets of a clear and a frame on a raw line, with the
// character set unset and in UTF-8.
TEST(LineConfigOpen, TheCallersLineHomesTheCursorAndSpeaksTheCharacterSet) {
  struct Case {
    const char* charset;
    std::string wire;
  };
  // Both rounds expect the cursor-home sequence added after the clear. The door's 6 bytes (4 for
  // the clear, 2 frame characters) become 4 + 3 + 2 = 9 in the first round and 4 + 3 + 6 = 13 in
  // UTF-8, where each frame character takes three bytes.
  for (const Case& c : {Case{"", "\x1B[2J\x1B[H\xC9\xCD"}, Case{"utf8", "\x1B[2J\x1B[H╔═"}}) {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    pc_test::setNonBlocking(pair.caller.get());
    std::string error;
    LineWiring wiring =
        parseLineWiring({{"QVX_COM1", "fd:" + std::to_string(pair.line.get()) + ":raw"},
                         {"QVX_CHARSET", c.charset}},
                        error);
    std::array<std::unique_ptr<Line>, 4> lines = openLines(wiring, error);
    // The line owns the number from here on. Releasing before the ASSERT means that an early
    // return does not close it a second time through the pair.
    pair.line.release();  // the line's now
    ASSERT_TRUE(lines[0]) << error;
    const std::string door = "\x1B[2J\xC9\xCD";
    lines[0]->send(reinterpret_cast<const uint8_t*>(door.data()), door.size());
    lines[0]->service();
    EXPECT_EQ(pc_test::readNow(pair.caller.get()), c.wire) << "QVX_CHARSET=" << c.charset;
  }
}

// ---- The local console ----

struct ConsoleCase {
  const char* name;
  Environment environment;
  ConsoleChoice choice;
};

class LineConfigConsole : public testing::TestWithParam<ConsoleCase> {};

TEST_P(LineConfigConsole, IsHeadlessWhenTheStandardStreamsAreTheCallers) {
  // Both flags are true in every case, so the environment alone makes the difference between the
  // outcomes.
  EXPECT_EQ(chooseConsole(GetParam().environment, true, true), GetParam().choice);
}

// Stdio on any port gives the streams to the caller, and this outweighs even an explicit
// QVX_CONSOLE=tty. A socket or a listener does not touch the streams, so the console may keep
// them.
INSTANTIATE_TEST_SUITE_P(
    Values, LineConfigConsole,
    testing::Values(ConsoleCase{"StdioOnCom1", {{"QVX_COM1", "stdio"}}, ConsoleChoice::headless},
                    ConsoleCase{"StdioOnCom4", {{"QVX_COM4", "stdio"}}, ConsoleChoice::headless},
                    ConsoleCase{"StdioOverTty",
                                {{"QVX_COM2", "stdio"}, {"QVX_CONSOLE", "tty"}},
                                ConsoleChoice::headless},
                    ConsoleCase{"SocketKeepsTheTerminal",
                                {{"QVX_COM1", "fd:3"}},
                                ConsoleChoice::standardStreams},
                    ConsoleCase{"ListenKeepsTheTerminal",
                                {{"QVX_COM1", "listen:2323"}},
                                ConsoleChoice::standardStreams}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// ---- The host machine ----

class LineConfigHostMachine : public testing::TestWithParam<Malformed> {};

// The table holds one fault found while reading the text and one found while opening a device.
// Both must leave the same empty result, so a caller of makeHostMachine need only look at the
// error.
TEST_P(LineConfigHostMachine, RefusesAWrongWiringBeforeMakingAnything) {
  Environment environment = GetParam().environment;
  // The console is switched off so that the outcome does not depend on the terminal the tests
  // happen to run in. The map is a copy because the parameter itself is const.
  environment["QVX_CONSOLE"] = "none";
  HostMachine host = makeHostMachine(environment);
  EXPECT_EQ(host.error, GetParam().error);
  EXPECT_FALSE(host.machine);
  EXPECT_FALSE(host.signals) << "no handlers installed";
  for (const auto& line : host.lines) EXPECT_FALSE(line);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LineConfigHostMachine,
    testing::Values(
        Malformed{"Malformed", {{"QVX_COM2", "fd:x"}}, "QVX_COM2: fd:x: not a descriptor number"},
        Malformed{"CannotOpen",
                  {{"QVX_COM1", "tty:/nonexistent/ttyS0"}},
                  "QVX_COM1: tty:/nonexistent/ttyS0: cannot open: No such file or "
                  "directory"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Interrupt 14h, the BIOS serial services, is also where the FOSSIL and "DIGI" drivers answer.
constexpr uint8_t serialVector = 0x14;
// Register offsets from a port's base. Offset 2 appears twice because a write reaches the FIFO
// control register and a read returns the interrupt identification; likewise offset 0 sends when
// written and receives when read.
constexpr uint16_t thr = 0, fcr = 2, iir = 2, msr = 6;
constexpr uint8_t msrDcd = 0x80, iirFifos = 0xC0;

TEST(LineConfigHostMachine, PutsAUartOnEveryPortWithItsLine) {
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  pc_test::setNonBlocking(pair.caller.get());
  // A duplicate shares the open file description, and with it the O_NONBLOCK flag. It outlives the
  // line's own descriptor, which makes the flag readable after the line has closed.
  UniqueFd sameFile(dup(pair.line.get()));
  int fd = pair.line.release();
  {
    // The host lives in an inner block so that its destruction, which closes the line and restores
    // the flags, has happened by the time of the checks after the block.
    HostMachine host = makeHostMachine(
        {{"QVX_CONSOLE", "none"}, {"QVX_COM2", "fd:" + std::to_string(fd) + ":raw"}});
    ASSERT_EQ(host.error, "");
    ASSERT_TRUE(host.machine);
    Machine& m = *host.machine;
    for (const auto& uart : host.uarts) EXPECT_TRUE(uart);
    EXPECT_TRUE(host.lines[1]);
    // Every port has a UART whether wired or not; a port without a line simply reads as having no
    // carrier. Indexes 0, 2 and 3 are COM1, COM3 and COM4.
    for (size_t i : {0, 2, 3}) {
      EXPECT_FALSE(host.lines[i]);
      EXPECT_FALSE(m.inp(uint16_t(comResources[i].base + msr)) & msrDcd) << "unwired COM" << i + 1;
    }
    EXPECT_TRUE(m.inp(0x2F8 + msr) & msrDcd) << "COM2 at 2F8h has the caller";
    m.outp(0x2F8 + thr, 'Q');
    // Writing the register hands the byte to the emulated UART. The machine is serviced before the
    // caller's end is read, so that the byte has had its chance to go out on the socket.
    m.service();
    EXPECT_EQ(pc_test::readBytes(pair.caller.get(), 1), "Q");
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the line's descriptor is closed at the end";
  EXPECT_FALSE(fcntl(sameFile.get(), F_GETFL) & O_NONBLOCK) << "and its flags were put back";
}

// A modem may be behind a serial device or an unwired port, as on a PC;
// never behind a socket or a stream.
TEST(LineConfigModem, IsPossibleOnlyOnADeviceOrAnUnwiredPort) {
  struct Case {
    const char* value;
    bool modem;
  };
  // The values are parsed but no line is opened, so fd:3 and the device path need not exist on the
  // test machine.
  for (const Case& c :
       {Case{"", true}, Case{"tty:/dev/ttyS0", true}, Case{"stdio", false}, Case{"fd:3", false},
        Case{"fd:3:raw", false}, Case{"listen:2323", false}, Case{"connect:127.0.0.1:2323", false},
        Case{"connect:127.0.0.1:2323:raw", false}}) {
    std::string error;
    LineWiring wiring = parseLineWiring({{"QVX_COM1", c.value}}, error);
    ASSERT_EQ(error, "") << c.value;
    EXPECT_EQ(modemPossibleOn(wiring.com[0]), c.modem) << c.value;
  }
}

TEST(LineConfigHostMachine, TellsThePcWhichPortsMayHaveAModem) {
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Declared before the host and so destroyed after it: the pseudo-terminal keeps both ends open
  // for as long as the COM3 line uses it.
  UniqueFd device(master), deviceEnd(slave);
  std::string fd = std::to_string(pair.line.release());
  HostMachine host = makeHostMachine({{"QVX_CONSOLE", "none"},
                                      {"QVX_COM2", "fd:" + fd + ":raw"},
                                      {"QVX_COM3", "tty:" + std::string(ttyname(slave))}});
  ASSERT_EQ(host.error, "");
  ASSERT_TRUE(host.machine);
  // COM1 and COM4 are unwired and COM3 is a device, which are the two ways a modem can be there.
  // The index counts from 0, so 1 below is COM2.
  for (size_t com : {0, 2, 3}) EXPECT_TRUE(host.machine->modemPossible(com)) << "COM" << com + 1;
  EXPECT_FALSE(host.machine->modemPossible(1)) << "COM2 is a socket";
}

struct ChipCase {
  const char* name;
  const char* uart;
  uint8_t fifoBits;  // IIR bits 7-6 once FCR has enabled the FIFOs
};

class LineConfigHostChip : public testing::TestWithParam<ChipCase> {};

TEST_P(LineConfigHostChip, IsTheOneAskedFor) {
  HostMachine host = makeHostMachine({{"QVX_CONSOLE", "none"}, {"QVX_UART", GetParam().uart}});
  ASSERT_TRUE(host.machine);
  // Bit 0 of the FIFO control register enables the FIFOs. A 16550A then reads back both top bits
  // of the identification register, C0h; an 8250 has no FIFOs and leaves them 0.
  host.machine->outp(0x3F8 + fcr, 0x01);
  EXPECT_EQ(host.machine->inp(0x3F8 + iir) & iirFifos, GetParam().fifoBits);
}

INSTANTIATE_TEST_SUITE_P(Values, LineConfigHostChip,
                         testing::Values(ChipCase{"Default", "", iirFifos},
                                         ChipCase{"Chip8250", "8250", 0}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The two flags say which driver must answer. Each is checked in every case, so a driver that is
// installed without being asked for fails as well as one that is missing.
struct DriverCase {
  const char* name;
  Environment environment;
  bool fossil, digi;
};

class LineConfigHostDrivers : public testing::TestWithParam<DriverCase> {};

// FOSSIL function 04h answers 1954h; "DIGI" function 06h AL=FFh points ES:BX
// at its name.
TEST_P(LineConfigHostDrivers, AreInstalledOnlyWhenAskedFor) {
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  Environment environment = GetParam().environment;
  environment["QVX_CONSOLE"] = "none";
  environment["QVX_COM1"] = "fd:" + std::to_string(pair.line.release()) + ":raw";
  HostMachine host = makeHostMachine(environment);
  ASSERT_TRUE(host.machine);
  Registers fossil;
  // The function goes in AH, so 0400h is function 04h with AL 0. The answer comes back in the same
  // structure, and without the driver AX must hold something other than the signature.
  fossil.ax = 0x0400;
  host.machine->intr(serialVector, fossil);
  EXPECT_EQ(fossil.ax == 0x1954, GetParam().fossil);
  // A fresh set of registers, so that nothing left from the FOSSIL call can pass for the pointer
  // this function returns.
  Registers digi;
  digi.ax = 0x06FF;
  host.machine->intr(serialVector, digi);
  EXPECT_EQ(digi.esbx != nullptr, GetParam().digi);
}

INSTANTIATE_TEST_SUITE_P(Values, LineConfigHostDrivers,
                         testing::Values(DriverCase{"None", {}, false, false},
                                         DriverCase{"Fossil", {{"QVX_FOSSIL", "1"}}, true, false},
                                         DriverCase{"Digi", {{"QVX_DIGI", "1"}}, false, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// With a driver installed, the caller's bytes reach the driver or the UART,
// whichever the door uses, and none is lost to the other.
class LineConfigHostShared : public testing::Test {
 protected:
  // Builds a host with the FOSSIL driver and a raw socket on COM2, then has the caller type before
  // either side has opened the port. Both tests thus start with two bytes already sent that must
  // reach whichever side asks for them.
  void SetUp() override {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    caller = std::move(pair.caller);
    std::string value = "fd:" + std::to_string(pair.line.release()) + ":raw";
    host.emplace(
        makeHostMachine({{"QVX_CONSOLE", "none"}, {"QVX_FOSSIL", "1"}, {"QVX_COM2", value}}));
    ASSERT_TRUE(host->machine);
    pc_test::writeAll(caller.get(), "AB");
    for (int i = 0; i < 3; ++i) host->machine->service();
  }

  // The next byte through FOSSIL function 02h once 03h reports one waiting
  // (02h itself would wait for ever); 0 when none comes.
  uint8_t fossilReceive() {
    // The status is asked before each read, and a service round between attempts lets late bytes
    // arrive. The limit of ten turns a lost byte into a failed comparison with 0 instead of a
    // hang; the tests send no zero byte, so 0 is unambiguous.
    for (int i = 0; i < 10; ++i) {
      if (fossil(0x03).ah() & 0x01) return uint8_t(fossil(0x02).ax);
      host->machine->service();
    }
    return 0;
  }

  // Issues one driver call on COM2 and returns the registers as the driver left them. Function
  // 03h, for example, goes in as AX 0300h, and its line status is then read from AH.
  Registers fossil(uint8_t function) {
    Registers r;
    r.ax = uint16_t(function << 8);
    r.dx = 1;  // COM2
    host->machine->intr(serialVector, r);
    return r;
  }

  // Members are destroyed in reverse order, so the host and its line go before the caller's end of
  // the socket.
  UniqueFd caller;
  std::optional<HostMachine> host;
};

TEST_F(LineConfigHostShared, DriverGetsEveryByte) {
  // Function 04h opens the port in the driver and has to come before any receive. The bytes were
  // sent earlier, so this also shows that opening does not throw away waiting input.
  ASSERT_EQ(fossil(0x04).ax, 0x1954);
  EXPECT_EQ(fossilReceive(), 'A');
  EXPECT_EQ(fossilReceive(), 'B');
}

TEST_F(LineConfigHostShared, UartGetsEveryByte) {
  constexpr uint16_t com2 = 0x2F8, mcr = 4, lsr = 5;
  // 0Bh is 1 + 2 + 8, the three bits named here. No driver function has been called in this test,
  // so the UART is the one using the port.
  host->machine->outp(com2 + mcr, 0x0B);  // DTR, RTS, OUT2
  std::string received;
  // Takes at most one byte a round, so two bytes need at least two rounds; the rest of the ten are
  // slack. The loop ends by itself if a byte is lost, and the comparison then shows which.
  for (int i = 0; i < 10 && received.size() < 2; ++i) {
    host->machine->service();
    // Bit 0 of the line status register says that a byte is waiting. Reading offset 0 then takes
    // it out, so it must be read just once for each time the bit is seen.
    if (host->machine->inp(com2 + lsr) & 0x01) received += char(host->machine->inp(com2 + thr));
  }
  EXPECT_EQ(received, "AB");
}

}  // namespace
}  // namespace pc::host

// ---- A port wired from the drop file ----

namespace pc::host {
namespace {

TEST(LineConfigInherited, OpenDescriptorIsKeptFromChildProgramsAndAClosedOneRefused) {
  for (bool telnet : {true, false}) {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    pc_test::setNonBlocking(pair.caller.get());
    const int fd = pair.line.get();
    // Clears close-on-exec, the state in which a descriptor passed down from a parent program
    // arrives. The later check then proves that openInheritedLine set the flag itself.
    fcntl(fd, F_SETFD, 0);
    std::string error;
    std::unique_ptr<Line> line = openInheritedLine(fd, telnet, error);
    pair.line.release();  // the line's now
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(pc_test::readNow(pair.caller.get()).empty(), !telnet) << "only telnet negotiates";
  }
  // Taken after the loop, when both lines and their sockets are gone. The message carries no
  // variable name, since this descriptor did not come from the environment.
  const int closed = freeDescriptor();
  std::string error;
  EXPECT_FALSE(openInheritedLine(closed, true, error));
  EXPECT_EQ(error, "descriptor " + std::to_string(closed) + " is not open");
}

// COM1 left unwired by the environment gets the drop file's descriptor; a
// port the environment wired keeps its line; a descriptor not open is
// refused and leaves the port without a line.
TEST(LineConfigInherited, HostWiresOnlyAPortTheEnvironmentLeftUnwired) {
  pc_test::SocketPair wired = pc_test::makeSocketPair();
  pc_test::SocketPair dropped = pc_test::makeSocketPair();
  pc_test::setNonBlocking(dropped.caller.get());
  const int wiredFd = wired.line.release();
  const int droppedFd = dropped.line.release();
  {
    HostMachine host = makeHostMachine({{"QVX_CONSOLE", "none"},
                                        {"QVX_COM2", "fd:" + std::to_string(wiredFd) + ":raw"},
                                        {"QVX_CHARSET", "utf8"}});
    ASSERT_EQ(host.error, "");
    Machine& m = *host.machine;
    // wireInheritedLine counts ports from 1, so 3 is COM3. The free number is looked up with the
    // host already running, which makes sure that none of the host's own descriptors has it.
    EXPECT_EQ(wireInheritedLine(3, freeDescriptor(), InheritedLineKind::raw),
              WiringResult::notOpen);
    EXPECT_FALSE(m.inp(0x3E8 + msr) & msrDcd) << "COM3 still has no line";
    // COM2 already has its line from the environment. The refusal must leave the offered
    // descriptor untouched, because the same one is wired to COM1 a few lines below.
    EXPECT_EQ(wireInheritedLine(2, droppedFd, InheritedLineKind::raw), WiringResult::kept);
    EXPECT_FALSE(m.inp(0x3F8 + msr) & msrDcd) << "COM1 has no line before the drop file's";
    EXPECT_TRUE(m.modemPossible(0)) << "an unwired port may have a modem";
    // The line joins a machine that is already running. Carrier appears on the existing UART and
    // the modem answer changes with it, as the checks on both sides of this call show.
    EXPECT_EQ(wireInheritedLine(1, droppedFd, InheritedLineKind::raw), WiringResult::wired);
    EXPECT_TRUE(m.inp(0x3F8 + msr) & msrDcd) << "COM1 at 3F8h has the caller";
    EXPECT_FALSE(m.modemPossible(0)) << "a socket is no modem to hang up";
    // A port wired by an earlier call counts as taken, just like one wired by the environment, so
    // repeating the call changes nothing.
    EXPECT_EQ(wireInheritedLine(1, droppedFd, InheritedLineKind::raw), WiringResult::kept);
    m.outp(0x3F8 + thr, 'Q');
    m.outp(0x3F8 + thr, 0xC9);
    m.service();
    // Four bytes: Q is one, and C9h becomes the three-byte UTF-8 form of the corner. An inherited
    // line thus goes through the same character set conversion as one from the environment.
    EXPECT_EQ(pc_test::readBytes(dropped.caller.get(), 4), "Q╔") << "in the caller's set";
  }
  EXPECT_EQ(fcntl(droppedFd, F_GETFD), -1) << "the line's descriptor is closed at the end";
}

// This Machine was not made by makeHostMachine, so there is no host to wire the line into. The
// call must report the port as kept and not fail.
TEST(LineConfigInherited, MachineWithoutAHostKeepsItsPorts) {
  Machine m;
  EXPECT_EQ(wireInheritedLine(1, 0, InheritedLineKind::telnet), WiringResult::kept);
}

}  // namespace
}  // namespace pc::host
