/*
 * Keeps one running instance per program folder through a local socket named from that folder. A
 * new launch first calls askRunningInstance, and only when nobody answers does it call listen.
 * After that, each "activate" line another launch sends is turned into activationRequested.
 */
#include "startup/gui/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace velmora {

namespace {

constexpr int waitMs = 1000;
const QByteArray activateRequest = QByteArrayLiteral("activate\n");

} // namespace

SingleInstance::SingleInstance(const QString& programFolder, QObject* parent)
    : QObject(parent), name_(serverName(programFolder)) {
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

QString SingleInstance::serverName(const QString& programFolder) {
    // cleanPath of the absolute path makes different spellings of one folder, such as a trailing
    // slash or a "..", share one server name.
    const QString folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // The name is "velmora-" plus the first 16 hex digits of the SHA-1 of that path, 24 characters
    // in all.
    return QStringLiteral("velmora-") + QString::fromLatin1(hash);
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
    // UserAccessOption limits the socket to the current user.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (server_.listen(name_)) return true;
    // A socket file left by a crashed instance: nobody answered on it.
    QLocalServer::removeServer(name_);
    return server_.listen(name_);
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto readRequest = [this, socket] {
            if (socket->readAll().contains(activateRequest.trimmed())) Q_EMIT activationRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        // Bytes that arrived before the readyRead connection was made raise no further signal, so
        // they are read at once.
        if (socket->bytesAvailable() > 0) readRequest();
    }
}

} // namespace velmora
