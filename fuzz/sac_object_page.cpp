// Fuzz target: questions a web user sends to the object page of the search-and-check module and
// its module views: the rest of the object path after "SAC.VS1." and any further question
// parameters (page, view, action, posted values, tab). They go in as question lines of the
// administrator into the served base (see support/served_base.h), whose variant VS1 reads the
// project's fixture dump; the analyser is read once, before the first run.
//
// Input: NUL-separated fields; the first is the path after "SAC.VS1.", then (name, value) pairs.
// Actions that read objects or the configuration again ("CheckModule" and the rereads) are left
// out: they rebuild the analyser's kept rows, whose word texts the leak check cannot follow.
//
// Checked: the processing gives a result or raises the runtime's own Exception; plain answer
// lines come in pairs and hold no line break; the dump's files are byte for byte as before.
#include <filesystem>
#include <string>
#include <typeinfo>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "checks/analyser_run.h"
#include "runtime/exception.h"
#include "support/folder_checksum.h"
#include "support/fuzz_support.h"
#include "support/served_base.h"
#include "web/web_context.h"

using namespace kovra;
namespace fs = std::filesystem;

namespace {

// The fixture dump of the tests, beside this source file. A relative source path is relative to
// the build folder, where the target's program lies.
std::string DumpFolder() {
  fs::path source = __FILE__;
  if (source.is_relative()) source = fs::read_symlink("/proc/self/exe").parent_path() / source;
  return (source.parent_path().parent_path() / "tests" / "fixtures" / "dump").lexically_normal().string();
}

uint64_t DumpChecksum() { return testing::FolderChecksum(DumpFolder()); }

struct ObjectPageState {
  fuzz::ServedBaseState* served = nullptr;
  uint64_t dumpChecksum = 0;
};

// The served base with the variant VS1 among the settings files every run starts from, and its
// analyser read from the dump.
ObjectPageState& KeptObjectPageState() {
  return fuzz::KeptState([] {
    auto* state = new ObjectPageState;
    state->served = &fuzz::KeptServedBase();
    const std::string settings = AStrToUtf8(fuzz::KeptTempFolder());
    const std::string text = "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" + DumpFolder() +
                             "\r\nReadFormModules=\r\nReadTemplates=\r\nCheckConfigurationModules=\r\n"
                             "CheckUnusedVariables=\r\nCheckFunctionParameters=\r\nCheckUnusedFunctions=\r\n";
    for (const char* folder : {"/settings.kept/SearchAndCheck", "/settings/SearchAndCheck"}) {
      fs::create_directories(settings + folder);
      fuzz::Check(fuzz::WriteWholeFile(settings + folder + "/VS1.ini", text), "the variant's settings are written");
    }
    ClassRMT* analyser = state->served->registry.GetVariantAnalyser(
        u"VS1", Utf8ToAStr(settings + "/settings/SearchAndCheck/VS1.ini"));
    fuzz::Check(analyser != nullptr, "the variant has an analyser");
    analyser->LoadParametersFile(false);
    InitAnalyser(*analyser, false);
    RunAnalyser(*analyser, false);
    fuzz::Check(analyser->TableConfiguration != nullptr && analyser->TableConfiguration->RowCount() > 0,
                "the dump is read");
    state->dumpChecksum = DumpChecksum();
    return state;
  });
}

bool RereadsObjects(AStrView action) {
  return action.find(u"CheckModule") != AStrView::npos || action.find(u"Reread") != AStrView::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ObjectPageState& state = KeptObjectPageState();
  TDataBaseServer& base = state.served->base;
  // The fields in order: NulPairs takes them two by two.
  std::vector<AStr> fields;
  for (auto& [name, value] : fuzz::NulPairs(fuzz::Bytes(data, size))) {
    fields.push_back(std::move(name));
    fields.push_back(std::move(value));
  }
  StringList question{u"login", u"SiteAdministrator", u"pwd", u"admin"};
  question.push_back(u"q");
  question.push_back(u"SAC.VS1." + (fields.empty() ? AStr() : fields.front()));
  for (size_t i = 1; i + 1 < fields.size(); i += 2) {
    const AStr& name = fields[i];
    if (name == u"q" || name == u"login" || name == u"pwd") continue;
    if (name == u"action" && RereadsObjects(fields[i + 1])) continue;
    question.push_back(name);
    question.push_back(fields[i + 1]);
  }

  fuzz::OpenServedContext(*state.served);
  StringList answer{u"stale"};
  try {
    base.ProcessQuestion(question, answer, u"1234567");
    if (!answer.empty() && answer[0] != u"cryptcrc") {
      fuzz::Check(answer.size() % 2 == 0, "plain answer lines come in pairs");
    }
    for (const AStr& line : answer) {
      fuzz::Check(line.find_first_of(u"\r\n") == AStr::npos, "no answer line holds a line break", line);
    }
  } catch (const Exception&) {
    // Lines the processing cannot read.
  } catch (const std::exception& error) {
    fuzz::Fail("the question processing raises only the runtime's Exception", Utf8ToAStr(typeid(error).name()));
  }
  fuzz::CloseServedContext(*state.served);
  fuzz::Check(DumpChecksum() == state.dumpChecksum, "the dump is as it was read");
  fuzz::EndRun();
  return 0;
}
