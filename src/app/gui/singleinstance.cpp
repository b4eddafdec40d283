/*
 * Keeps one instance per program folder with a lock file in the temporary folder and a local
 * socket, both named from a hash of the folder. claim loops until one of two things happens: it
 * takes the lock, then listens and returns First, or it reaches a listener, sends it an activate
 * line and returns Forwarded. While a lock holder does not answer, it shows a centred notice and
 * polls. Incoming activate lines become activationRequested; stopAnswering closes the server but
 * keeps the lock.
 */
#include "app/gui/singleinstance.h"

#include "common/text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QScreen>

namespace velmora {

namespace {

// Bounds each connect and write wait in askRunningInstance.
constexpr int waitMs = 1000;
constexpr double closingPollSeconds = 0.1;
const QByteArray activateRequest = QByteArrayLiteral("activate\n");
const QString closingText = QStringLiteral("Velmora正在关闭，关闭后将自动打开，请稍候…");

} // namespace

SingleInstance::SingleInstance(const QString& programFolder, QObject* parent)
    : QObject(parent), name_(serverName(programFolder)),
      lock_(QDir(QDir::tempPath()).absoluteFilePath(name_ + QStringLiteral(".lock"))) {
    // Held for the whole life of an instance, however long: only a lock
    // whose process is gone is taken over.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& programFolder) {
    // Cleaning the absolute path gives one name for spellings such as a trailing slash; 16 hex
    // digits of its SHA-1 keep the name short and free of path characters.
    const QString folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("velmora-") + QString::fromLatin1(hash);
}

SingleInstance::Start SingleInstance::claim() {
    for (;;) {
        // With a zero timeout each try returns at once, and the loop does the waiting.
        if (lock_.tryLock(0)) break;
        if (askRunningInstance()) {
            closingNotice_.reset();
            return Start::Forwarded;
        }
        // Without a usable lock (a read-only temporary folder) the socket alone guards.
        if (lock_.error() != QLockFile::LockFailedError) break;
        // The holder does not answer: it is closing (or about to listen).
        if (!closingNotice_) showClosingNotice();
        waitSeconds(closingPollSeconds);
    }
    closingNotice_.reset();
    listen();
    return Start::First;
}

void SingleInstance::showClosingNotice() {
    closingNotice_ = std::make_unique<QLabel>(closingText);
    closingNotice_->setObjectName(QStringLiteral("closingNotice"));
    closingNotice_->setWindowTitle(QStringLiteral("Velmora"));
    closingNotice_->setAlignment(Qt::AlignCenter);
    closingNotice_->setMargin(24);
    closingNotice_->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = closingNotice_->rect();
        frame.moveCenter(screen->availableGeometry().center());
        closingNotice_->move(frame.topLeft());
    }
    closingNotice_->show();
}

bool SingleInstance::askRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(waitMs)) return false;
    socket.write(activateRequest);
    socket.waitForBytesWritten(waitMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) return true;
    // A socket file left by a crashed instance: nobody answered on it.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

void SingleInstance::stopAnswering() {
    server_.close();
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // Each accepted socket deletes itself when its client disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto readRequest = [this, socket] {
            // Matching the trimmed text accepts the request with or without its newline; any other
            // text is ignored.
            if (socket->readAll().contains(activateRequest.trimmed())) Q_EMIT activationRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        // Bytes buffered before readyRead was connected raise no signal of their own, so they are
        // read now.
        if (socket->bytesAvailable() > 0) readRequest();
    }
}

} // namespace velmora
