#pragma once

#include <QString>

namespace velmora::messages {

// The texts the collection run and its plug-ins show.
inline const QString enterAddresses = QStringLiteral("请输入网址");
inline const QString noProductFound =
    QStringLiteral("没有发现产品，请重新输入单个产品地址或者店铺内的产品列表。");
inline const QString collectDone = QStringLiteral("产品采集完成");
// A run the person stopped: %1 is the number of product pages left.
inline const QString collectStopped = QStringLiteral("产品采集已停止，%1个产品未采集");
inline const QString collectStoppedBeforeProducts = QStringLiteral("产品采集已停止，没有采集产品。");
// The mark of a collected product whose category was found by its title.
inline const QString categoryFromTitle = QStringLiteral("类目按标题匹配，请核对");
inline const QString badAddress = QStringLiteral("含有不正确的网址，请输入单个产品页网址，或者店铺里的列表页"
                                                 "网址(搜索结果,产品组,所有产品等页面)，一行一条。");
inline const QString testAccountRefusal =
    QStringLiteral("当前账户是测试账户，不能搬家，请先在账户管理中设置您的账户");
// Reasons of an address that gave no product, beside the network's own.
inline const QString nothingFoundReason = QStringLiteral("没有发现产品");
inline const QString noProductOnPage = QStringLiteral("页面中没有找到产品");
inline const QString collectingAddresses = QStringLiteral("正在采集网址，请稍候…");
inline const QString collectingProducts = QStringLiteral("正在采集产品，请稍候…");
inline const QString downloadingPictures = QStringLiteral("正在下载图片，请稍候…");
inline const QString aliexpressPictureQuestion =
    QStringLiteral("是否下载描述中的图片？如果您希望直接引用其他店铺里的图片，不占用图片空间，则选\"否\"；如"
                   "果您要对图片进行处理后再上传，占用图片空间，请选\"是\"");
// Reading product pages in the embedded browser.
inline const QString noCollectionBrowser =
    QStringLiteral("此版本没有内置浏览器，不能用浏览器方式采集，请在Velmora窗口中采集或改用网页方式");
inline const QString wallNotPassed = QStringLiteral("验证页面拦截：验证未完成，已跳过此地址");
inline const QString wallInCommandLine =
    QStringLiteral("验证页面拦截：此页面要求先通过验证（滑块或验证码），命令行无法显示验证窗口，请在采集窗口中采集此地址");
// %1: seconds
inline const QString dataWaitOver = QStringLiteral("等待页面数据超时（%1秒）");
// %1: how many addresses
inline const QString walledAddresses = QStringLiteral("有%1个地址被验证页面拦截");
// A served page that is a wall in place of the product.
inline const QString wallOnServedPage = QStringLiteral(
    "验证页面拦截：网站要求先通过验证，请勾选\u201c用内置浏览器打开产品页\u201d（命令行加 --browser）后再采集此地址");
// A list or store page that answered without a product link.
inline const QString noProductLinks = QStringLiteral("页面中没有找到产品链接");
// %1: the line's number in the box
inline const QString badLine =
    QStringLiteral("第%1行不是正确的网址，已跳过（请输入单个产品页网址，或者店铺里的列表页网址）");
// Side requests of a product page that failed; the product is saved without them.
inline const QString descriptionFailed = QStringLiteral("描述读取失败");
inline const QString freightFailed = QStringLiteral("运费读取失败");
// %1: how many pictures
inline const QString picturesFailed = QStringLiteral("图片读取失败：%1张");
// A product read from its page that could not be written; %1: why.
inline const QString cannotSave = QStringLiteral("无法保存：%1");
inline const QString diskFull = QStringLiteral("磁盘空间不足");
// A second address of a source item the run saved already.
inline const QString heldAlready = QStringLiteral("账户中已有此货源的产品，已跳过");

} // namespace velmora::messages
