/*
 * Shared helpers of the site collectors for reading pattern texts from a site's record, the
 * collect field list, a breadcrumb category path and the lines of the URL box. readUrlLines walks
 * the box line by line, tests each line against the accepted pattern, hands accepted lines to the
 * site's own readLine callback and records per line which items it produced or why none came. It
 * tells a failed request from a page without product links by comparing the network's failure
 * count before and after each line.
 */
#include "collect/sitepatterns.h"

#include "collect/collectmessages.h"
#include "common/interaction.h"
#include "common/network.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

namespace velmora {

QString sitePattern(const Dict& siteRecord, const QString& siteKey, const QString& key) {
    const QString text = siteRecord.text(key);
    if (text.isEmpty()) return text;
    // A pattern that does not compile is treated like an absent one by callers, so only the
    // warning tells the two apart.
    if (!regexValid(text)) {
        qWarning("The %s pattern \"%s\" of the sites document does not compile; its step is skipped",
                 qPrintable(siteKey), qPrintable(key));
        return QString();
    }
    return text;
}

QStringList collectFields(const Dict& settingsDoc, const QString& siteKey) {
    QStringList fields;
    // A site the settings document does not list gives an empty list.
    for (const Value& field : settingsDoc.value(siteKey).toList().items())
        fields.append(field.toText());
    return fields;
}

QString categoryPath(const QString& page, const QString& pattern) {
    if (pattern.isEmpty()) return QString();
    QStringList names;
    for (const QStringList& match : regexMatches(page, pattern, true)) {
        // Blank names are dropped before joining, so no empty segment appears between the " >> "
        // separators.
        const QString name = trimBlanks(match.value(0));
        if (!name.isEmpty()) names.append(name);
    }
    // Decoding after the join treats every name alike: "Home" and "Toys &amp; Games" give "Home >>
    // Toys & Games".
    QString path = htmlDecode(names.join(QStringLiteral(" >> ")));
    path.remove(QStringLiteral("other"), Qt::CaseInsensitive);
    return path;
}

QList<Dict> readUrlLines(CommandContext& context, const QString& urls, const QString& accepted,
                         const std::function<void(const QString& line, QList<Dict>& items)>& readLine,
                         QList<AddressLine>* report) {
    QList<AddressLine> lines;
    // Lines are split on "\r\n" only; a text that breaks lines with a bare "\n" stays one line.
    const QStringList texts = urls.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString address = trimBlanks(texts.at(i)).trimmed();
        if (address.isEmpty()) continue;
        AddressLine line;
        line.number = int(i + 1);
        line.address = address;
        lines.append(line);
    }
    const Network& network = context.session.network;
    QList<Dict> items;
    context.progress.showProgress(messages::collectingAddresses, int(lines.size()), 0);
    for (AddressLine& line : lines) {
        // Set before any reading, so a rejected line reports an empty range at the current end of
        // the items.
        line.firstItem = items.size();
        if (!accepted.isEmpty() && !regexTest(line.address, accepted)) {
            line.failure = messages::badLine.arg(line.number);
        } else {
            // Taken right before readLine, so only failures noted while this line was read are
            // blamed on it.
            const qint64 before = network.failuresNoted();
            readLine(line.address, items);
            line.pages = items.size() - line.firstItem;
            // A list page's own requests are the only ones made here.
            if (line.pages == 0)
                line.failure = network.failuresNoted() > before && !network.failures().isEmpty()
                                   ? network.failures().constLast().reason
                                   : messages::noProductLinks;
        }
        // Every line steps the progress, rejected ones too; a stop request is honoured only after
        // the current line, and the lines left keep pages 0 and no failure.
        context.progress.stepProgress(keepAlivePause);
        if (context.session.commands.stopRequested()) break;
    }
    context.progress.hideProgress();
    // The report gets every line, even when a stop cut the reading short.
    if (report) *report = std::move(lines);
    return items;
}

} // namespace velmora
