// The relay settings page: opening the relay in the browser, the access key reset instructions,
// the QR code of the relay address, a new relay id from the program site, and the show switches
// of the two password fields.
#include "datasource/php_exchange.h"
#include "platform/shell.h"
#include "runtime/message_log.h"
#include "server/form_kovra.h"
#include "server/picture_fit.h"

namespace kovra {

AStr QrCodeServiceAddress = kDefaultQrCodeService;
AStr RelaySupportAddress = u"support@example.org";

namespace {

AStr SiteWithoutSlash() {
  AStr site = ServerSiteAddress();
  while (!site.empty() && site.back() == u'/') site.pop_back();
  return site;
}

}  // namespace

void TFormKovra::ButtonGoSiteClick() {
  const AStr address = Get<Edit>(u"EditPhpAddress").Text();
  if (CheckConnectionAddress(address) == 0) return;
  Shell::Open(address);
}

void TFormKovra::ButtonGetPhpPwdClick() {
  if (CheckConnectionAddress(Get<Edit>(u"EditPhpAddress").Text()) == 0) return;
  Get<Label>(u"LabelGetPwd").SetCaption(
      u"Send an email to " + RelaySupportAddress + u" with the text 'I ask you to reset the access key'," +
      u"\r\nin the subject of the letter, specify the connection address, you do not need to send the key itself!" +
      u"\r\nafter the reply letter, you can set a new access key.");
}

void TFormKovra::ButtonQRCodeClick() {
  const AStr address = Get<Edit>(u"EditPhpAddress").Text();
  if (CheckConnectionAddress(address) == 0 || !base_) return;
  const AStr request = QrCodeServiceAddress + u"?cht=qr&chs=200x200&chl=" + address;
  Image& image = Get<Image>(u"ImageQRCode");
  if (base_->PhpExchange->DownloadFile(request, QrPictureFile()) <= 0) {
    LogMessage(u"There is no access to the address - " + request);
    return;
  }
  image.SetVisible(true);
  image.SetHint(request);
  ShowQrCode(image, image.Width(), image.Height(), QrPictureFile());
}

int TFormKovra::ShowQrCode(Image& image, int width, int height, AStrView file) {
  if (width <= 0 || height <= 0) return 0;
  if (PictureKindOfFile(file) == PictureKind::None) return 0;
  // The view loads the picture and draws it fitted into the box (FitPicture); a picture that
  // cannot be loaded draws nothing.
  image.SetPicture(file, width, height);
  return 0;
}

void TFormKovra::ButtonNewIDClick() { Shell::Open(SiteWithoutSlash() + u"/main.php?page=NewID"); }

void TFormKovra::EditPhpAddressChange() { Get<Image>(u"ImageQRCode").SetVisible(false); }

void TFormKovra::CBShowPhpPwdClick() {
  Get<Edit>(u"EditPhpPassword").SetMasked(!Get<CheckBox>(u"CBShowPhpPwd").Checked());
}

void TFormKovra::CBShow1CPwdClick() {
  Get<Edit>(u"Edit1CPassword").SetMasked(!Get<CheckBox>(u"CBShow1CPwd").Checked());
}

}  // namespace kovra
