/*
 * Records which product is mid-post in a small mark file and, at the next upload, works out what a
 * post cut short left behind. settleInterruptedPost reads the mark and checks the product row. It
 * then searches the back office by the marked title and compares each found listing with the
 * product through Likeness values built from both sides. A listing is adopted only when it alone
 * matches and no account's product holds it; otherwise the row gets an error naming the
 * candidates. The mark is removed only once an outcome is written or nothing is left to settle, so
 * any read, search or write failure leaves it for the next try.
 */
#include "backoffice/interruptedpost.h"

#include "backoffice/download.h"
#include "startup/pricetable.h"
#include "common/http.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/fieldrules.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/recordrow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace velmora {

namespace {

// One mark per account, kept as data/<account>/posting.txt under the session's folder.
QString markFile(const Session& session) {
    return session.path(QStringLiteral("data/") + session.curAccount + QStringLiteral("/posting.txt"));
}

// The form field name a product field is posted under, which is the "b" entry of its field
// definition; listingLikeness reads the edit page by these names.
QString postName(const Session& session, const QString& field) {
    return session.fieldDefs.value(field).toDict().text(QStringLiteral("b"));
}

// What a listing and a product are compared by.
struct Likeness {
    QString title;
    QString cate;
    Dict price;
};

// The product as its post would have sent it.
Likeness productLikeness(const Session& session, const RecordSet& row) {
    Likeness like;
    // The title is trimmed both before and after the field's rules, so it compares with the
    // listing's title, which is only trimmed.
    like.title = trimBlanks(row.text(QStringLiteral("name1")));
    normalizeValue(like.title, session.fieldDefs.value(QStringLiteral("name1")).toDict());
    like.title = trimBlanks(like.title);
    like.cate = trimBlanks(row.text(QStringLiteral("cate")));
    const QString price = row.text(QStringLiteral("price"));
    // A blank price parses as the empty table "{}", and samePrices matches that only with a
    // listing whose table is empty too.
    like.price = json::parseDict(trimBlanks(price).isEmpty() ? QStringLiteral("{}") : price);
    normalizePriceTiers(like.price, session.fieldDefs);
    return like;
}

// The listing as its edit page shows it; an empty title when the page did not come.
Likeness listingLikeness(Session& session, const QString& pid) {
    // The edit page address is the "b" entry's url with the pid appended.
    const QString page = httpGet(session.network,
                                 session.backofficeDefs.value(QStringLiteral("b")).toDict().text(QStringLiteral("url")) +
                                     pid,
                                 QString(), false);
    Likeness like;
    like.title = trimBlanks(formFieldValue(postName(session, QStringLiteral("name1")), page));
    like.cate = trimBlanks(formFieldValue(postName(session, QStringLiteral("cate")), page));
    // officePriceTable turns the posted price field into JSON text, which is parsed into a table
    // so samePrices can compare it key by key with the product's.
    like.price = json::parseDict(officePriceTable(formFieldValue(postName(session, QStringLiteral("price")), page)));
    return like;
}

// Two tables match when they have the same keys and the same number of tiers under each key, and
// each tier's min, max and pri differ by less than 0.005. For example, 12.30 and 12.304 match, but
// 12.30 and 12.31 do not.
bool samePrices(const Dict& a, const Dict& b) {
    if (a.count() != b.count()) return false;
    const auto same = [](const Dict& x, const Dict& y, const QString& key) {
        return std::abs(x.value(key).toNumber() - y.value(key).toNumber()) < 0.005;
    };
    for (qsizetype i = 0; i < a.count(); ++i) {
        if (!b.contains(a.keyAt(i))) return false;
        const List& mine = a.valueAt(i).toList();
        const List& theirs = b.value(a.keyAt(i)).toList();
        if (mine.count() != theirs.count()) return false;
        for (qsizetype n = 1; n <= mine.count(); ++n) {
            const Dict& x = mine.at(n).toDict();
            const Dict& y = theirs.at(n).toDict();
            for (const QString& key : {QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("pri")}) {
                if (!same(x, y, key)) return false;
            }
        }
    }
    return true;
}

// An empty listing title never matches, even an empty product title, so a page that failed to load
// can never be adopted.
bool isSame(const Likeness& product, const Likeness& listing) {
    return !listing.title.isEmpty() && product.title == listing.title && product.cate == listing.cate &&
           samePrices(product.price, listing.price);
}

// settleInterruptedPost treats Unknown like Held, so doubt about a listing blocks its adoption.
enum class Holding { Free, Held, Unknown };

// Whether a product of any account on this computer holds the listing. A
// product file that cannot be read may hold it.
Holding listingHolding(Session& session, const QString& pid) {
    // Every subfolder of data is taken as an account. The current account is read through its open
    // connection, and the others by opening their product.jpg database with the session's
    // password. Folders without that file are skipped.
    const QDir data(session.path(QStringLiteral("data")));
    for (const QString& account : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        RecordSet rows;
        if (account == session.curAccount) {
            rows = productByPid(session.prodConn, pid);
        } else {
            const QString file = data.filePath(account + QStringLiteral("/product.jpg"));
            if (!QFileInfo(file).isFile()) continue;
            Database other;
            // A database that cannot be opened ends the walk with Unknown instead of being
            // skipped.
            if (!openDatabase(other, file, session.dbPassword())) return Holding::Unknown;
            rows = other.query(QStringLiteral("select id from prod where pid=?"), {pid});
        }
        if (!rows.isValid()) return Holding::Unknown;
        if (rows.count() > 0) return Holding::Held;
    }
    return Holding::Free;
}

} // namespace

