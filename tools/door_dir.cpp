// quizdoor-dir: makes a door directory from the installed data: the banks,
// the instructions, the category screen, an empty play log and a qvx.cfg.
//   quizdoor-dir DIR [--data DATA] [qvxcfg's options]
//   quizdoor-dir --version | --help
// DATA is found next to the program when not given: ../share/quizdoor from
// an installed bin/, or data/ of the build tree. A directory that holds a
// score file is refused; an existing play log is kept, and an existing
// qvx.cfg too unless options for it are given.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "pc/program_info.h"
#include "tools/config_options.h"

#ifndef QVX_DATA_FROM_BIN
#error "the build defines QVX_DATA_FROM_BIN"
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* program = "quizdoor-dir";
constexpr const char* usageText =
    "usage: quizdoor-dir DIR [--data DATA] [--system PATH] [--bbs NAME] [--sysop NAME]\n"
    "                    [--bulletin PATH] [--graphic-bulletin PATH] [--rounds N] [--top N]\n"
    "  makes the door directory DIR from the data in DATA (by default the installed one)\n";

// The files a door directory holds besides the banks, by their names.
constexpr const char* instructions = "qvx.ins";
constexpr const char* categoryScreen = "category.ans";
constexpr const char* playLog = "qvx.usr";
constexpr const char* scoreFile = "qvx.scr";
constexpr const char* configFile = "qvx.cfg";
constexpr const char* bankExtension = ".dat";

// A configuration that plays as shipped: the DOOR.SYS of the door's directory.
constexpr const char* defaultDropFile = "DOOR.SYS";
constexpr int16_t defaultRounds = 3;
constexpr int16_t defaultTopScores = 10;

struct Request {
  fs::path dir;
  std::optional<fs::path> data;
  setup::QuizConfig config;
  bool configGiven = false;
};

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program, what.c_str());
  return 1;
}

setup::QuizConfig defaultConfig() {
  setup::QuizConfig c;
  tools::setConfigOption(c, "--system", defaultDropFile, program);
  c.roundsPerDay = defaultRounds;
  c.topScoreCount = defaultTopScores;
  return c;
}

std::optional<Request> parse(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) return std::nullopt;
  Request r{argv[1], std::nullopt, defaultConfig()};
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--data") {
      r.data = argv[i + 1];
    } else if (tools::setConfigOption(r.config, option, argv[i + 1], program)) {
      r.configGiven = true;
    } else {
      return std::nullopt;
    }
  }
  return r;
}

bool holdsData(const fs::path& dir) {
  return fs::is_regular_file(dir / instructions);
}

// The installed data beside the program's bin/, else the build tree's data/.
std::optional<fs::path> findData() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  for (const fs::path& dir : {self.parent_path() / QVX_DATA_FROM_BIN, self.parent_path() / "data"})
    if (holdsData(dir)) return dir.lexically_normal();
  return std::nullopt;
}

std::vector<fs::path> dataFiles(const fs::path& data) {
  std::vector<fs::path> files{data / instructions, data / categoryScreen};
  for (const fs::directory_entry& entry : fs::directory_iterator(data))
    if (entry.is_regular_file() && entry.path().extension() == bankExtension)
      files.push_back(entry.path());
  return files;
}

int makeDirectory(const Request& r, const fs::path& data) {
  std::error_code error;
  if (fs::exists(r.dir / scoreFile))
    return fail((r.dir / scoreFile).string() + " exists: " + r.dir.string() +
                " is a door directory in play; nothing changed");
  fs::create_directories(r.dir, error);
  if (error) return fail("cannot make " + r.dir.string() + ": " + error.message());
  for (const fs::path& file : dataFiles(data)) {
    fs::copy_file(file, r.dir / file.filename(), fs::copy_options::overwrite_existing, error);
    if (error) return fail("cannot copy " + file.string() + ": " + error.message());
  }
  // An empty play log is a valid one: the first visit of the day sets it up.
  if (!fs::exists(r.dir / playLog)) {
    FILE* log = std::fopen((r.dir / playLog).c_str(), "wb");
    if (!log || std::fclose(log) != 0) return fail("cannot make " + (r.dir / playLog).string());
  }
  const bool keepConfig = fs::exists(r.dir / configFile) && !r.configGiven;
  if (!keepConfig && !tools::writeConfigFile(r.config, (r.dir / configFile).string())) return 1;
  std::printf("%s: %s made from %s%s\n", program, r.dir.c_str(), data.c_str(),
              keepConfig ? " (its qvx.cfg kept)" : "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = pc::answerInfoOption(argc, argv, program, usageText)) return *status;
  std::optional<Request> request = parse(argc, argv);
  if (!request) return usage();
  std::optional<fs::path> data = request->data ? request->data : findData();
  if (!data || !holdsData(*data))
    return fail("no door data (" + std::string(instructions) + ") in " +
                (data ? data->string() : std::string("../share/quizdoor beside the program")) +
                "; name it with --data");
  return makeDirectory(*request, *data);
}
