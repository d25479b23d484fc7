// The picture kind of a file name and the fitting of a picture into a box.
#include "server/picture_fit.h"

#include "runtime/paths.h"
#include "runtime/text_helpers.h"

namespace kovra {

// Recognises a picture by the last extension of its file name and computes its drawn size from the
// box's shape, without opening the file.
PictureKind PictureKindOfFile(AStrView file) {
  const AStr name = FileNameOfPath(file);
  const size_t dot = name.rfind(u'.');
  if (dot == AStr::npos) return PictureKind::None;
  AStr extension = name.substr(dot);
  for (char16_t& unit : extension) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  }
  if (extension == u".jpeg") extension = u".jpg";
  if (extension == u".jpg" || extension == u".jpe") return PictureKind::Jpeg;
  if (extension == u".png" || extension == u".pne") return PictureKind::Png;
  return PictureKind::None;
}

PictureSize FitPicture(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight) {
  PictureSize size{boxWidth, boxHeight};
  if (pictureWidth == 0 || pictureHeight == 0) return size;
  if (boxHeight < boxWidth) {
    // The product is formed in 64 bits so large sides do not overflow, and the division drops the
    // fraction: a 300 by 200 box with a 400 by 300 picture gives 200 * 400 / 300 = 266.
    size.width = static_cast<int>(static_cast<int64_t>(boxHeight) * pictureWidth / pictureHeight);
  } else {
    size.height = static_cast<int>(static_cast<int64_t>(boxWidth) * pictureHeight / pictureWidth);
  }
  return size;
}

}  // namespace kovra
