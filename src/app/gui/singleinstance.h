#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLabel;

namespace velmora {

// Lets only one program run per program folder. The first instance holds a
// lock for its whole life and listens on a local socket; a later one only
// asks it to come forward and ends. An instance that is closing stops
// answering but keeps the lock until it ends: a launch meanwhile says so in a
// small window, waits for it and then starts.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& programFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        First,     // this instance holds the folder now and listens
        Forwarded, // the running instance was asked to come forward; end without showing anything
    };
    // Takes the folder for this instance, waiting for a closing one to end.
    Start claim();

    // True when another instance answered: it has been asked to come
    // forward and this one must end without showing anything.
    bool askRunningInstance();
    // Starts listening; false when the socket could not be set up (the
    // program then runs without the guard).
    bool listen();
    // The program is closing: later launches no longer reach this instance
    // and wait until it has ended.
    void stopAnswering();

    static QString serverName(const QString& programFolder);

Q_SIGNALS:
    // Another launch asked this instance to bring its main window forward.
    void activationRequested();

private:
    void acceptConnection();
    void showClosingNotice();

    QString name_;
    QLocalServer server_;
    QLockFile lock_;
    std::unique_ptr<QLabel> closingNotice_;
};

} // namespace velmora
