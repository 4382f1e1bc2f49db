/*
 * Computes the window's top-left corner; on a 1920 x 1080 screen at 0,0 centring gives 780,340.
 */
#include "assistant/app/HelperPlacement.h"

namespace HelperPlacement {

QPoint centredOn(const QRect& screen)
{
    return {screen.left() + screen.width() / 2 - kWidth / 2, screen.top() + screen.height() / 2 - kHeight / 2};
}

QPoint topRightOf(const QRect& available) { return {available.right() - (kWidth + 9), available.top() + 10}; }

} // namespace HelperPlacement
