/*
 * Builds the collect window, keeps the seller's per-site browser choice and the data wait in the
 * session settings, and turns a click on the start button into a CollectRequest. startRun hands
 * that request to runCommand, which calls collectProducts with hooks: a product finisher, a
 * picture fetcher, an embedded browser made only in browser mode, and a callback that hides or
 * shows this window. For the length of the run the session's dialog interaction is owned by this
 * window, and it is given back afterwards. refre must be called to fill the site list, and filling
 * it also sets the browser box through the site handler.
 */
#include "collect/gui/collectwindow.h"

#include "collect/collectrun.h"
#include "collect/gui/webcollectionbrowser.h"
#include "common/gui/dialoginteraction.h"
#include "common/gui/twips.h"
#include "common/interaction.h"
#include "startup/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Every label wraps its words; the wait label turns that off again so its spin box stays on the
// same row.
QLabel* label(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

// Where the session keeps the seller's choices of the collect window.
QString browserChoiceKey(const QString& site) {
    // For example, site key "ebay" gives "collect.inbrowser.ebay", so each site keeps its own
    // browser choice.
    return QStringLiteral("collect.inbrowser.") + site;
}
const QString dataWaitKey = QStringLiteral("collect.datawait");
// Used when the kept wait is missing or not above zero; toInt gives 0 for a missing or non-numeric
// text.
constexpr int defaultDataWaitSeconds = 30;

} // namespace

