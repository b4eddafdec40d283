#pragma once

namespace velmora {

// Sizes of the grid's picture column and rows, all in twips.

// Height of a row whose picture is shown stretched into a column of the given
// width, keeping the picture's proportions (rounded down); 0 for a picture
// without size.
int pictureRowHeight(int columnWidth, int pictureWidth, int pictureHeight);

// A row height after the picture column went from oldWidth to newWidth.
int rescaledRowHeight(int rowHeight, int newWidth, int oldWidth);

// One zoom step: 1.2 times larger or smaller, in whole twips.
int zoomTwips(int twips, bool zoomIn);

} // namespace velmora
