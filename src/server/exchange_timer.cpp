// The exchange timer of the server window: one tick runs the shared-folder and relay passes,
// counts idle ticks, clears old relay sessions about once an hour, drops to the standby interval
// after five idle minutes, and in standby reads the command file and runs the night check of
// external modules.
#include <algorithm>

#include "runtime/builtins_dates.h"
#include "runtime/builtins_strings.h"
#include "runtime/date_text.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/settings_text.h"
#include "runtime/text_helpers.h"
#include "server/form_kovra.h"
#include "server/server_settings_file.h"

namespace kovra {

namespace {

// Milliseconds without work before the timer goes to standby.
constexpr uint32_t kIdleBeforeStandbyMs = 300000;
// Seconds between two clearings of old relay sessions.
constexpr int32_t kClearingSeconds = 3600;
// The exchange interval taken when its field holds no number.
constexpr int32_t kIntervalWithoutNumber = 1500;

AStr NowText() { return FormatMomentAs(CurrentMoment(), kFormYMDHMS); }

}  // namespace

void TFormKovra::TimerTimer() {
  if (Get<CheckBox>(u"CBOnlyLocal").Checked()) return;
  if (!base_) return;
  Timer& timer = Get<Timer>(u"Timer");
  timer.SetEnabled(false);
  TDataBaseServer& base = *base_;
  StatusBar& status = Get<StatusBar>(u"StatusBar");

  int work = 0;
  if (base.SharedFolder.size() > 3) work += SharedFolderPass();
  if (base_ && Get<CheckBox>(u"CBConnectPhp").Checked() && base.PhpExchange->Status != 0) work += RelayPass();
  // A question may have stopped the exchange (a lost 1C link): nothing more to do then.
  if (!base_ || !Get<CheckBox>(u"CBConnect").Checked()) return;

  if (work != 0) {
    base.IdleTicks = 0;
    LastActivity = CurrentMoment();
    status.SetPanelText(5, NowText() + u" (Last activity)");
  } else {
    ++base.IdleTicks;
  }

  const int64_t interval = timer.Interval();
  SecondsCounter += static_cast<int32_t>(interval / 1000);
  if (SecondsCounter > kClearingSeconds || SecondsCounter == 1) {
    if (base.PhpExchange->Status != 0) ClearOldConnections(0);
    SecondsCounter = 1;
  }

  if (work == 0 && interval > 0 &&
      static_cast<uint32_t>(base.IdleTicks) > kIdleBeforeStandbyMs / static_cast<uint32_t>(interval)) {
    timer.SetInterval(StandbyInterval);
    UpdateTrayIcon(u"ImageTrayWait");
    status.SetPanelText(0, u"standby mode (" + IntToAStr(StandbyInterval) + u" ms.)");
    if (Get<CheckBox>(u"CBAutoUpdateModules").Checked()) NightUpdate(NowText());
  } else {
    // Work came, or the timer was left at the standby interval: back to the exchange interval.
    LeaveStandby();
  }

  if (base_ && work == 0 && timer.Interval() == StandbyInterval) CheckCommandFile();
  // The command file may have ended the program, and the night update restarts the exchange:
  // the timer runs on only while the exchange does.
  if (base_ && Get<CheckBox>(u"CBConnect").Checked()) timer.SetEnabled(true);
}

void TFormKovra::LeaveStandby() {
  Timer& timer = Get<Timer>(u"Timer");
  if (timer.Interval() != StandbyInterval) return;
  // The field may hold a number still being typed: it is bounded as its check bounds it.
  timer.SetInterval(IntervalOfField(u"EditTimerInterval", kIntervalWithoutNumber, kLeastExchangeInterval));
  UpdateTrayIcon(u"ImageTrayOn");
}

void TFormKovra::NightUpdate(AStrView now) {
  const AStr hour(now.substr(std::min<size_t>(11, now.size()), 2));
  if (hour != u"03") {
    NightUpdateDone = 0;
    return;
  }
  if (NightUpdateDone == 1) return;
  LogMessage(u"Checking for new versions of external modules...");
  // The night's check runs without a sender: a successful one does not reveal the hidden list.
  nightCheck_ = true;
  Get<Button>(u"ButtonUpdateCheck").Click();
  nightCheck_ = false;
  const ListView& files = Get<ListView>(u"ListViewUpdateFiles");
  bool anyChecked = false;
  for (int i = 0; i < files.RowCount() && !anyChecked; ++i) anyChecked = files.Row(i).checked;
  if (anyChecked) {
    CheckBox& connect = Get<CheckBox>(u"CBConnect");
    connect.SetChecked(false);
    LogMessage(u"Automatic updating of external modules...");
    // The download button may still be hidden (no check was clicked yet); it runs all the same.
    Button& download = Get<Button>(u"ButtonUpdateEpfs");
    const bool shown = download.Visible();
    download.SetVisible(true);
    download.Click();
    download.SetVisible(shown);
    connect.SetChecked(true);
  } else {
    LogMessage(u"No new versions of external modules.");
  }
  NightUpdateDone = 1;
}

void TFormKovra::CheckCommandFile() {
  const AStr path = ReplaceAll(SettingsPath, u".ini", u"-Commands.ini");
  if (!FileExists(path)) return;
  if (!LoadStringsFromFile(WorkList, path)) WorkList.lines.clear();
  std::vector<AStr> section;
  DeleteIniSection(WorkList.lines, section, u"RunNow");
  WorkList.lines.clear();
  // The command is taken once, whatever the file holds.
  DeleteFileIfExists(path);
  if (!section.empty() && StrStartsWith(section.front(), u"Close()")) RequestExit();
}

}  // namespace kovra
