/*
 * Converts twips to pixels and back at the primary screen's logical vertical resolution, falling
 * back to 96 dots per inch when there is no screen or it reports zero.
 */
#include "common/gui/twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace velmora {

namespace {

constexpr double twipsPerInch = 1440.0;

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 0.0;
    return dpi > 0.0 ? dpi : 96.0;
}

} // namespace

int twipsToPixels(double twips) {
    return int(std::lround(twips * logicalDpi() / twipsPerInch));
}

double pixelsToTwips(int pixels) {
    return pixels * twipsPerInch / logicalDpi();
}

} // namespace velmora
