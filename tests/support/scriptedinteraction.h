#pragma once

#include "common/interaction.h"
#include "common/progress.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::test {

// Answers the core's questions from a script and records every text shown,
// so tests can assert the exact messages a person would see.
class ScriptedInteraction : public Interaction {
public:
    // Every shown text, in order: messages and questions alike.
    QStringList shown;
    QQueue<Answer> answers;        // next answers to questions; Ok/Yes when empty
    QQueue<QString> fileAnswers;   // next answers to file and folder dialogs
    QQueue<CaptchaReply> captchaAnswers; // closed when empty
    QStringList captchaPictures;         // every picture address shown
    QStringList opened;            // addresses and folders handed to the system

    void message(const QString& text) override { shown.append(text); }
    Answer question(const QString& text, Buttons buttons) override
    {
        shown.append(text);
        if (!answers.isEmpty())
            return answers.dequeue();
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    QString openFile(const QString&, const QString&) override { return nextFile(); }
    QString saveFile(const QString&, const QString&, const QString&) override { return nextFile(); }
    QString chooseFolder(const QString&) override { return nextFile(); }
    CaptchaReply captcha(const QString& pictureAddress) override
    {
        captchaPictures.append(pictureAddress);
        if (captchaAnswers.isEmpty()) return {QString(), 0, true};
        return captchaAnswers.dequeue();
    }
    void openExternal(const QString& addressOrPath) override { opened.append(addressOrPath); }

private:
    QString nextFile() { return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue(); }
};

// Records the progress calls of a run.
class RecordingProgress : public Progress {
public:
    QString title;
    int total = 0;
    int current = 0;
    QString text;
    bool running = false;
    QStringList captions; // caption after every show and step
    // Called after every step, as a person's click on the bar's "停止" would come.
    std::function<void()> stepped;

    void showProgress(const QString& t, int tot, int cur) override
    {
        title = t;
        total = tot;
        current = cur;
        running = true;
        text.clear();
        captions.append(caption());
    }
    void stepProgress(double) override
    {
        ++current;
        text.clear();
        captions.append(caption());
        if (stepped) stepped();
    }
    void hideProgress() override { running = false; }
    void setProgressText(const QString& t) override { text = t; }
    bool isRunning() const override { return running; }

    QString caption() const
    {
        return title + QStringLiteral(" (") + QString::number(current) + QLatin1Char('/') +
               QString::number(total) + QLatin1Char(')');
    }
};

} // namespace velmora::test
