#pragma once

#include <QPoint>
#include <QRect>

// Where the assistant window of 360 x 400 goes.
namespace HelperPlacement {
constexpr int kWidth = 360;
constexpr int kHeight = 400;
// Centred on a screen's full geometry (halves rounded toward zero).
QPoint centredOn(const QRect& screen);
// The top-right corner of an available area, 10 pixels in from the right and top edges.
QPoint topRightOf(const QRect& available);
} // namespace HelperPlacement