CollectWindow::CollectWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), website_(new QComboBox(this)),
      urls_(new QPlainTextEdit(this)), startButton_(new QPushButton(QStringLiteral("开始采集"), this)),
      inBrowser_(new QCheckBox(QStringLiteral("用内置浏览器打开产品页（页面在浏览器里生成产品数据或要求验证时使用，较慢）"), this)),
      dataWait_(new QSpinBox(this)),
      collectAgain_(new QCheckBox(QStringLiteral("重新采集账户中已有的产品（默认跳过同一货源的产品）"), this)),
      result_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("grap"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("采集产品数据"));
    // Twips are converted here, so the start size follows the screen's pixel density.
    resize(twipsToPixels(8940), twipsToPixels(6612));
    // Centres the window only when a primary screen exists; otherwise it stays at its default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    website_->setObjectName(QStringLiteral("website"));
    urls_->setObjectName(QStringLiteral("urls"));
    startButton_->setObjectName(QStringLiteral("PushButton1"));
    auto* closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("PushButton2"));

    auto* layout = new QVBoxLayout(this);
    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(label(QStringLiteral("Label1"), QStringLiteral("选择网站："), this));
    siteRow->addWidget(website_, 1);
    layout->addLayout(siteRow);
    layout->addWidget(label(
        QStringLiteral("Label2"),
        QStringLiteral(
            "在下面输入单个产品页网址，或者店铺里的列表页网址(搜索结果,产品组,所有产品等页面)，一行一条。"),
        this));
    layout->addWidget(urls_, 1);
    result_->setObjectName(QStringLiteral("result"));
    result_->setReadOnly(true);
    result_->hide();
    layout->addWidget(result_, 2);
    inBrowser_->setObjectName(QStringLiteral("inBrowser"));
    layout->addWidget(inBrowser_);
    auto* waitRow = new QHBoxLayout;
    QLabel* waitLabel = label(QStringLiteral("Label5"), QStringLiteral("浏览器等待页面数据（秒）："), this);
    waitLabel->setWordWrap(false);
    waitRow->addWidget(waitLabel);
    dataWait_->setObjectName(QStringLiteral("dataWait"));
    // A kept wait above 600 is clamped to 600 by the spin box when it is set below.
    dataWait_->setRange(1, 600);
    const int keptWait = session_.settings.value(dataWaitKey).toInt();
    dataWait_->setValue(keptWait > 0 ? keptWait : defaultDataWaitSeconds);
    waitRow->addWidget(dataWait_);
    waitRow->addStretch(1);
    layout->addLayout(waitRow);
    collectAgain_->setObjectName(QStringLiteral("collectAgain"));
    layout->addWidget(collectAgain_);
    layout->addWidget(
        label(QStringLiteral("Label4"),
              QStringLiteral("提醒：超过200k的图片在上传时会自动压缩；也可以在<批量修改>的<产品图片>中"
                             "批量压缩图片、添加水印。"),
              this));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(label(QStringLiteral("Label3"),
                             QStringLiteral("* 免责声明：由采集引起的任何纠纷问题与本软件无关，请谨慎使用！"),
                             this),
                       1);
    buttons->addWidget(startButton_);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    // The label texts hold "<…>" meant as text.
    for (QLabel* l : findChildren<QLabel*>())
        l->setTextFormat(Qt::PlainText);

    connect(startButton_, &QPushButton::clicked, this, &CollectWindow::startRun);
    // Connected after construction and fired by refre's first addItem. A kept "1" checks the box,
    // any other kept text unchecks it, and no kept text falls back to the site record's own
    // choice.
    connect(website_, &QComboBox::currentIndexChanged, this, [this] {
        const QString site = website_->currentData().toString();
        const QString kept = session_.settings.value(browserChoiceKey(site));
        inBrowser_->setChecked(kept.isEmpty() ? siteCollectsInBrowser(session_.siteDefs.value(site).toDict())
                                              : kept == QLatin1StringView("1"));
    });
    // Connected to clicked rather than toggled, so the setChecked call in the site handler stores
    // nothing; only the seller's own clicks are kept.
    connect(inBrowser_, &QCheckBox::clicked, this, [this](bool checked) {
        session_.settings.setValue(browserChoiceKey(website_->currentData().toString()),
                                   checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // Connected after the initial setValue, so opening the window writes nothing back; every later
    // change is stored as text.
    connect(dataWait_, &QSpinBox::valueChanged, this,
            [this](int seconds) { session_.settings.setValue(dataWaitKey, QString::number(seconds)); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

// clear() first makes the index -1, the first added site becomes current, and then the site whose
// title equals curtitle is selected. If no title matches, the first site stays selected; if
// several match, the last one wins.
void CollectWindow::refre() {
    website_->clear();
    const Dict& sites = session_.siteDefs;
    for (qsizetype i = 0; i < sites.count(); ++i) {
        const QString title = sites.valueAt(i).toDict().text(QStringLiteral("t"));
        website_->addItem(title, sites.keyAt(i));
        if (title == curtitle) website_->setCurrentIndex(website_->count() - 1);
    }
    urls_->setFocus();
}

void CollectWindow::startRun() {
    // The box's lines reach the plug-ins separated by CR LF.
    CollectRequest request{website_->currentData().toString(),
                           urls_->toPlainText().replace(u'\n', QStringLiteral("\r\n"))};
    request.mode = inBrowser_->isChecked() ? CollectMode::Browser : CollectMode::Page;
    request.collectAgain = collectAgain_->isChecked();
    // Converts seconds to milliseconds, e.g. 30 gives 30000.
    request.dataWaitMs = dataWait_->value() * 1000;
    CollectResult result;
    // The run's messages go over this window, never behind the main window.
    auto* dialogs = dynamic_cast<DialogInteraction*>(session_.interaction);
    // A QPointer, so an owner destroyed during the run is restored as null rather than as a
    // dangling pointer.
    QPointer<QWidget> formerOwner = dialogs ? dialogs->owner() : nullptr;
    if (dialogs) dialogs->setOwner(this);
    const bool ran = runCommand(session_, [&](CommandContext& context) {
        // The finisher and browser die when this lambda returns, so the raw pointers in hooks are
        // valid only for the run.
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        // Made for the run: a wall passed once stays passed for its other addresses.
        std::unique_ptr<WebCollectionBrowser> browser;
        // In page mode hooks.browser stays null. The browser shares the session's cookie jar.
        if (request.mode == CollectMode::Browser)
            browser = std::make_unique<WebCollectionBrowser>(session_.network.cookieJar());
        CollectHooks hooks;
        hooks.browser = browser.get();
        hooks.showWalls = true;
        hooks.storePicture = storedPictureFetcher(session_);
        hooks.finisher = finisher.get();
        hooks.showWindow = [this](bool shown) {
            setVisible(shown);
            // Back for the addresses: the seller's window again, over the main window.
            if (shown) {
                raise();
                activateWindow();
            }
        };
        result = collectProducts(context, request, hooks);
    });
    // Ownership is restored whether or not the run went ahead.
    if (dialogs) dialogs->setOwner(formerOwner);
    // Failures keep the window open and show the failed addresses. With no failures the window
    // closes only when the result says done; otherwise it stays as it is.
    result_->setVisible(ran && !result.failures.isEmpty());
    if (ran && !result.failures.isEmpty()) {
        result_->setPlainText(failedAddressesText(result.failures));
        show();
        raise();
        activateWindow();
        return;
    }
    if (ran && result.done) close();
}

} // namespace velmora