// QSaveFile writes to a temporary file and replaces the mark only on commit, so a failed write
// leaves no partial mark at the path. The text is the id, a newline, then the title in UTF-8.
bool writePostingMark(const Session& session, const PostingMark& mark, QString* failure) {
    const QString path = markFile(session);
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    file.write(QByteArray::number(mark.id) + '\n' + mark.title.toUtf8()) >= 0 && file.commit();
    if (!ok && failure)
        *failure = QStringLiteral("无法写入上传标记文件：") + path + QStringLiteral("（") + file.errorString() +
                   QStringLiteral("）");
    return ok;
}

std::optional<PostingMark> readPostingMark(const Session& session) {
    QFile file(markFile(session));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll());
    PostingMark mark;
    // A missing or non-numeric first line gives id 0, which is treated as no mark, as is a
    // negative id. The title is everything after the first newline.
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
    // A failed read keeps the mark so the next upload tries again.
    if (!row.isValid()) {
        result.outcome = InterruptedPost::Outcome::Unsettled;
        return result;
    }
    // A product since deleted, or one whose post did end, is settled.
    if (row.count() == 0 || !trimBlanks(row.text(QStringLiteral("pid"))).isEmpty() || mark->title.isEmpty()) {
        removePostingMark(session);
        return result;
    }
    // The search finds every listing whose title holds the text: each is
    // compared with the product before one is taken as its own.
    const ListedProducts found = findListedProducts(cx, QString(), mark->title, QString(), waits);
    // Any search outcome other than Found keeps the mark and reports Unsettled.
    if (found.outcome != ListedProducts::Outcome::Found) {
        result.outcome = InterruptedPost::Outcome::Unsettled;
        return result;
    }
    if (found.listings.isEmpty()) {
        // No listing was made: the product is posted as new again.
        removePostingMark(session);
        return result;
    }
    const Likeness product = productLikeness(session, row);
    QStringList same;
    bool held = false;
    // candidates gets every found pid, matched or not, so a Marked product's err lists all of
    // them.
    for (qsizetype i = 0; i < found.listings.count(); ++i) {
        const QString pid = found.listings.keyAt(i);
        result.candidates.append(pid);
        if (!isSame(product, listingLikeness(session, pid))) continue;
        same.append(pid);
        // One held or unknown match blocks adoption. Two matching listings give same.size() 2, so
        // the product is Marked even if neither is held.
        if (listingHolding(session, pid) != Holding::Free) held = true;
    }
    RecordRow settled(session.prodConn, QStringLiteral("prod"), mark->id);
    if (same.size() == 1 && !held) {
        settled.set(QStringLiteral("pid"), same.first());
        settled.set(QStringLiteral("uploadstatus"), QStringLiteral("2"));
        // checkstatus takes the text the search gave for the adopted pid.
        settled.set(QStringLiteral("checkstatus"), found.listings.text(same.first()));
        settled.set(QStringLiteral("err"), QString());
        result.outcome = InterruptedPost::Outcome::Adopted;
    } else {
        settled.set(QStringLiteral("uploadstatus"), QStringLiteral("3"));
        // The candidate ids are joined by "、" inside the parentheses, so ids 11 and 12 appear as
        // 11、12.
        settled.set(QStringLiteral("err"), QString::fromUtf16(interruptedPostErr) + QStringLiteral("（后台产品ID：") +
                                               result.candidates.join(QStringLiteral("、")) + QStringLiteral("）"));
        result.outcome = InterruptedPost::Outcome::Marked;
    }
    // On a failed write the mark stays, so the next upload repeats the search and the comparison.
    if (!settled.write()) {
        result.outcome = InterruptedPost::Outcome::Unsettled;
        return result;
    }
    // result.id is set only for Adopted and Marked, after the row is written.
    removePostingMark(session);
    result.id = mark->id;
    return result;
}

} // namespace velmora
