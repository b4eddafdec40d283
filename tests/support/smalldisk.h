#pragma once

// A tiny file system mounted over a folder for the length of a test, filled
// up on request, so that writes into the folder fail as on a full disk.
// Mounting needs root; a test skips with the reason when it is refused.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace velmora::test {

class SmallDisk {
public:
    SmallDisk(const QString& folder, int kilobytes) : folder_(QDir(folder).absolutePath()) {
        QDir().mkpath(folder_);
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), folder_});
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
            why_ = QStringLiteral("cannot mount a small file system (needs root): ") +
                   QString::fromLocal8Bit(mount.readAllStandardError()).trimmed() + mount.errorString();
        else
            mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_});
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& why() const { return why_; }

    // Takes the space that is left with a file of its own.
    void fill() const {
        QFile filler(folder_ + QStringLiteral("/.filler"));
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QString folder_;
    QString why_;
    bool mounted_ = false;
};

} // namespace velmora::test
