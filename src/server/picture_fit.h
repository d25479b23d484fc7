// Fitting a picture into a box keeping its proportions, and the picture kind a file's extension
// names. The window model decides; the view loads and scales the picture.
#pragma once
#include "runtime/astr.h"

namespace kovra {

enum class PictureKind { None, Jpeg, Png };

// The kind by the file's extension in lower case ("jpeg" read as "jpg"): ".jpg" and ".jpe" JPEG,
// ".png" and ".pne" PNG, anything else none.
PictureKind PictureKindOfFile(AStrView file);

struct PictureSize {
  int width = 0;
  int height = 0;
};
// The drawn size of a picture in a box: a box wider than tall takes the box height and the width
// in proportion; otherwise the box width and the height in proportion (integer arithmetic). A
// picture with a zero side is drawn at the box's size.
PictureSize FitPicture(int boxWidth, int boxHeight, int pictureWidth, int pictureHeight);

}  // namespace kovra
