#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace velmora {

// Lets only one program run per program folder. The first instance listens
// on a local socket; a later one only asks it to come forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& programFolder, QObject* parent = nullptr);

    // True when another instance answered: it has been asked to come
    // forward and this one must end without showing anything.
    bool askRunningInstance();
    // Starts listening; false when the socket could not be set up (the
    // program then runs without the guard).
    bool listen();

    static QString serverName(const QString& programFolder);

Q_SIGNALS:
    // Another launch asked this instance to bring its main window forward.
    void activationRequested();

private:
    void acceptConnection();

    QString name_;
    QLocalServer server_;
};

} // namespace velmora
