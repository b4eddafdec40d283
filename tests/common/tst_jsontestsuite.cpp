#include "common/json.h"
#include "support/testdata.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

using namespace velmora;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(velmora::Value)

namespace {

QString suiteFolder() {
    return test::realDataPath(u"jsontestsuite/test_parsing"_s);
}

QByteArray fileBytes(const QString& name) {
    QFile file(suiteFolder() + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QStringList suiteFiles(const QString& prefix) {
    return QDir(suiteFolder()).entryList({prefix + u"*.json"_s}, QDir::Files, QDir::Name);
}

// The suite is read in the real data folder; without it these tests are skipped.
#define REQUIRE_SUITE() VELMORA_REQUIRE_REALDATA(u"jsontestsuite/test_parsing"_s)

bool startsWithContainer(const QByteArray& bytes) {
    const QByteArray text = bytes.trimmed();
    return text.startsWith('{') || text.startsWith('[');
}

// What a strict reader makes of the text, in our types.
Value fromQt(const QJsonValue& json) {
    switch (json.type()) {
    case QJsonValue::Null:
        return Value::null();
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double:
        return json.toDouble();
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        List list;
        for (const QJsonValue& item : json.toArray())
            list.append(fromQt(item));
        return list;
    }
    case QJsonValue::Object: {
        Dict dict;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            dict.set(it.key(), fromQt(it.value()));
        return dict;
    }
    default:
        return {};
    }
}

// Keys sorted and every number as a double: the strict reader keeps neither
// the order of keys nor the difference between 1 and 1.0.
Value comparable(const Value& value) {
    if (value.isNumber()) return value.toNumber();
    if (value.isList()) {
        List list;
        for (const Value& item : value.toList().items())
            list.append(comparable(item));
        return list;
    }
    if (value.isDict()) {
        const Dict& dict = value.toDict();
        std::vector<QString> keys = dict.keys();
        std::sort(keys.begin(), keys.end());
        Dict sorted;
        for (const QString& key : keys)
            sorted.set(key, comparable(dict.value(key)));
        return sorted;
    }
    return value;
}

// Files whose reading differs from a strict reader's by design, with what
// they read as.
struct Exception {
    const char* file;
    Value value;
};

std::vector<Exception> exceptions() {
    return {
        // A repeated key ends the object; the first pair stays.
        {"y_object_duplicated_key.json", Dict{{u"a"_s, u"b"_s}}},
        {"y_object_duplicated_key_and_value.json", Dict{{u"a"_s, u"b"_s}}},
        // Escapes in keys are kept as written.
        {"y_object_escaped_null_in_key.json", Dict{{u"foo\\u0000bar"_s, 42}}},
    };
}

} // namespace

namespace velmora {
char* toString(const Value& value) {
    return qstrdup(json::toJson(value).toUtf8().constData());
}
} // namespace velmora

class TestJsonTestSuite : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void suiteIsPresent() {
        REQUIRE_SUITE();
        QVERIFY2(suiteFiles(u"y_"_s).size() > 90, qPrintable(suiteFolder()));
        QVERIFY(suiteFiles(u"n_"_s).size() > 150);
        QVERIFY(suiteFiles(u"i_"_s).size() > 30);
    }

    void readsLikeStrictReader_data() {
        QTest::addColumn<QString>("file");
        REQUIRE_SUITE();
        QStringList skipped;
        for (const Exception& exception : exceptions())
            skipped << QString::fromLatin1(exception.file);
        for (const QString& file : suiteFiles(u"y_"_s)) {
            if (!skipped.contains(file) && startsWithContainer(fileBytes(file)))
                QTest::newRow(qPrintable(file)) << file;
        }
    }

    void readsLikeStrictReader() {
        QFETCH(QString, file);
        const QByteArray bytes = fileBytes(file);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const Value strict = document.isArray() ? fromQt(document.array()) : fromQt(document.object());

        const Value ours = json::parse(QString::fromUtf8(bytes));
        QCOMPARE(comparable(ours), comparable(strict));
    }

    void readsDifferentlyByDesign_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Value>("expected");
        REQUIRE_SUITE();
        for (const Exception& exception : exceptions())
            QTest::newRow(exception.file) << QString::fromLatin1(exception.file) << exception.value;
    }

    void readsDifferentlyByDesign() {
        QFETCH(QString, file);
        QFETCH(Value, expected);
        const QByteArray bytes = fileBytes(file);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(json::parse(QString::fromUtf8(bytes)), expected);
    }

    void topLevelScalarsReadAsNothing_data() {
        QTest::addColumn<QString>("file");
        REQUIRE_SUITE();
        for (const QString& file : suiteFiles(u"y_"_s)) {
            if (!startsWithContainer(fileBytes(file))) QTest::newRow(qPrintable(file)) << file;
        }
    }

    void topLevelScalarsReadAsNothing() {
        QFETCH(QString, file);
        QVERIFY(json::parse(QString::fromUtf8(fileBytes(file))).isUnset());
    }

    // Every file, valid or not, is read without a crash and without hanging;
    // the bound is generous on purpose.
    void everyFileReadsQuickly_data() {
        QTest::addColumn<QString>("file");
        REQUIRE_SUITE();
        for (const QString& file : suiteFiles(QString()))
            QTest::newRow(qPrintable(file)) << file;
    }

    void everyFileReadsQuickly() {
        QFETCH(QString, file);
        const QString text = QString::fromUtf8(fileBytes(file));
        QElapsedTimer timer;
        timer.start();
        const Value value = json::parse(text);
        const QString written = json::toJson(value);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(file));
        // Whatever was read writes a text that reads back to the same text.
        QCOMPARE(json::toJson(json::parse(written)), written);
    }
};

QTEST_GUILESS_MAIN(TestJsonTestSuite)
#include "tst_jsontestsuite.moc"
