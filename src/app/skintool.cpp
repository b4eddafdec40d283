// Builds the pictures of the skin folder from their drawings at build time:
// icons/<name>.svg become <name>.ico, init.svg and nopic.svg become JPEG
// pictures, and velmora.qss is copied. Every icon the bundled settings name
// for the top buttons is written, a missing drawing falling back to the
// default one, so no button is left without a picture.
//
// velmora-skin <skin source folder> <settings.json> <output folder>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

QImage render(const QString& svgPath, QSize size, bool opaque) {
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) return {};
    if (!size.isValid()) size = renderer.defaultSize();
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    image.fill(opaque ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter);
    return image;
}

bool writeIcon(const QString& svgPath, const QString& target) {
    const QImage image = render(svgPath, QSize(48, 48), false);
    QImageWriter writer(target, "ico");
    return !image.isNull() && writer.write(image);
}

bool writeJpeg(const QString& svgPath, const QString& target) {
    const QImage image = render(svgPath, QSize(), true);
    QImageWriter writer(target, "jpg");
    writer.setQuality(92);
    return !image.isNull() && writer.write(image);
}

QStringList buttonIcons(const QString& settingsPath) {
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList names;
    const QJsonArray buttons =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("fun")).toArray();
    for (const QJsonValue& button : buttons) {
        const QString name = button.toObject().value(QStringLiteral("p")).toString();
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

} // namespace

int main(int argc, char* argv[]) {
    // Text in the drawings needs fonts, which need a GUI application; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: velmora-skin <skin source folder> <settings.json> <output folder>\n");
        return 2;
    }
    const QDir source(args.at(1));
    const QString settingsPath = args.at(2);
    QDir out(args.at(3));
    out.mkpath(QStringLiteral("."));

    bool ok = true;
    const QDir icons(source.filePath(QStringLiteral("icons")));
    QStringList written;
    for (const QFileInfo& svg : icons.entryInfoList({QStringLiteral("*.svg")}, QDir::Files)) {
        ok = writeIcon(svg.filePath(), out.filePath(svg.completeBaseName() + QStringLiteral(".ico"))) && ok;
        written.append(svg.completeBaseName());
    }
    for (const QString& name : buttonIcons(settingsPath)) {
        if (!written.contains(name))
            ok = writeIcon(icons.filePath(QStringLiteral("default.svg")),
                           out.filePath(name + QStringLiteral(".ico"))) &&
                 ok;
    }
    for (const QString& picture : {QStringLiteral("init"), QStringLiteral("nopic")})
        ok = writeJpeg(source.filePath(picture + QStringLiteral(".svg")),
                       out.filePath(picture + QStringLiteral(".jpg"))) &&
             ok;

    const QString sheet = out.filePath(QStringLiteral("velmora.qss"));
    QFile::remove(sheet);
    ok = QFile::copy(source.filePath(QStringLiteral("velmora.qss")), sheet) && ok;

    if (!ok) std::fprintf(stderr, "velmora-skin: some pictures could not be written\n");
    return ok ? 0 : 1;
}
