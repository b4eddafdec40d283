// The seller's road through the main window on a real X server with a window
// manager: after every long command the main window is on screen, maximised
// as the seller left it, and the window that started the command is the
// active one; every message belongs to that window. The suite starts its own
// Xvfb and openbox; without Xvfb it is skipped.

#include "app/gui/mainwindow.h"
#include "app/gui/singleinstance.h"
#include "batch/gui/batchpanels.h"
#include "batch/gui/batchwindow.h"
#include "collect/gui/collectwindow.h"
#include "common/gui/dialoginteraction.h"
#include "productlist/gui/productlistwidget.h"
#include "startup/gui/progresswindow.h"
#include "startup/session.h"

#include "support/officefixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include <csignal>
#include <sys/prctl.h>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Xvfb on a display number of its own choosing, with openbox managing it.
class DisplayServer {
public:
    QString skipReason;

    DisplayServer() {
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty()) {
            skipReason = u"Xvfb is not installed"_s;
            return;
        }
        // Both end with the suite, however it ends (a time-out kills it).
        for (QProcess* process : {&server_, &manager_})
            process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        server_.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1600x1000x24"_s,
                             u"-nolisten"_s, u"tcp"_s});
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000))
            number += server_.readAllStandardOutput();
        display_ = u":"_s + QString::fromLatin1(number.trimmed());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_s, display_);
        manager_.setProcessEnvironment(environment);
        manager_.start(u"openbox"_s, {u"--sm-disable"_s});
    }
    ~DisplayServer() {
        for (QProcess* process : {&manager_, &server_}) {
            process->terminate();
            if (!process->waitForFinished(3000)) process->kill();
            process->waitForFinished(1000);
        }
    }
    QString display() const { return display_; }
    bool started() const { return skipReason.isEmpty() && display_.size() > 1; }

private:
    QProcess server_;
    QProcess manager_;
    QString display_;
};

