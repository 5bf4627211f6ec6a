// Wiring the serial ports from the environment: the text read as a table of
// good and malformed values, the lines opened (and refused) for real, and the
// host machine with its UARTs and drivers on them.
#include "pc/host/line_config.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "pc/host/host_machine.h"
#include "tests/pc/host_line_peer.h"

namespace pc::host {
namespace {

using Environment = std::map<std::string, std::string>;

// A case of a table by its name, in gtest's messages.
template <class Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// A descriptor number nothing has open (the lowest, so the next one opened).
int freeDescriptor() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

// ---- Reading the wiring ----

struct GoodWiring {
  const char* name;
  Environment environment;
  std::array<LineSpec, 4> com;
};

class LineConfigParse : public testing::TestWithParam<GoodWiring> {};

TEST_P(LineConfigParse, ReadsEveryPort) {
  std::string error = "untouched";
  LineWiring wiring = parseLineWiring(GetParam().environment, error);
  EXPECT_EQ(error, "");
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(wiring.com[i] == GetParam().com[i]) << "COM" << i + 1;
}

LineSpec setting(LineKind kind) {
  LineSpec setting;
  setting.kind = kind;
  return setting;
}
LineSpec stdio() {
  return setting(LineKind::stdio);
}
LineSpec telnetFd(int fd) {
  LineSpec s = setting(LineKind::telnetFd);
  s.fd = fd;
  return s;
}
LineSpec rawFd(int fd) {
  LineSpec s = setting(LineKind::rawFd);
  s.fd = fd;
  return s;
}
LineSpec tty(const char* path) {
  LineSpec s = setting(LineKind::tty);
  s.path = path;
  return s;
}
LineSpec listenOn(const char* host, uint16_t port) {
  LineSpec s = setting(LineKind::listen);
  s.host = host;
  s.port = port;
  return s;
}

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
        GoodWiring{"AllFour",
                   {{"QVX_COM1", "fd:3"},
                    {"QVX_COM2", "fd:4:raw"},
                    {"QVX_COM3", "tty:/dev/ttyS0"},
                    {"QVX_COM4", "listen:2300"}},
                   {telnetFd(3), rawFd(4), tty("/dev/ttyS0"), listenOn("127.0.0.1", 2300)}},
        GoodWiring{"OtherVariablesAlone",
                   {{"QVX_CONSOLE", "none"}, {"QVX_COMPORT", "x"}, {"QVX_COM4", "stdio"}},
                   {{{}, {}, {}, stdio()}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Malformed {
  const char* name;
  Environment environment;
  std::string error;
};

class LineConfigErrors : public testing::TestWithParam<Malformed> {};

TEST_P(LineConfigErrors, NameTheVariableAndTheFault) {
  std::string error;
  parseLineWiring(GetParam().environment, error);
  EXPECT_EQ(error, GetParam().error);
}

const std::string kinds = "not stdio, fd:N, fd:N:raw, tty:PATH or listen:[HOST:]PORT";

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
    [](const auto& info) { return std::string(info.param.name); });

struct ChipAndDrivers {
  const char* name;
  Environment environment;
  UartChip chip;
  bool fossil, digi;
};

class LineConfigChipAndDrivers : public testing::TestWithParam<ChipAndDrivers> {};

TEST_P(LineConfigChipAndDrivers, AreRead) {
  std::string error;
  LineWiring wiring = parseLineWiring(GetParam().environment, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(wiring.chip, GetParam().chip);
  EXPECT_EQ(wiring.fossil, GetParam().fossil);
  EXPECT_EQ(wiring.digi, GetParam().digi);
}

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
    [](const auto& info) { return std::string(info.param.name); });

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

INSTANTIATE_TEST_SUITE_P(
    Values, LineConfigCharset,
    testing::Values(CharsetCase{"Unset", {}, CallerCharset::cp437},
                    CharsetCase{"Empty", {{"QVX_CHARSET", ""}}, CallerCharset::cp437},
                    CharsetCase{"Cp437", {{"QVX_CHARSET", "cp437"}}, CallerCharset::cp437},
                    CharsetCase{"Utf8", {{"QVX_CHARSET", "utf8"}}, CallerCharset::utf8},
                    CharsetCase{"Auto", {{"QVX_CHARSET", "auto"}}, CallerCharset::probe}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Opening the lines ----

std::string openError(const Environment& environment) {
  std::string error;
  LineWiring wiring = parseLineWiring(environment, error);
  EXPECT_EQ(error, "");
  openLines(wiring, error);
  return error;
}

TEST(LineConfigOpen, DescriptorThatIsNotOpen) {
  std::string fd = std::to_string(freeDescriptor());
  EXPECT_EQ(openError({{"QVX_COM2", "fd:" + fd}}),
            "QVX_COM2: fd:" + fd + ": descriptor " + fd + " is not open");
}

TEST(LineConfigOpen, DeviceThatCannotBeOpened) {
  EXPECT_EQ(openError({{"QVX_COM3", "tty:/nonexistent/ttyS7"}}),
            "QVX_COM3: tty:/nonexistent/ttyS7: cannot open: No such file or directory");
  EXPECT_EQ(openError({{"QVX_COM1", "tty:/dev/null"}}),
            "QVX_COM1: tty:/dev/null: not a serial device");
}

TEST(LineConfigOpen, AddressThatCannotBeBound) {
  EXPECT_EQ(openError({{"QVX_COM1", "listen:192.0.2.1:2323"}}),
            "QVX_COM1: listen:192.0.2.1:2323: cannot bind: Cannot assign requested address");
}

// The listening socket for COM1 would take the free number that COM2 names.
TEST(LineConfigOpen, DescriptorsAreCheckedBeforeAnythingIsOpened) {
  std::string fd = std::to_string(freeDescriptor());
  EXPECT_EQ(openError({{"QVX_COM1", "listen:127.0.0.1:0"}, {"QVX_COM2", "fd:" + fd + ":raw"}}),
            "QVX_COM2: fd:" + fd + ":raw: descriptor " + fd + " is not open");
  EXPECT_EQ(fd, std::to_string(freeDescriptor())) << "nothing was left open";
}

TEST(LineConfigOpen, TelnetOrRawOnTheNamedDescriptor) {
  for (bool raw : {false, true}) {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    pc_test::setNonBlocking(pair.caller.get());
    std::string value = "fd:" + std::to_string(pair.line.get()) + (raw ? ":raw" : "");
    std::string error;
    LineWiring wiring = parseLineWiring({{"QVX_COM4", value}}, error);
    std::array<std::unique_ptr<Line>, 4> lines = openLines(wiring, error);
    pair.line.release();  // the line's now
    EXPECT_EQ(error, "");
    ASSERT_TRUE(lines[3]);
    EXPECT_FALSE(lines[0] || lines[1] || lines[2]);
    std::string said = pc_test::readNow(pair.caller.get());
    EXPECT_EQ(said.empty(), raw) << value << ": telnet negotiates at open, raw says nothing";
  }
}

// What the caller gets of a clear and a frame on a raw line, with the
// character set unset and in UTF-8.
TEST(LineConfigOpen, TheCallersLineHomesTheCursorAndSpeaksTheCharacterSet) {
  struct Case {
    const char* charset;
    std::string wire;
  };
  for (const Case& c : {Case{"", "\x1B[2J\x1B[H\xC9\xCD"}, Case{"utf8", "\x1B[2J\x1B[H╔═"}}) {
    pc_test::SocketPair pair = pc_test::makeSocketPair();
    pc_test::setNonBlocking(pair.caller.get());
    std::string error;
    LineWiring wiring =
        parseLineWiring({{"QVX_COM1", "fd:" + std::to_string(pair.line.get()) + ":raw"},
                         {"QVX_CHARSET", c.charset}},
                        error);
    std::array<std::unique_ptr<Line>, 4> lines = openLines(wiring, error);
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
  EXPECT_EQ(chooseConsole(GetParam().environment, true, true), GetParam().choice);
}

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
    [](const auto& info) { return std::string(info.param.name); });

// ---- The host machine ----

class LineConfigHostMachine : public testing::TestWithParam<Malformed> {};

TEST_P(LineConfigHostMachine, RefusesAWrongWiringBeforeMakingAnything) {
  Environment environment = GetParam().environment;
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
    [](const auto& info) { return std::string(info.param.name); });

constexpr uint8_t serialVector = 0x14;
constexpr uint16_t thr = 0, fcr = 2, iir = 2, msr = 6;
constexpr uint8_t msrDcd = 0x80, iirFifos = 0xC0;

TEST(LineConfigHostMachine, PutsAUartOnEveryPortWithItsLine) {
  pc_test::SocketPair pair = pc_test::makeSocketPair();
  pc_test::setNonBlocking(pair.caller.get());
  UniqueFd sameFile(dup(pair.line.get()));
  int fd = pair.line.release();
  {
    HostMachine host = makeHostMachine(
        {{"QVX_CONSOLE", "none"}, {"QVX_COM2", "fd:" + std::to_string(fd) + ":raw"}});
    ASSERT_EQ(host.error, "");
    ASSERT_TRUE(host.machine);
    Machine& m = *host.machine;
    for (const auto& uart : host.uarts) EXPECT_TRUE(uart);
    EXPECT_TRUE(host.lines[1]);
    for (size_t i : {0, 2, 3}) {
      EXPECT_FALSE(host.lines[i]);
      EXPECT_FALSE(m.inp(uint16_t(comResources[i].base + msr)) & msrDcd) << "unwired COM" << i + 1;
    }
    EXPECT_TRUE(m.inp(0x2F8 + msr) & msrDcd) << "COM2 at 2F8h has the caller";
    m.outp(0x2F8 + thr, 'Q');
    m.service();
    EXPECT_EQ(pc_test::readBytes(pair.caller.get(), 1), "Q");
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the line's descriptor is closed at the end";
  EXPECT_FALSE(fcntl(sameFile.get(), F_GETFL) & O_NONBLOCK) << "and its flags were put back";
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
  host.machine->outp(0x3F8 + fcr, 0x01);
  EXPECT_EQ(host.machine->inp(0x3F8 + iir) & iirFifos, GetParam().fifoBits);
}

INSTANTIATE_TEST_SUITE_P(Values, LineConfigHostChip,
                         testing::Values(ChipCase{"Default", "", iirFifos},
                                         ChipCase{"Chip8250", "8250", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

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
  fossil.ax = 0x0400;
  host.machine->intr(serialVector, fossil);
  EXPECT_EQ(fossil.ax == 0x1954, GetParam().fossil);
  Registers digi;
  digi.ax = 0x06FF;
  host.machine->intr(serialVector, digi);
  EXPECT_EQ(digi.esbx != nullptr, GetParam().digi);
}

INSTANTIATE_TEST_SUITE_P(Values, LineConfigHostDrivers,
                         testing::Values(DriverCase{"None", {}, false, false},
                                         DriverCase{"Fossil", {{"QVX_FOSSIL", "1"}}, true, false},
                                         DriverCase{"Digi", {{"QVX_DIGI", "1"}}, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a driver installed, the caller's bytes reach the driver or the UART,
// whichever the door uses, and none is lost to the other.
class LineConfigHostShared : public testing::Test {
 protected:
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
    for (int i = 0; i < 10; ++i) {
      if (fossil(0x03).ah() & 0x01) return uint8_t(fossil(0x02).ax);
      host->machine->service();
    }
    return 0;
  }

  Registers fossil(uint8_t function) {
    Registers r;
    r.ax = uint16_t(function << 8);
    r.dx = 1;  // COM2
    host->machine->intr(serialVector, r);
    return r;
  }

  UniqueFd caller;
  std::optional<HostMachine> host;
};

TEST_F(LineConfigHostShared, DriverGetsEveryByte) {
  ASSERT_EQ(fossil(0x04).ax, 0x1954);
  EXPECT_EQ(fossilReceive(), 'A');
  EXPECT_EQ(fossilReceive(), 'B');
}

TEST_F(LineConfigHostShared, UartGetsEveryByte) {
  constexpr uint16_t com2 = 0x2F8, mcr = 4, lsr = 5;
  host->machine->outp(com2 + mcr, 0x0B);  // DTR, RTS, OUT2
  std::string received;
  for (int i = 0; i < 10 && received.size() < 2; ++i) {
    host->machine->service();
    if (host->machine->inp(com2 + lsr) & 0x01) received += char(host->machine->inp(com2 + thr));
  }
  EXPECT_EQ(received, "AB");
}

}  // namespace
}  // namespace pc::host
