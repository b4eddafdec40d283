#pragma once

namespace velmora {

// Geometry is kept in twips (1440 per logical inch) and turned into pixels
// only here, at the logical resolution of the primary screen.
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);

} // namespace velmora
