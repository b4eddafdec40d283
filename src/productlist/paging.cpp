/*
 * Holds the function bar's button table and the page arithmetic: page counts, the label text and
 * the page each page button leads to.
 */
#include "productlist/paging.h"

using namespace Qt::StringLiterals;

namespace velmora {

// Each button starts 960 twips right of the one before; indexes 5 to 8 are the page buttons of
// PageButton.
const std::array<FunctionButton, 12> functionButtons = {{
    {9, u"新增产品", 0},
    {10, u"删除产品", 960},
    {0, u"选择全部", 1920},
    {2, u"取消选择", 2880},
    {11, u"导出产品", 3840},
    {12, u"导入产品", 4800},
    {4, u"放大图片", 5760},
    {3, u"缩小图片", 6720},
    {FirstPage, u"首页", 7680},
    {PreviousPage, u"上一页", 8640},
    {NextPage, u"下一页", 9600},
    {LastPage, u"末页", 10560},
}};

int pageCount(int productCount) {
    if (productCount <= 0) return 0;
    // Rounds up: 30 products give 1 page, 31 give 2.
    return (productCount + productsPerPage - 1) / productsPerPage;
}

QString pageLabel(const PageState& state) {
    return u"页数:"_s + QString::number(state.current) + u'/' + QString::number(state.count) + u" 产品数:"_s +
           QString::number(state.products);
}

int pageAfterButton(int buttonIndex, const PageState& state) {
    const int c = state.current;
    const int n = state.count;
    switch (buttonIndex) {
    case FirstPage:
        // On page 1, or with no page at all, First and Previous lead nowhere.
        return c < 2 ? 0 : 1;
    case PreviousPage:
        return c < 2 ? 0 : c - 1;
    case NextPage:
        // Next and Last need a current page from 1 to count - 1: on page 2 of 3 both lead to 3, on
        // page 3 of 3 both give 0.
        return (c <= 0 || c >= n) ? 0 : c + 1;
    case LastPage:
        return (c <= 0 || c >= n) ? 0 : n;
    default:
        return 0;
    }
}

} // namespace velmora
