#pragma once

#include <QString>

#include <array>

namespace velmora {

// Products shown on one page of the grid.
inline constexpr int productsPerPage = 30;

// Pages needed for a number of products (0 for none).
int pageCount(int productCount);

// What the function bar knows about the pages.
struct PageState {
    int current = 0;
    int count = 0;
    int products = 0;
};

// "页数:<current>/<count> 产品数:<products>".
QString pageLabel(const PageState& state);

// Indexes of the function bar's page buttons.
enum PageButton { FirstPage = 5, PreviousPage = 6, NextPage = 7, LastPage = 8 };

// The page a page button leads to, or 0 when the button does nothing there.
int pageAfterButton(int buttonIndex, const PageState& state);

// One button of the function bar: its index, caption and left edge in twips.
struct FunctionButton {
    int index;
    const char16_t* caption;
    int left;
};

// The function bar's twelve buttons in their order from the left.
extern const std::array<FunctionButton, 12> functionButtons;

// Left edge of the page label, in twips.
inline constexpr int pageLabelLeft = 11640;

} // namespace velmora
