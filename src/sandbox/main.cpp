// velmora-sandbox: the outside services on 127.0.0.1 for a demo run.
//   velmora-sandbox [--port N] [--root <program folder>] [--configure] [--offer-version V] [--build <file>]
//                   [--build-signature <file>] [--build-kind good|nolength|oversized|truncated|tampered]
//                   [--captcha-every N]
// Prints the main host's port on its first line, then serves until interrupted.

#include "sandbox/sandbox.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-sandbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for Velmora's outside services on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free port)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption rootOption(QStringLiteral("root"),
                                        QStringLiteral("Program folder whose config/ is served."),
                                        QStringLiteral("folder"), QDir::currentPath());
    const QCommandLineOption versionOption(QStringLiteral("offer-version"),
                                           QStringLiteral("Version the update check offers."),
                                           QStringLiteral("version"));
    const QCommandLineOption buildOption(QStringLiteral("build"),
                                         QStringLiteral("File served as the new build at /soft/vlm.jpg."),
                                         QStringLiteral("file"));
    const QCommandLineOption configureOption(
        QStringLiteral("configure"),
        QStringLiteral("Point every host setting of the program folder at this sandbox and add the demo seller "
                       "account, before serving."));
    const QCommandLineOption signatureOption(
        QStringLiteral("build-signature"), QStringLiteral("Detached signature served at /soft/vlm.jpg.sig."),
        QStringLiteral("file"));
    const QCommandLineOption kindOption(QStringLiteral("build-kind"),
                                        QStringLiteral("How the build is served: good, nolength, oversized, "
                                                       "truncated or tampered."),
                                        QStringLiteral("kind"), QStringLiteral("good"));
    const QCommandLineOption codeOption(
        QStringLiteral("captcha-every"),
        QStringLiteral("Answer every Nth product post with the verification-code page (0: never)."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({portOption, rootOption, versionOption, buildOption, signatureOption, kindOption,
                       configureOption, codeOption});
    parser.process(app);

    bool portOk = false;
    // toInt fails on text that is not a whole number, and 0 is allowed and asks for any free port,
    // so the port actually taken is printed later from sandbox.port() rather than from this value.
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port < 0 || port > 65535) {
        std::fprintf(stderr, "velmora-sandbox: invalid port\n");
        return 2;
    }

    bool everyOk = false;
    // 0 turns the verification-code page off; a negative or unreadable count is refused.
    const int codeEvery = parser.value(codeOption).toInt(&everyOk);
    if (!everyOk || codeEvery < 0) {
        std::fprintf(stderr, "velmora-sandbox: invalid --captcha-every\n");
        return 2;
    }

    // The root is made absolute against the current directory here and again for the configure
    // steps, so both see the same folder.
    velmora::sandbox::Sandbox sandbox(QDir(parser.value(rootOption)).absolutePath());
    sandbox.askCodeEvery(codeEvery);
    if (parser.isSet(versionOption)) sandbox.setOfferedVersion(parser.value(versionOption));
    if (parser.isSet(buildOption)) {
        QFile build(parser.value(buildOption));
        if (!build.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "velmora-sandbox: cannot read the build file\n");
            return 2;
        }
        sandbox.setBuild(build.readAll());
    }
    if (parser.isSet(signatureOption)) {
        QFile signature(parser.value(signatureOption));
        if (!signature.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "velmora-sandbox: cannot read the signature file\n");
            return 2;
        }
        sandbox.setBuildSignature(signature.readAll());
    }
    using Kind = velmora::sandbox::Sandbox::BuildKind;
    // Only the four named kinds lead to a setBuildKind call; "good" and any other word, a
    // misspelling included, make no call and are not reported.
    const QString kind = parser.value(kindOption);
    if (kind == QLatin1StringView("nolength"))
        sandbox.setBuildKind(Kind::NoLength);
    else if (kind == QLatin1StringView("oversized"))
        sandbox.setBuildKind(Kind::Oversized);
    else if (kind == QLatin1StringView("truncated"))
        sandbox.setBuildKind(Kind::Truncated);
    else if (kind == QLatin1StringView("tampered"))
        sandbox.setBuildKind(Kind::Tampered);

    // Block the stop signals before the server's threads start, so that they
    // all reach this thread's sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!sandbox.start(port)) {
        std::fprintf(stderr, "velmora-sandbox: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    // Runs only after start has succeeded; on failure the already listening server is stopped
    // before exiting.
    if (parser.isSet(configureOption) &&
        !sandbox.configureProgramFolder(QDir(parser.value(rootOption)).absolutePath())) {
        std::fprintf(stderr, "velmora-sandbox: cannot configure the program folder\n");
        sandbox.stop();
        return 1;
    }
    // The back office offers the categories the folder's products were made
    // with, so that they can be uploaded.
    if (parser.isSet(configureOption)) sandbox.adoptCategoryTree(QDir(parser.value(rootOption)).absolutePath());
    // The first line is the bare port, followed by one key=value line per setting; the flush
    // matters because stdout into a pipe is fully buffered and a reading process would otherwise
    // see nothing.
    std::printf("%d\n", sandbox.port());
    for (const auto& [key, value] : sandbox.settingsForProgram())
        std::printf("%s=%s\n", qPrintable(key), qPrintable(value));
    std::fflush(stdout);

    int received = 0;
    // Returns once either blocked signal is pending; which one arrived is not looked at.
    sigwait(&stopSignals, &received);
    sandbox.stop();
    return 0;
}