// What an X client sees of the screen, asked of xprop and xwininfo.
QString ask(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(5000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString windowId(const QWidget* window) {
    return u"0x"_s + QString::number(quint64(window->winId()), 16);
}

bool mapped(const QWidget* window) {
    return ask(u"xwininfo"_s, {u"-id"_s, windowId(window)}).contains(u"Map State: IsViewable"_s);
}

bool maximisedOnScreen(const QWidget* window) {
    const QString state = ask(u"xprop"_s, {u"-id"_s, windowId(window), u"_NET_WM_STATE"_s});
    return state.contains(u"_NET_WM_STATE_MAXIMIZED_VERT"_s) && state.contains(u"_NET_WM_STATE_MAXIMIZED_HORZ"_s);
}

quint64 activeWindow() {
    const QString line = ask(u"xprop"_s, {u"-root"_s, u"_NET_ACTIVE_WINDOW"_s});
    const QRegularExpressionMatch id = QRegularExpression(u"0x[0-9a-f]+"_s).match(line);
    return id.hasMatch() ? id.captured().toULongLong(nullptr, 16) : 0;
}

// A message the seller answered with its default button, and the window it belonged to.
struct Answered {
    QString text;
    QString owner;
};

} // namespace

class TestWindowRoad : public QObject {
    Q_OBJECT

public:
    TestWindowRoad(bool onDisplay, QString skipReason) : onDisplay_(onDisplay), skipReason_(std::move(skipReason)) {}

private:
    bool onDisplay_;
    QString skipReason_;
    std::unique_ptr<test::OfficeFixture> office_;
    std::unique_ptr<Session> session_;
    DialogInteraction dialogs_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<SingleInstance> instance_;
    QTimer answering_;
    QList<Answered> answered_;
    std::function<void()> duringRun_;

    // Clicks the default button of each message once it is on screen.
    void answerMessages() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
        answered_.append({box->text(), owner ? owner->objectName() : QString()});
        qInfo().noquote() << "message" << answered_.constLast().owner << answered_.constLast().text;
        box->defaultButton()->click();
    }

    // The screen, or the part of it given, as NAME.png into VELMORA_SCREENSHOT_DIR.
    void screenshot(const QString& name, const QRect& part = QRect()) {
        const QString folder = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        QTest::qWait(300);
        QDir().mkpath(folder);
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
        (part.isNull() ? screen : screen.copy(part)).save(folder + u'/' + name + u".png"_s);
    }

    // After each command: the main window on screen and maximised, the
    // window that started the command active, its messages its own.
    void expectWindows(QWidget* starter, const QStringList& texts, bool ownedByStarter = true) {
        QTRY_VERIFY_WITH_TIMEOUT(!main_->progressWindow()->isVisible(), 60000);
        QVERIFY(main_->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(mapped(main_.get()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(maximisedOnScreen(main_.get()), 5000);
        QVERIFY(main_->isMaximized());
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(starter->winId()), 5000);
        QStringList shown;
        for (const Answered& message : std::as_const(answered_)) {
            shown.append(message.text);
            if (ownedByStarter) QCOMPARE(message.owner, starter->objectName());
        }
        QCOMPARE(shown, texts);
        answered_.clear();
    }

    QStringList answeredTexts() const {
        QStringList texts;
        for (const Answered& message : answered_)
            texts.append(message.text);
        return texts;
    }

    qint64 idOf(const QString& titleStart) {
        RecordSet rs = session_->prodConn.query(u"select id from prod where name1 like ?"_s, {QString(titleStart + u'%')});
        return rs.count() ? rs.number(u"id"_s) : 0;
    }

    // The seller's click on a top button and the choice from its menu.
    void choose(const QString& button, QMenu* menu, const QString& item) {
        for (QToolButton* top : main_->topButtons()) {
            if (top->text() == button) QTest::mouseClick(top, Qt::LeftButton);
        }
        menu->hide();
        QAction* action = menuItem(menu, item);
        QVERIFY(action);
        action->trigger();
    }

    QAction* menuItem(QMenu* menu, const QString& text) {
        for (QAction* item : menu->actions()) {
            if (item->text() == text || item->data().toString() == text) return item;
        }
        return nullptr;
    }

    CollectWindow* collect(const QStringList& paths) {
        // The window of the last run, closed, goes first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        choose(u"采集搬家"_s, main_->collectMenu(), u"tmall"_s);
        auto* window = main_->findChild<CollectWindow*>();
        if (!window) return nullptr;
        QStringList urls;
        for (const QString& path : paths)
            urls.append(office_->sandbox.baseUrl(sandbox::Host::Tmall) + path);
        window->urls()->setPlainText(urls.join(u'\n'));
        window->raise();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window)) return nullptr;
        return window;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!skipReason_.isEmpty()) QSKIP(qPrintable(skipReason_));
        QVERIFY2(onDisplay_, "Xvfb and openbox did not start");
        office_ = std::make_unique<test::OfficeFixture>();
        QVERIFY(office_->setUp());
        office_->session.reset();
        session_ = std::make_unique<Session>(office_->home.path());
        for (const auto& [key, value] : office_->sandbox.settingsForProgram())
            session_->settings.setValue(key, value);
        session_->settings.setValue(u"confurl"_s, QString());
        session_->interaction = &dialogs_;
        main_ = std::make_unique<MainWindow>(*session_);
        QVERIFY(main_->load());
        dialogs_.setParent(main_.get());
        instance_ = std::make_unique<SingleInstance>(office_->home.path());
        QCOMPARE(instance_->claim(), SingleInstance::Start::First);
        connect(instance_.get(), &SingleInstance::activationRequested, main_.get(), &MainWindow::bringForward);
        connect(&answering_, &QTimer::timeout, this, &TestWindowRoad::answerMessages);
        connect(main_->progressWindow(), &ProgressWindow::started, this, [this] {
            if (duringRun_) std::exchange(duringRun_, nullptr)();
        });
        answering_.start(100);
        main_->showLoaded();
        QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
        if (AccountSettingsWindow* settings = main_->accountSettingsWindow()) settings->close();
        // A freshly switched account, as the seller works after choosing it.
        session_->curAccount = test::OfficeFixture::seller();
        session_->curPassword = QString(sandbox::demoSellerPassword);
        main_->changeA();
        main_->activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(mapped(main_.get()) && maximisedOnScreen(main_.get()), 5000);
    }

    void init() {
        answered_.clear();
        duringRun_ = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<BatchWindow*>(window) || qobject_cast<CollectWindow*>(window)) window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main_->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(main_->winId()), 5000);
    }

    void cleanupTestCase() {
        answering_.stop();
        if (main_) main_->close();
        main_.reset();
    }

    void freightAndGroupsOfANewlySwitchedAccount() {
        choose(u"更新数据"_s, main_->updateMenu(), u"更新运费模板和产品组"_s);
        expectWindows(main_.get(), {u"更新成功！"_s});
        screenshot(u"road-freight"_s);
    }

    void threeOneAddressCollects() {
        for (const QString& id : {u"1"_s, u"501"_s, u"502"_s}) {
            CollectWindow* window = collect({u"/item.htm?id="_s + id});
            QVERIFY(window);
            QTest::mouseClick(window->startButton(), Qt::LeftButton);
            // A collect that ends well closes its window: the seller is back in the main window.
            // No leaf of the tree is an aluminium keyboard case: those two stay without one.
            expectWindows(main_.get(), {u"产品采集完成\n共保存 1 个产品，其中\n缺少价格：0 个\n缺少类目："_s +
                                            (id == u"1"_s ? u"0"_s : u"1"_s) + u" 个\n缺少描述：0 个"_s});
        }
        screenshot(u"road-collect"_s);
    }

    // A refused address and one that gives nothing: the collect window stays
    // for the addresses, in front of the maximised main window.
    void collectsThatGiveNothing_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("first");
        // A line that is no address is named in the window's list; with no other line, nothing is found.
        QTest::newRow("refused") << u"no address"_s << u"没有发现产品，请重新输入单个产品地址或者店铺内的产品列表。"_s;
        QTest::newRow("none saved") << u"http://127.0.0.1:1/item.htm?id=7"_s << u"产品采集完成\n共保存 0 个产品"_s;
    }

    void collectsThatGiveNothing() {
        QFETCH(QString, address);
        QFETCH(QString, first);
        QPointer<CollectWindow> window = collect({});
        QVERIFY(window);
        window->urls()->setPlainText(address);
        QTest::mouseClick(window->startButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!main_->isBusy(), 30000);
        QVERIFY(!answered_.isEmpty());
        QVERIFY2(answered_.constFirst().text.startsWith(first), qPrintable(answered_.constFirst().text));
        QStringList texts;
        for (const Answered& message : std::as_const(answered_))
            texts.append(message.text);
        // Whose these messages are is the collect window's own business; a
        // run that reached its end closes the window.
        QTest::qWait(200);
        QWidget* starter = window && window->isVisible() ? static_cast<QWidget*>(window) : main_.get();
        expectWindows(starter, texts, false);
        screenshot(u"road-collect-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    void stopInTheMiddleOfACollect() {
        CollectWindow* window = collect({u"/item.htm?id=1"_s, u"/item.htm?id=501"_s, u"/item.htm?id=502"_s});
        QVERIFY(window);
        window->collectAgain()->setChecked(true);
        ProgressWindow* progress = main_->progressWindow();
        // "停止" once the product pages are being read.
        connect(progress, &ProgressWindow::started, window, [this, progress] {
            if (!progress->windowTitle().startsWith(u"正在采集产品"_s)) return;
            screenshot(u"road-progress"_s);
            progress->stopButton()->click();
        });
        QTest::mouseClick(window->startButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!main_->isBusy(), 30000);
        QVERIFY(!answered_.isEmpty());
        QVERIFY2(answered_.constFirst().text.startsWith(u"产品采集已停止，2个产品未采集\n共保存 1 个产品"_s),
                 qPrintable(answered_.constFirst().text));
        // The window stays for the addresses left.
        expectWindows(window, {answered_.constFirst().text}, false);
    }

    void pictureToolsAndUndoKeepTheBatchWindowInFront() {
        QList<qint64> ids{idOf(u"Women Summer Floral"_s), idOf(u"Vintage Pearl"_s)};
        session_->selIdDic.clear();
        for (qint64 id : ids)
            session_->selIdDic.set(QString::number(id), u"1"_s);
        choose(u"批量修改"_s, main_->batchMenu(), u"产品图片"_s);
        auto* batch = main_->findChild<BatchWindow*>();
        QVERIFY(batch);
        QVERIFY(QTest::qWaitForWindowActive(batch));

        QTest::mouseClick(batch->picturePanel()->findChild<QPushButton*>(u"fitpictures"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!main_->isBusy() && !answered_.isEmpty(), 30000);
        QVERIFY2(answered_.constFirst().text.startsWith(u"图片处理完成！"_s), qPrintable(answered_.constFirst().text));
        expectWindows(batch, answeredTexts());
        screenshot(u"road-pictures"_s);

        QTest::mouseClick(batch->picturePanel()->findChild<QPushButton*>(u"undopictures"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!main_->isBusy() && !answered_.isEmpty(), 30000);
        expectWindows(batch, answeredTexts());

        QTest::mouseClick(batch->findChild<QPushButton*>(u"undoButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!main_->isBusy() && !answered_.isEmpty(), 30000);
        expectWindows(batch, answeredTexts());

        // The number panel's methods at the program's font and skin.
        batch->chooseField(u"每包数量"_s);
        QComboBox* method = batch->numberPanel()->methodBox();
        for (int i = 0; i < method->count(); ++i) {
            method->setCurrentIndex(i);
            QVERIFY(method->width() >= method->sizeHint().width());
        }
        method->showPopup();
        // The open list stands above the window's caption.
        screenshot(u"batch-methods"_s, batch->frameGeometry().adjusted(0, -method->view()->height(), 0, 0));
        method->hidePopup();
        batch->close();
    }

    void uploadWithASecondStartWhileItRuns() {
        session_->selIdDic.clear();
        session_->selIdDic.set(QString::number(idOf(u"Women Summer Floral"_s)), u"1"_s);
        main_->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), quint64(main_->winId()), 5000);
        bool forwarded = false;
        duringRun_ = [this, &forwarded] {
            // The seller starts Velmora again while the upload runs.
            SingleInstance later(office_->home.path());
            forwarded = later.askRunningInstance();
        };
        for (QToolButton* button : main_->topButtons()) {
            if (button->text() == u"上传产品"_s) QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!main_->isBusy(), 120000);
        QVERIFY(forwarded);
        QVERIFY(!answered_.isEmpty());
        QVERIFY(answered_.constLast().text.startsWith(u"产品上传完成！"_s));
        expectWindows(main_.get(), answeredTexts());
        screenshot(u"road-upload"_s);
    }

    void secondStartBringsAMinimisedWindowBack() {
        main_->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!mapped(main_.get()), 5000);
        SingleInstance later(office_->home.path());
        QVERIFY(later.askRunningInstance());
        QTRY_VERIFY_WITH_TIMEOUT(mapped(main_.get()), 5000);
        expectWindows(main_.get(), {});
    }
};

int main(int argc, char* argv[]) {
    DisplayServer display;
    if (display.started()) {
        qputenv("DISPLAY", display.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The window manager takes the screen before the first window shows.
        QElapsedTimer waited;
        waited.start();
        while (!ask(u"xprop"_s, {u"-root"_s, u"_NET_SUPPORTING_WM_CHECK"_s}).contains(u"window id"_s) &&
               waited.elapsed() < 10000)
            QThread::msleep(100);
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        TestWindowRoad road(display.started(), display.skipReason);
        result = QTest::qExec(&road, argc, argv);
    }
    return result;
}

#include "tst_windowroad.moc"
