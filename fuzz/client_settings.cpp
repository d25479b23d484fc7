// Fuzz target: the reader of the client settings file ("<program>-Client.ini"). The bytes are the
// whole file; a client window made over it reads it (the "[Setting]" keys and the "[Bases]"
// lines), writes it again (SaveSettings) and reads what it wrote. The two readings agree on every
// key and on every base; every base the window lists has an address or a name.
//
// The program folder, the settings folder and the protection key of base passwords live in the
// process's temporary folder; each run makes its window and frees it.
#include <cstdlib>
#include <string>
#include <vector>

#include "client/form_client.h"
#include "platform/event_loop.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "support/fuzz_support.h"

using namespace kovra;

namespace {

struct Folders {
  AStr programFile;
  std::string settingsFile;
};

const Folders& KeptFolders() {
  return fuzz::KeptState([] {
    const AStr temp = fuzz::KeptTempFolder();
    // Base passwords are protected under a key of the user: the key goes into the temporary folder.
    setenv("XDG_CONFIG_HOME", PathToNative(JoinPath(temp, u"config")).c_str(), 1);
    EnsureDirectory(JoinPath(temp, u"bin/css"));  // the window finds its style sheets there
    auto* folders = new Folders;
    folders->programFile = JoinPath(temp, u"bin/kovra");
    folders->settingsFile = PathToNative(folders->programFile + u"-Client.ini");
    return folders;
  });
}

// What one reading of the file leaves in the window.
struct Reading {
  std::vector<AStr> keys;
  std::vector<AStr> bases;
};

Reading ReadingOf(const TFormClient& window) {
  Reading reading;
  const WindowBounds& b = window.Bounds;
  reading.keys = {
      IntToAStr(b.left) + u"," + IntToAStr(b.top) + u"," + IntToAStr(b.width) + u"," + IntToAStr(b.height) + u"," +
          (b.maximized ? u"max" : u"normal"),
      u"PageControlBottom.Height=" + IntToAStr(window.PageControlBottom.Height()),
      u"PanelBases.Width=" + IntToAStr(window.PanelBases.Width()),
      u"TreeViewTabs.Width=" + IntToAStr(window.TreeViewTabs.Width()),
      u"EditIntervalWait=" + window.EditIntervalWait.Text(),
      u"WaitInterval=" + IntToAStr(window.WaitInterval),
      u"EditZoomFactor=" + window.EditZoomFactor.Text(),
      AStr(u"CBClearDataOnClose=") + (window.CBClearDataOnClose.Checked() ? u"1" : u"0"),
      u"NameBases=" + window.BasesCaption,
      u"NameSelectBase=" + window.SelectedBaseName,
  };
  for (TreeNode* node : window.TreeViewFavs.AllNodes()) {
    const TDataBaseClient* base = TFormClient::BaseOf(node);
    if (base == nullptr) continue;
    fuzz::Check(!base->Address.empty() || !node->Caption().empty(), "a listed base has an address or a name");
    reading.bases.push_back(node->Caption() + u"|" + base->Address + u"|" + base->Login + u"|" + base->Password + u"|" +
                            IntToAStr(base->Scrambled) + u"|" + base->KeyFilePath + u"|" + base->Name);
  }
  return reading;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  const Folders& folders = KeptFolders();
  fuzz::Check(fuzz::WriteWholeFile(folders.settingsFile, fuzz::Bytes(data, size)), "the settings file is written");
  {
    ManualClock clock;
    PollLoop loop(clock);
    ClientWindowOptions options;
    options.programFile = folders.programFile;
    TFormClient window(loop, std::move(options));
    const Reading first = ReadingOf(window);
    window.SaveSettings();
    window.LoadSettings();
    const Reading second = ReadingOf(window);
    for (size_t i = 0; i < first.keys.size(); ++i) {
      fuzz::Check(second.keys[i] == first.keys[i], "a key reads back the same", first.keys[i]);
    }
    fuzz::Check(second.bases.size() == first.bases.size(), "the bases read back, all of them");
    for (size_t i = 0; i < first.bases.size(); ++i) {
      fuzz::Check(second.bases[i] == first.bases[i], "a base reads back the same", first.bases[i]);
    }
  }
  fuzz::EndRun();
  return 0;
}
