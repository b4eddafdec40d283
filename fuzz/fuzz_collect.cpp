// Each collector's page reading on any page, with the shipped site patterns
// (config/sites.json) and collect field lists (config/settings.json). The
// first byte picks one of the seven sites and the step: a product page, or
// the list or store page whose product links and next page are read. The
// rest is the page, handed to the collector as every page it asks for (the
// first few requests; later ones get nothing, which ends any paging). No
// connection is made: pictures are named, not fetched.

#include "collect/siteplugin.h"
#include "collect/taobaocollector.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "startup/command.h"
#include "startup/configuration.h"
#include "startup/session.h"
#include "fuzzinput.h"

#include <QCoreApplication>

#include <array>
#include <cstdlib>
#include <memory>

using namespace velmora;

namespace {

class SilentInteraction final : public Interaction {
public:
    void message(const QString&) override {}
    Answer question(const QString&, Buttons buttons) override {
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&) override { return {}; }
    CaptchaReply captcha(const QString&) override { return {QString(), 0, true}; }
    void openExternal(const QString&) override {}
};

class SilentProgress final : public Progress {
public:
    void showProgress(const QString&, int, int) override { running_ = true; }
    void stepProgress(double) override {}
    void hideProgress() override { running_ = false; }
    void setProgressText(const QString&) override {}
    bool isRunning() const override { return running_; }

private:
    bool running_ = false;
};

const std::array<QString, 7> siteKeys{
    QStringLiteral("taobao"), QStringLiteral("tmall"), QStringLiteral("alibaba"), QStringLiteral("aliexpress"),
    QStringLiteral("ebay"),   QStringLiteral("dhgate"), QStringLiteral("tradetang")};

// Pages a page asks for beyond itself: a description, a freight answer, a
// store search, next list pages.
constexpr int pagesServed = 4;

struct Setup {
    int argc = 1;
    char name[16] = "fuzz_collect";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    Session session{QStringLiteral(VELMORA_CONFIG_DIR "/..")};
    SilentInteraction interaction;
    SilentProgress progress;
    NoGrid grid;
    CommandContext context{session, interaction, progress, grid};

    Setup() {
        session.settings.setValue(Settings::configurationAddress, QString()); // config/ of the folder
        ConfigurationResult configuration =
            loadConfiguration(session.network, session.settings, QStringLiteral("test"), session.programFolder, 0);
        if (!configuration.ok) std::abort();
        session.setDocuments(std::move(configuration.documents));
        for (const QString& key : siteKeys) {
            if (!session.siteDefs.contains(key)) std::abort();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size == 0) return 0;
    const QString& siteKey = siteKeys.at(data[0] % siteKeys.size());
    const bool listStep = (data[0] / siteKeys.size()) % 2 == 1;
    const QString page = fuzz::utf8Text(data + 1, size - 1);

    int served = 0;
    int pictures = 0;
    std::unique_ptr<SitePlugin> plugin = createSitePlugin(siteKey, setup.context, [&](const QString&) {
        return QStringLiteral("P%1.jpg").arg(++pictures);
    });
    if (!plugin) std::abort();
    plugin->setPageSource([&](const QString&) { return served++ < pagesServed ? page : QString(); });

    if (listStep) {
        plugin->getUrls(QStringLiteral("https://shop.example.com/list/page.html?g=1"));
    } else {
        Dict item{{QStringLiteral("url"), QStringLiteral("https://shop.example.com/item/123.html")},
                  {QStringLiteral("pid"), QStringLiteral("123")}};
        // Taobao and Tmall translate a read product over the network; the
        // reading alone is what is fuzzed.
        if (auto* taobao = dynamic_cast<TaobaoCollector*>(plugin.get()))
            taobao->readProduct(item);
        else
            plugin->getProduct(item);
    }
    return 0;
}
