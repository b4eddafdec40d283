/*
 * Computes twip sizes of the grid's picture column and rows.
 */
#include "productlist/gridgeometry.h"

#include <cmath>

namespace velmora {

int pictureRowHeight(int columnWidth, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return 0;
    // Multiplies in long long to avoid int overflow: 1500 * 800 / 1000 = 1200.
    return int(static_cast<long long>(columnWidth) * pictureHeight / pictureWidth);
}

int rescaledRowHeight(int rowHeight, int newWidth, int oldWidth) {
    // An old width of 0 leaves the height unchanged.
    if (oldWidth <= 0) return rowHeight;
    return int(std::lround(double(rowHeight) * newWidth / oldWidth));
}

int zoomTwips(int twips, bool zoomIn) {
    return int(std::lround(zoomIn ? twips * 1.2 : twips / 1.2));
}

} // namespace velmora
