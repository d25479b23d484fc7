// The dialogs of a program on the display are real dialogs: a key pressed on the display answers
// a message box with the button it chooses, one of the buttons the caller offered; Esc cancels
// every other dialog of the two windows and Enter takes its default button.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

#include "client/form_client_props.h"
#include "platform/window.h"
#include "screen_capture.h"
#include "server/form_management.h"
#include "support/temp_folder.h"
#include "views/wx_desktop.h"

namespace kovra::testing {
namespace {

TEST(WxDesktopTest, AMessageBoxIsAnsweredByTheKeyPressedOnItWithOneOfItsOwnButtons) {
  const struct {
    MessageButtons buttons;
    int defaultButton;
    int key;
    DialogResult expected;
  } cases[] = {
      {MessageButtons::YesNoCancel, 1, WXK_RETURN, DialogResult::No},
      {MessageButtons::RetryCancel, 0, WXK_RETURN, DialogResult::Retry},
      {MessageButtons::AbortRetryIgnore, 2, WXK_RETURN, DialogResult::Ignore},
      {MessageButtons::OkCancel, 0, WXK_ESCAPE, DialogResult::Cancel},
  };
  WxDesktop desktop;
  wxUIActionSimulator keyboard;
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(ResultName(c.expected)));
    // The key once the box holds the keyboard; a box the key never reached is closed, so the test
    // fails instead of waiting for ever.
    WhenModal press([&] { keyboard.Char(c.key); });
    const DialogResult answer =
        desktop.MessageBox(u"Go on?", u"Kovra", c.buttons, MessageIcon::Question, c.defaultButton);
    EXPECT_TRUE(press.Acted() && !press.Rescued()) << "the key did not reach the box";
    EXPECT_EQ(AStrToUtf8(ResultName(answer)), AStrToUtf8(ResultName(c.expected)));
    Pump(100);
  }
}

// Each dialog the windows open through the desktop, run until the keys pressed on it end it; what
// it answered.
TEST(WxDesktopTest, EscCancelsEveryDialogAndEnterTakesItsDefaultButton) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);
  folder.Write("keys/shop.cry", "key bytes");
  WxDesktop desktop;
  SetCurrentDesktop(&desktop);
  const auto prompt = [&] {
    AStr value = u"typed";
    return desktop.InputQuery(u"Directory", u"Enter a new directory:", value) ? "OK " + AStrToUtf8(value) : "cancelled";
  };
  const auto properties = [&] {
    // A base's fields that pass the check, as the client window fills the dialog.
    TFormClientProps dialog;
    dialog.LECaption.SetText(u"Shop");
    dialog.LEAddress.SetText(u"q=Menu");
    dialog.LELogin.SetText(u"Guest");
    dialog.PanelBasesSet.SetVisible(true);
    return AStrToUtf8(ResultName(dialog.ShowModal()));
  };
  const auto debug = [&] {
    // The server window's debug window: Enter refreshes its tree, which it then shows.
    Window owner(u"FormKovra");
    TFormManagement window(owner);
    const DialogResult result = window.ShowModal();
    return AStrToUtf8(ResultName(result)) + (window.TreeViewTabs.AllNodes().empty() ? "" : ", refreshed");
  };
  const auto keyFile = [&] {
    FileDialogOptions options;
    options.title = u"Key file";
    options.folder = folder.Path("keys");
    options.fileName = u"shop.cry";
    const AStr chosen = desktop.OpenFile(options);
    return chosen.empty() ? std::string("nothing") : chosen == folder.Path("keys/shop.cry") ? "the file" : AStrToUtf8(chosen);
  };
  const auto directory = [&] {
    return desktop.SelectFolder(u"Select directory", folder.Path("keys")).empty() ? "nothing" : "a folder";
  };
  // The chooser has read its folder and chosen the key file in it (it reads the folder while it
  // shows, and Enter before that would choose nothing).
  const auto keyFileChosen = [&] {
    bool chosen = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item != nullptr; item = item->next) {
      if (!GTK_IS_FILE_CHOOSER(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) continue;
      gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(item->data));
      chosen = chosen || (name != nullptr && folder.Native("keys/shop.cry") == name);
      g_free(name);
    }
    g_list_free(windows);
    return chosen;
  };
  const struct {
    const char* dialog;
    std::vector<int> keys;
    std::function<std::string()> run;
    const char* answer;
    std::function<bool()> ready;  // what the dialog shows before the keys come; null: itself
  } rows[] = {
      {"the prompt", {WXK_RETURN}, prompt, "OK typed", nullptr},
      {"the prompt", {WXK_ESCAPE}, prompt, "cancelled", nullptr},
      {"the base properties", {WXK_RETURN}, properties, "OK", nullptr},
      {"the base properties", {WXK_ESCAPE}, properties, "Cancel", nullptr},
      {"the debug window", {WXK_RETURN, WXK_ESCAPE}, debug, "Cancel, refreshed", nullptr},
      {"the key file chooser", {WXK_RETURN}, keyFile, "the file", keyFileChosen},
      {"the key file chooser", {WXK_ESCAPE}, keyFile, "nothing", nullptr},
      {"the folder chooser", {WXK_ESCAPE}, directory, "nothing", nullptr},
  };
  wxUIActionSimulator keyboard;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.dialog) + (row.keys.front() == WXK_ESCAPE ? ", Esc" : ", Enter"));
    WhenModal press([&] {
      if (row.ready) PumpUntil(row.ready);
      // The keys one after another, in the order the dialog takes them.
      for (const int key : row.keys) keyboard.Char(key);
    });
    const std::string answer = row.run();
    EXPECT_TRUE(press.Acted()) << "the dialog never took the keys";
    EXPECT_FALSE(press.Rescued()) << "the keys did not end the dialog";
    EXPECT_EQ(answer, row.answer);
    Pump(100);
  }
  SetCurrentDesktop(nullptr);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace kovra::testing
