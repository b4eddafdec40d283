#pragma once

#include "backoffice/browser.h"
#include "common/network.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>

namespace velmora::test {

// A browser without a view for core tests: it loads pages over the program's
// own network (so its cookies are the jar's), follows redirects and meta
// refreshes, and submits a page's form when its button is clicked. It runs
// no page script; it records what was typed, made read-only and clicked.
class ScriptedBrowser : public Browser {
public:
    explicit ScriptedBrowser(Network& network) : network_(network) {}
    ~ScriptedBrowser() override { stop(); }

    QStringList visited;             // every address reached, in order
    std::map<QString, QString> values; // element id -> value typed
    QStringList readOnly;
    QStringList clicked;
    QStringList scripts;
    int windowShown = 0;
    bool windowVisible = false;

    void navigate(const QString& url) override { load(makeRequest(url), {}); }
    void stop() override
    {
        stopped_ = true;
        if (reply_) reply_->abort();
    }
    QString url() const override { return url_; }
    void setElementValue(const QString& id, const QString& value) override { values[id] = value; }
    void setElementReadOnly(const QString& id) override { readOnly.append(id); }
    void clickElement(const QString& id) override
    {
        clicked.append(id);
        submitFormOf(id);
    }
    void runScript(const QString& script) override { scripts.append(script); }
    // Page scripts do not run here: a script evaluated is recorded and its
    // value is what `evaluate` gives for it (nothing unless set).
    std::function<QString(const QString& script)> evaluate;
    void evaluateScript(const QString& script, std::function<void(const QString& value)> answer) override
    {
        scripts.append(script);
        if (answer) answer(evaluate ? evaluate(script) : QString());
    }
    // The off-screen document imitates an engine that writes relative
    // addresses against its blank page: src="a.jpg" reads back as
    // src="about:blanka.jpg". It reports complete after documentReadyAfter looks.
    QStringList documents; // every body written
    int documentReadyAfter = 0;
    mutable int documentLooks = 0;
    void writeDocument(const QString& bodyHtml) override
    {
        documents.append(bodyHtml);
        documentLooks = 0;
    }
    bool documentComplete() const override { return ++documentLooks > documentReadyAfter; }
    QString documentBody() override
    {
        if (documents.isEmpty()) return {};
        static const QRegularExpression relative(QStringLiteral(R"~(( (?:src|href)=")(?![a-z]+:))~"),
                                                 QRegularExpression::CaseInsensitiveOption);
        QString body = documents.last();
        body.replace(relative, QStringLiteral("\\1about:blank"));
        return body;
    }

    void showWindow() override
    {
        ++windowShown;
        windowVisible = true;
    }
    void hideWindow() override { windowVisible = false; }

private:
    void load(QNetworkRequest request, const QByteArray& postBody)
    {
        stopped_ = false;
        if (reply_) reply_->abort();
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply;
        if (postBody.isNull()) {
            reply = network_.manager().get(request);
        } else {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
            reply = network_.manager().post(request, postBody);
        }
        reply_ = reply;
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            reply->deleteLater();
            if (reply_ != reply) return;
            reply_ = nullptr;
            if (reply->error() != QNetworkReply::NoError) return;
            url_ = reply->url().toString();
            page_ = QString::fromUtf8(reply->readAll());
            visited.append(url_);
            if (navigationFinished) navigationFinished(url_);
            followMetaRefresh();
        });
    }

    void followMetaRefresh()
    {
        static const QRegularExpression refresh(QStringLiteral(R"~(http-equiv="refresh"\s+content="\d+;\s*url=([^"]+)")~"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto match = refresh.match(page_);
        if (stopped_ || !match.hasMatch()) return;
        const QString target = QUrl(url_).resolved(QUrl(match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")))).toString();
        QTimer::singleShot(0, [this, target, self = QPointer<QObject>(&network_.manager())] {
            if (self && !stopped_) navigate(target);
        });
    }

    // Posts the form that holds the clicked element, its inputs named by
    // their name attribute and filled with what was typed by id.
    void submitFormOf(const QString& id)
    {
        static const QRegularExpression form(QStringLiteral(R"~(<form[^>]*action="([^"]*)"[^>]*>(.*?)</form>)~"),
                                             QRegularExpression::CaseInsensitiveOption |
                                                 QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression input(QStringLiteral(R"~(<input[^>]*id="([^"]*)"[^>]*name="([^"]*)")~"),
                                              QRegularExpression::CaseInsensitiveOption);
        for (auto it = form.globalMatch(page_); it.hasNext();) {
            const auto f = it.next();
            if (!f.captured(2).contains(QStringLiteral("id=\"") + id + QLatin1Char('"'))) continue;
            QByteArray body("");
            for (auto in = input.globalMatch(f.captured(2)); in.hasNext();) {
                const auto i = in.next();
                const auto typed = values.find(i.captured(1));
                if (!body.isEmpty()) body += '&';
                body += QUrl::toPercentEncoding(i.captured(2)) + '=' +
                        QUrl::toPercentEncoding(typed == values.end() ? QString() : typed->second);
            }
            const QUrl action = QUrl(url_).resolved(QUrl(f.captured(1)));
            load(makeRequest(action.toString()), body);
            return;
        }
    }

    Network& network_;
    QPointer<QNetworkReply> reply_;
    QString url_;
    QString page_;
    bool stopped_ = false;
};

} // namespace velmora::test
