#include "backoffice/interruptedpost.h"

#include "backoffice/download.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/queries.h"
#include "storage/recordrow.h"

#include <QFile>
#include <QSaveFile>

namespace velmora {

namespace {

QString markFile(const Session& session) {
    return session.path(QStringLiteral("data/") + session.curAccount + QStringLiteral("/posting.txt"));
}

} // namespace

bool writePostingMark(const Session& session, const PostingMark& mark) {
    QSaveFile file(markFile(session));
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QByteArray::number(mark.id) + '\n' + mark.title.toUtf8());
    return file.commit();
}

std::optional<PostingMark> readPostingMark(const Session& session) {
    QFile file(markFile(session));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    PostingMark mark;
    mark.id = text.section(u'\n', 0, 0).toLongLong();
    mark.title = text.section(u'\n', 1);
    if (mark.id <= 0) return std::nullopt;
    return mark;
}

void removePostingMark(const Session& session) {
    QFile::remove(markFile(session));
}

InterruptedPost settleInterruptedPost(CommandContext& cx, const LoginWaits& waits) {
    Session& session = cx.session;
    InterruptedPost result;
    const std::optional<PostingMark> mark = readPostingMark(session);
    if (!mark) {
        removePostingMark(session); // an unreadable mark names no product
        return result;
    }
    RecordSet row = productById(session.prodConn, mark->id);
    if (!row.isValid()) {
        result.outcome = InterruptedPost::Outcome::Unsettled;
        return result;
    }
    // A product since deleted, or one whose post did end, is settled.
    if (row.count() == 0 || !trimBlanks(row.text(QStringLiteral("pid"))).isEmpty() || mark->title.isEmpty()) {
        removePostingMark(session);
        return result;
    }
    const ListedProducts found = findListedProducts(cx, QString(), mark->title, QString(), waits);
    if (found.outcome != ListedProducts::Outcome::Found) {
        result.outcome = InterruptedPost::Outcome::Unsettled;
        return result;
    }
    for (qsizetype i = 0; i < found.listings.count(); ++i) {
        const QString pid = found.listings.keyAt(i);
        const RecordSet known = productByPid(session.prodConn, pid);
        if (!known.isValid()) {
            result.outcome = InterruptedPost::Outcome::Unsettled;
            return result;
        }
        if (known.count() > 0) continue;
        RecordRow adopted(session.prodConn, QStringLiteral("prod"), mark->id);
        adopted.set(QStringLiteral("pid"), pid);
        adopted.set(QStringLiteral("uploadstatus"), QStringLiteral("2"));
        adopted.set(QStringLiteral("checkstatus"), found.listings.text(pid));
        adopted.set(QStringLiteral("err"), QString());
        if (!adopted.write()) {
            result.outcome = InterruptedPost::Outcome::Unsettled;
            return result;
        }
        removePostingMark(session);
        result.outcome = InterruptedPost::Outcome::Adopted;
        result.id = mark->id;
        return result;
    }
    // No listing was made: the product is posted as new again.
    removePostingMark(session);
    return result;
}

} // namespace velmora
