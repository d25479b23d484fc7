// The message boxes of a program on the display are real dialogs: a key pressed on the display
// answers them with the button it chooses, one of the buttons the caller offered.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "screen_capture.h"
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
    wxTimer press;
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      // The pointer into the box's corner and a click there, so the keys go to it.
      GList* windows = gtk_window_list_toplevels();
      for (GList* item = windows; item != nullptr; item = item->next) {
        GtkWidget* widget = GTK_WIDGET(item->data);
        if (!GTK_IS_MESSAGE_DIALOG(widget) || gtk_widget_get_window(widget) == nullptr) continue;
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
        keyboard.MouseMove(x + 6, y + 6);
        Pump(100);
        keyboard.MouseClick();
        Pump(100);
      }
      g_list_free(windows);
      keyboard.Char(c.key);
    });
    press.StartOnce(700);
    // A box the key never reached is closed, so the test fails instead of waiting for ever.
    bool closedByTest = false;
    wxTimer rescue;
    rescue.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      GList* windows = gtk_window_list_toplevels();
      for (GList* item = windows; item != nullptr; item = item->next) {
        if (GTK_IS_MESSAGE_DIALOG(item->data)) {
          closedByTest = true;
          gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_DELETE_EVENT);
        }
      }
      g_list_free(windows);
    });
    rescue.StartOnce(8000);
    const DialogResult answer =
        desktop.MessageBox(u"Go on?", u"Kovra", c.buttons, MessageIcon::Question, c.defaultButton);
    rescue.Stop();
    EXPECT_FALSE(closedByTest) << "the key did not reach the box";
    EXPECT_EQ(AStrToUtf8(ResultName(answer)), AStrToUtf8(ResultName(c.expected)));
    Pump(100);
  }
}

}  // namespace
}  // namespace kovra::testing
